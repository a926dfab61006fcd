/*
 * Carries a Doppler board from opening to closing: connect obtains the handle, the configuration
 * calls and getNextFrame pass it to the SDK, and disconnect gives it back. The SDK calls share a
 * pattern: check and use the handle under the mutex, carry the error code or text out of the
 * locked block, then emit signals. An error that means the board is gone ends in closeLostBoard,
 * which closes the handle before it reports. Fetched frames come from a small pool that is emptied
 * when the handle closes.
 */
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDevice.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarCommunicationLoss.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SDeviceConfig.h>

#include <IBroker.h>
#include <Qdx.h>

#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kFifoOverflow = 0x1100Eu;
constexpr uint32_t kCommunicationLost = 0x11002u;

const QString kNotConnected = QStringLiteral("No device connected");
const QString kCommunicationFailed = QStringLiteral("Communication with device failed");

// Checks that a pooled frame has exactly the shape the SDK asks for now. With 2 pulses of 64
// samples it needs two 1 x 64 matrices; a frame made for 128 samples is refused although it is
// larger, because the sizes must be equal.
bool fits(const qdx_Velume_Frame_C_t& frame, const Qdx::FrameSize& size)
{
    if (frame.num_pulses != size.pulses || !frame.mat)
        return false;
    for (uint32_t p = 0; p < frame.num_pulses; ++p)
    {
        if (frame.mat[p].rows != 1 || frame.mat[p].cols != size.samples)
            return false;
    }
    return true;
}
} // namespace

ZD52SDevice::ZD52SDevice(Qdx* sdk, IBroker* broker, QObject* parent)
    : QObject(parent), m_sdk(sdk), m_broker(broker)
{
}

// A handle still open here would be lost; nobody listens any more, so it is
// closed without signals.
ZD52SDevice::~ZD52SDevice()
{
    QMutexLocker lock(&m_mutex);
    if (m_handle)
        m_sdk->velumeDestroy(m_handle);
    m_handle = nullptr;
}

const QString& ZD52SDevice::uuid() const
{
    return m_uuid;
}

bool ZD52SDevice::isConnected() const
{
    return m_connected;
}

bool ZD52SDevice::connect(const QString& uuid, int shieldType)
{
    {
        QMutexLocker lock(&m_mutex);
        m_uuid = uuid;
        m_shieldType = shieldType;
    }
    if (createDeviceHandle())
    {
        setConnected(true);
        return true;
    }
    destroyDeviceHandle();
    return false;
}

// The handle goes first, so listeners of isConnectedChanged find a closed device. If the SDK fails
// to close it, destroyDeviceHandle calls back here; that inner call finds no handle and emits the
// change, and the outer setConnected then sees false to false and stays silent.
void ZD52SDevice::disconnect()
{
    destroyDeviceHandle();
    setConnected(false);
}

void ZD52SDevice::setConnected(bool connected)
{
    // The exchange reads and writes the flag in one step, so of two threads reporting the same
    // change only one emits the signal.
    if (m_connected.exchange(connected) != connected)
        emit isConnectedChanged(connected);
}

bool ZD52SDevice::createDeviceHandle()
{
    // A second open would lose the first handle.
    destroyDeviceHandle();

    QString details;
    {
        QMutexLocker lock(&m_mutex);
        const QdxCoded<qdx_Velume_Device_t*> created = m_sdk->velumeCreate();
        if (created.code == 0 && created.value)
        {
            m_handle = created.value;
            return true;
        }
        if (created.code != 0)
        {
            // An error code may come with a handle; it is released here because m_handle does not
            // take it over.
            if (created.value)
                m_sdk->velumeDestroy(created.value);
            details = QString::fromUtf8(m_sdk->errorText(created.code));
        }
        else
        {
            details = QStringLiteral("SDK reports no error but returned device handle is invalid");
        }
    }
    emit triggerEvent(RadarEventCode::Error, QStringLiteral("Failed to connect to the device"), details);
    return false;
}

bool ZD52SDevice::destroyDeviceHandle()
{
    QString error;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return true;
        const QdxError destroyed = m_sdk->velumeDestroy(m_handle);
        // Cleared whatever the SDK returned, which also ends the recursion through disconnect
        // below.
        m_handle = nullptr;
        // The pool drops only its own references; a frame still being read lives on through the
        // reader's pointer.
        for (auto& frame : m_framePool)
            frame.reset();
        if (!destroyed)
            return true;
        error = QString::fromUtf8(destroyed);
    }
    disconnect();
    qCritical().noquote() << "Failed to gracefully disconnect from the device" << error;
    return false;
}

void ZD52SDevice::stopAcquisition()
{
    uint32_t code = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return;
        code = m_sdk->velumeStopAcquisition(m_handle);
    }
    if (code == 0)
        return;
    // Closed before the event is sent, so a slot that reacts to it finds the device disconnected.
    disconnect();
    emit triggerEvent(RadarEventCode::DeviceCommunicationError, QStringLiteral("Failed to stop acquisition"),
                      QString::fromUtf8(m_sdk->errorText(code)));
}

void ZD52SDevice::updateDeviceInfo(DeviceInfo& info)
{
    QdxResult<qdx_Device_Info_t> read;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return;
        read = m_sdk->velumeDeviceInfo(m_handle);
    }
    if (!read.ok())
    {
        qCritical().noquote() << "Failed to get device info:" << read.error;
        return;
    }
    const qdx_Device_Info_t& record = read.value;
    // strnlen stops at the array's end, so a description that fills the whole array without a
    // terminator is not read past it.
    const QString description = QString::fromUtf8(
        record.description, static_cast<int>(strnlen(record.description, sizeof record.description)));
    // Empty words count: a description starting with a blank names nothing.
    const QString name = description.split(QLatin1Char(' ')).constFirst();

    info.setMaxRfFrequencyHz(record.max_rf_frequency_hz);
    info.setMinRfFrequencyHz(record.min_rf_frequency_hz);
    info.setNumRxAntennas(static_cast<uint8_t>(record.num_rx_antennas));
    info.setNumTxAntennas(static_cast<uint8_t>(record.num_tx_antennas));
    info.setDeviceName(name);
    qInfo() << "deviceName" << name;
    qInfo() << "txAntennas" << record.num_tx_antennas;
    qInfo() << "rxAntennas" << record.num_rx_antennas;
}

// Must be called with m_mutex held and an open handle. Takes the first pooled frame that is free
// and fits; when none does, or the size cannot be read, the broker makes a new one. The result is
// null only if the broker returns null.
std::shared_ptr<qdx_Velume_Frame_C_t> ZD52SDevice::reusableFrame()
{
    const QdxResult<Qdx::FrameSize> size = m_sdk->velumeFrameSize(m_handle);
    if (size.ok())
    {
        for (const auto& frame : m_framePool)
        {
            // Held by the pool alone: nobody reads it any more.
            if (frame && frame.use_count() == 1 && fits(*frame, size.value))
            {
                // use_count gives no ordering by itself; the fence makes the last reader's
                // accesses complete before the SDK overwrites the samples.
                std::atomic_thread_fence(std::memory_order_acquire);
                return frame;
            }
        }
    }
    std::shared_ptr<qdx_Velume_Frame_C_t> made = m_broker->createVelumeFrame(m_handle);
    if (!made)
        return made;
    // The new frame takes the first slot that is empty or held by the pool alone, which replaces
    // frames of an old size. With slots 0 and 1 being read and slot 2 free but of the wrong size,
    // it goes into slot 2. If all four are in use, it stays outside the pool and is freed with its
    // last holder.
    for (auto& frame : m_framePool)
    {
        if (!frame || frame.use_count() == 1)
        {
            frame = made;
            break;
        }
    }
    return made;
}

// The bool says whether to go on, the pointer carries the frame. {true, frame} is a success,
// {true, null} an overflow that yields no frame, and {false, null} a requested stop, a missing
// board or another failure.
std::pair<bool, std::shared_ptr<const qdx_Velume_Frame_C_t>>
ZD52SDevice::getNextFrame(const ZD52SDeviceConfig&)
{
    // A loop that was asked to stop ends here, without touching the SDK.
    if (QThread::currentThread()->isInterruptionRequested())
        return {false, nullptr};

    std::shared_ptr<qdx_Velume_Frame_C_t> frame;
    uint32_t code = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return {false, nullptr};
        // Choosing and filling the frame under one lock keeps a disconnect on another thread from
        // closing the handle in between; that thread waits until the SDK call returns.
        frame = reusableFrame();
        if (frame)
            code = m_sdk->velumeNextFrame(m_handle, frame.get());
    }
    const QString fetchFailed =
        QStringLiteral("Cannot fetch data from Radar. Please restart acquisition and try again");
    if (!frame)
    {
        emit triggerEvent(RadarEventCode::AcquisitionError, fetchFailed,
                          QStringLiteral("No frame could be allocated for the device configuration"));
        return {false, nullptr};
    }
    switch (code)
    {
    case 0:
        return {true, frame};
    case kFifoOverflow:
        emit triggerEvent(RadarEventCode::FifoOverflow, QStringLiteral("Fetching next frame failed"),
                          QString::fromUtf8(m_sdk->errorText(code)));
        return {true, nullptr};
    case kCommunicationLost:
        closeLostBoard(QString::fromUtf8(m_sdk->errorText(code)));
        return {false, nullptr};
    default:
        emit triggerEvent(RadarEventCode::AcquisitionError, fetchFailed,
                          QString::fromUtf8(m_sdk->errorText(code)));
        return {false, nullptr};
    }
}

bool ZD52SDevice::setConfig(ZD52SDeviceConfig& config)
{
    const QString message = QStringLiteral("Cannot set config for ZDQ");
    // Zeroed, so that no stale bytes reach the board.
    qdx_Velume_Config_t record{};
    if (!config.copyTo(record))
    {
        emit triggerEvent(RadarEventCode::Error, message, QStringLiteral("Invalid channel settings"));
        return false;
    }
    uint32_t code = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
        {
            // Released by hand because the emit stands inside the locked block: a directly
            // connected slot would otherwise run with the mutex held.
            lock.unlock();
            emit triggerEvent(RadarEventCode::Error, message, kNotConnected);
            return false;
        }
        code = m_sdk->velumeSetConfig(m_handle, record);
    }
    if (code == 0)
        return true;
    // A lost board is reported by closeIfLost itself; emitting here as well would give two events
    // for one failure.
    if (!closeIfLost(code))
        emit triggerEvent(RadarEventCode::Error, message, QString::fromUtf8(m_sdk->errorText(code)));
    return false;
}

bool ZD52SDevice::getConfig(ZD52SDeviceConfig& config)
{
    const QString message = QStringLiteral("Cannot get config for ZD52");
    qdx_Velume_Config_t record{};
    QString error;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            error = kNotConnected;
        else if (const QdxError read = m_sdk->velumeGetConfig(m_handle, record))
            error = QString::fromUtf8(read);
    }
    if (!error.isEmpty())
    {
        if (!closeIfLost(error))
            emit triggerEvent(RadarEventCode::Error, message, error);
        return false;
    }
    // Written only after a successful read, so on failure the caller's values are unchanged.
    config.copyFrom(record);
    return true;
}

bool ZD52SDevice::getDefaultConfig(ZD52SDeviceConfig& config)
{
    const QString message = QStringLiteral("Cannot get default config for ZD52");
    qdx_Velume_Config_t record{};
    uint32_t code = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
        {
            lock.unlock();
            emit triggerEvent(RadarEventCode::Error, message, kNotConnected);
            return false;
        }
        code = m_sdk->velumeDefaultConfig(m_handle, record);
    }
    if (code != 0)
    {
        if (!closeIfLost(code))
            emit triggerEvent(RadarEventCode::Error, message, QString::fromUtf8(m_sdk->errorText(code)));
        return false;
    }
    config.copyFrom(record);
    return true;
}

bool ZD52SDevice::getLimits(ZD52SDeviceConfig& config)
{
    const QString message = QStringLiteral("Cannot get limits for ZD52");
    qdx_Velume_Config_t record{};
    qdx_Velume_Limits_t limits{};
    QdxResult<bool> read;
    {
        QMutexLocker lock(&m_mutex);
        // Edits of a board that is gone ask for limits too; there is nothing
        // to tell the user then.
        if (!m_handle)
        {
            qWarning() << "No limits without a connected device";
            return false;
        }
        // The limits are asked for the values in config, which may be edits the board has not
        // received. Only the limits are copied back; the settings in config stay as they are.
        if (config.copyTo(record))
            read = m_sdk->velumeLimits(m_handle, record, limits);
        else
            read.error = "Invalid channel settings";
    }
    if (!read.ok())
    {
        if (!closeIfLost(QString::fromUtf8(read.error)))
            emit triggerEvent(RadarEventCode::Error, message, QString::fromUtf8(read.error));
        return false;
    }
    // The SDK can also report no error and still answer false; config then keeps its former
    // limits.
    if (!read.value)
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Getting limits for ZD52 failed"), QString());
        return false;
    }
    config.limits()->copyFrom(limits);
    return true;
}

float ZD52SDevice::getTemperature()
{
    float celsius = NAN;
    QString error;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return NAN;
        if (const QdxError read = m_sdk->velumeTemperature(m_handle, &celsius))
            error = QString::fromUtf8(read);
    }
    if (error.isEmpty())
        return celsius;
    if (!closeIfLost(error))
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Failed to get device temperature"), error);
    return NAN;
}

// Only a loss counts as no answer: if the device info call fails for another reason, the board is
// taken to have responded and the result is true.
bool ZD52SDevice::answers()
{
    QString error;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return false;
        const QdxResult<qdx_Device_Info_t> info = m_sdk->velumeDeviceInfo(m_handle);
        if (info.ok())
            return true;
        error = QString::fromUtf8(info.error);
    }
    return !closeIfLost(error);
}

void ZD52SDevice::closeLostBoard(const QString& details)
{
    disconnect();
    emit triggerEvent(RadarEventCode::DeviceCommunicationError, kCommunicationFailed, details);
}

bool ZD52SDevice::closeIfLost(uint32_t code)
{
    if (!RadarCommunicationLoss::isLoss(code))
        return false;
    closeLostBoard(QString::fromUtf8(m_sdk->errorText(code)));
    return true;
}

// Serves the calls that return an error text instead of a code; the SDK object helps to recognise
// a loss from the text.
bool ZD52SDevice::closeIfLost(const QString& error)
{
    const QByteArray text = error.toUtf8();
    if (!RadarCommunicationLoss::isLoss(*m_sdk, text.constData()))
        return false;
    closeLostBoard(error);
    return true;
}
