/*
 * Opens, queries, configures and reads frames from one radar board through the SDK, with the
 * device handle as the central shared state. Opening and closing take the fetch mutex first and
 * the device mutex second; queries hold the device mutex, while the frame loop holds just the
 * fetch mutex. A configuration passes through limit clamping, translation into an SDK record and
 * derivation of parameters before it is sent to the board. Failures found under the device mutex
 * are stored or returned, then reported as events once it is free. Frames can be fetched after
 * connectDevice has succeeded, with buffers sized from the current configuration.
 */
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Radar/Common/RadarCommunicationLoss.h>

#include <Radar/FMCW/Common/Config/MetricRounding.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/MetricLimitRules.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>

#include <IBroker.h>
#include <Qdx.h>

#include <QDebug>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

// An event found under the device mutex, emitted once it is released: a
// receiver connected directly may call back into the device or stop the
// acquisition thread, which must not find the mutex held.
struct RadarDevice::PendingEvent
{
    // Tells whether raise was called; while it is false the other fields have no meaning and
    // emitPending does nothing.
    bool set = false;
    RadarEventCode code = RadarEventCode::Error;
    QString message;
    QString details;

    // Holds a single event, so a second call replaces the first. The details are optional because
    // some failures have no SDK text.
    void raise(RadarEventCode c, const QString& m, const QString& d = QString())
    {
        set = true;
        code = c;
        message = m;
        details = d;
    }
};

namespace
{
// A null QdxError means success and becomes a null QString, so the result can go straight into an
// event's details.
QString textOf(QdxError error)
{
    return error ? QString::fromUtf8(error) : QString();
}

const QString kCommunicationFailed = QStringLiteral("Communication with device failed");
const QString kMetricsNull = QStringLiteral("Passed metrics are invalid. Metrics are NULL");
} // namespace

// No board is opened here; that happens in connectDevice. The frame pool is built on the same
// broker.
RadarDevice::RadarDevice(Qdx* sdk, IBroker* broker, RadarConfigurationUtils* utils)
    : m_sdk(sdk), m_broker(broker), m_utils(utils), m_framePool(broker)
{
}

// The mode disconnects before it releases the device; a handle still open
// here is closed so the board is free for the next session.
RadarDevice::~RadarDevice()
{
    // Takes both mutexes, so destruction waits for a fetch that is still inside the SDK.
    destroyDeviceHandle();
}

// Call this after the block that holds the QMutexLocker has ended; calling it inside would run
// directly connected receivers with the mutex held.
void RadarDevice::emitPending(const PendingEvent& event)
{
    if (event.set)
        emit triggerEvent(event.code, event.message, event.details);
}

// Returns a copy taken under the lock, since connecting and disconnecting rewrite the member.
QString RadarDevice::uuid() const
{
    QMutexLocker lock(&m_mutex);
    return m_uuid;
}

uint32_t RadarDevice::shieldType() const
{
    QMutexLocker lock(&m_mutex);
    return m_shieldType;
}

// The answer describes the moment of the call. Another thread may close the handle right
// afterwards, so code that uses the handle tests it again under its own lock.
bool RadarDevice::isConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_handle != nullptr;
}

// Stores the board's identity first, because createDeviceHandle takes the uuid from the member.
// The lock ends before that call, which locks both mutexes itself.
bool RadarDevice::connectDevice(const QString& uuid, uint32_t shieldType)
{
    {
        QMutexLocker lock(&m_mutex);
        m_uuid = uuid;
        m_shieldType = shieldType;
    }
    if (createDeviceHandle())
        return true;
    // createDeviceHandle leaves m_handle alone when it fails, so a handle from an earlier
    // connection can still be open and is closed here.
    destroyDeviceHandle();
    // A failed open leaves no trace of the board: disconnected means no
    // uuid and shield type 0.
    QMutexLocker lock(&m_mutex);
    // destroyDeviceHandle returns early when there is no handle and then leaves uuid and shield
    // type set, so they are cleared here. The handle is tested again because the lock was free in
    // between and another thread may have connected.
    if (!m_handle)
    {
        m_uuid.clear();
        m_shieldType = 0;
    }
    return false;
}

// Reports false when nothing was connected, whereas destroyDeviceHandle counts that case as
// success.
bool RadarDevice::disconnectDevice()
{
    if (!isConnected())
        return false;
    return destroyDeviceHandle();
}

// Three outcomes are told apart: code 0 with a handle is success, code 0 with a null handle is an
// error of its own without SDK text, and any other code is reported with the SDK's text. The
// handle changes on success alone.
bool RadarDevice::createDeviceHandle()
{
    PendingEvent event;
    bool opened = false;
    {
        // The handle changes with both locks held, so either one keeps it.
        QMutexLocker fetch(&m_fetchMutex);
        // Keep this order, fetch mutex before device mutex, as in destroyDeviceHandle. Taking them
        // the other way round in one place could deadlock two threads.
        QMutexLocker lock(&m_mutex);
        const QByteArray uuid = m_uuid.toUtf8();
        const QdxCoded<qdx_Device_t*> result = m_sdk->createDevice(uuid.constData());
        if (result.code == 0 && result.value)
        {
            m_handle = result.value;
            opened = true;
        }
        else if (result.code == 0)
        {
            event.raise(RadarEventCode::Error, QStringLiteral("Failed to connect to the device"),
                        QStringLiteral("SDK reports no error but returned device handle is invalid"));
        }
        else
        {
            const QString details = QString::fromUtf8(m_sdk->errorText(result.code));
            // A communication error gets its own event code so that receivers can tell a broken
            // link from a board that answered but cannot be used.
            if (result.code == QDX_ERROR_COMMUNICATION)
                event.raise(RadarEventCode::DeviceCommunicationError, kCommunicationFailed, details);
            else if (result.code == QDX_ERROR_FIRMWARE_NOT_SUPPORTED)
                event.raise(RadarEventCode::Error,
                            QStringLiteral("No compatible device found - Firmware not supported"), details);
            else
                event.raise(RadarEventCode::Error, QStringLiteral("Failed to connect to the device"),
                            details);
        }
    }
    emitPending(event);
    return opened;
}

// Returns true when no device was open. Waiting for the fetch mutex ensures that the frame loop is
// not inside the SDK with the handle being destroyed.
bool RadarDevice::destroyDeviceHandle()
{
    QMutexLocker fetch(&m_fetchMutex);
    QMutexLocker lock(&m_mutex);
    if (!m_handle)
        return true;
    const QdxError error = m_sdk->destroyDevice(m_handle);
    // The handle and identity are dropped even if the SDK reported an error, so the object counts
    // as disconnected either way. The false result just says that the closing was not graceful.
    m_handle = nullptr;
    m_uuid.clear();
    m_shieldType = 0;
    if (error)
    {
        qCritical().noquote() << "Failed to gracefully disconnect from the device" << error;
        return false;
    }
    return true;
}

// The function runs with the device mutex held for its whole duration, so long work in it delays
// the other queries. False can mean no device, an empty function or a false result from the
// function itself.
bool RadarDevice::runWithHandle(const std::function<bool(RadarDeviceBase*&)>& fn)
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle || !fn)
        return false;
    return fn(m_handle);
}

// Takes no lock and returns a reference to the member, so the caller needs to hold the device
// mutex for as long as it uses it.
RadarDeviceBase*& RadarDevice::deviceHandle()
{
    return m_handle;
}

// 0 stands for no device as well as for a failed query; the failed query is also logged.
int RadarDevice::getNumRxAntennas()
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle)
        return 0;
    const QdxResult<uint32_t> result = m_sdk->numRxAntennas(m_handle);
    if (!result.ok())
    {
        qCritical().noquote() << "Failed to get rx num:" << result.error;
        return 0;
    }
    return static_cast<int>(result.value);
}

int RadarDevice::getNumTxAntennas()
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle)
        return 0;
    const QdxResult<uint32_t> result = m_sdk->numTxAntennas(m_handle);
    if (!result.ok())
    {
        qCritical().noquote() << "Failed to get tx num:" << result.error;
        return 0;
    }
    return static_cast<int>(result.value);
}

// An SDK error becomes an event, while a call that worked but answered false is just logged.
// Without a device nothing happens.
void RadarDevice::stopAcquisition()
{
    PendingEvent event;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return;
        const QdxResult<bool> result = m_sdk->stopAcquisition(m_handle);
        if (!result.ok())
            event.raise(RadarEventCode::DeviceCommunicationError,
                        QStringLiteral("Failed to stop acquisition"), textOf(result.error));
        else if (!result.value)
            qWarning() << "Cannot stop acquisition - returned result is FALSE";
    }
    emitPending(event);
}

// The result is NaN unless the SDK delivered a value, so callers test with isnan rather than
// compare with 0, which is a possible temperature.
float RadarDevice::getTemperature()
{
    PendingEvent event;
    float celsius = std::numeric_limits<float>::quiet_NaN();
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return celsius;
        float value = 0.0f;
        const uint32_t code = m_sdk->temperature(m_handle, value);
        if (code == 0)
        {
            celsius = value;
        }
        else
        {
            const QString details = QString::fromUtf8(m_sdk->errorText(code));
            // A board without temperature support is reported under a separate code, since its
            // link still works. Both communication codes lead to the same event, and other errors
            // are logged without an event.
            if (code == QDX_ERROR_TEMPERATURE_NOT_SUPPORTED)
                event.raise(RadarEventCode::TemperatureNotSupported,
                            QStringLiteral("Temperature monitoring is not supported"), details);
            else if (code == QDX_ERROR_COMMUNICATION || code == QDX_ERROR_COMMUNICATION_LOST)
                event.raise(RadarEventCode::DeviceCommunicationError, kCommunicationFailed, details);
            else
                qCritical().noquote() << "Failed to get device temperature:" << details;
        }
    }
    emitPending(event);
    return celsius;
}

// The queries are independent: a failed device or firmware query is logged, leaves its fields in
// info unchanged and does not stop the ones after it.
void RadarDevice::updateDeviceInfo(DeviceInfo& info)
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle)
        return;

    const QdxResult<qdx_Device_Info_t> device = m_sdk->deviceInfo(m_handle);
    if (!device.ok())
    {
        qCritical().noquote() << "Failed to get device info:" << device.error;
    }
    else
    {
        info.setMaxRfFrequencyHz(device.value.max_rf_frequency_hz);
        info.setMinRfFrequencyHz(device.value.min_rf_frequency_hz);
        info.setNumRxAntennas(static_cast<uint8_t>(device.value.num_rx_antennas));
        info.setNumTxAntennas(static_cast<uint8_t>(device.value.num_tx_antennas));
        // The SDK's text is not guaranteed to end inside the record.
        const char* text = device.value.description;
        const QString description =
            QString::fromUtf8(text, static_cast<int>(qstrnlen(text, sizeof(device.value.description))));
        // Keeps the text before the first space, so "ABC Board" gives "ABC". Splitting an empty
        // text still yields one empty element, which keeps first() valid.
        info.setDeviceName(description.split(QLatin1Char(' ')).first());
        qInfo().noquote() << "deviceName" << info.deviceName() << "txAntennas" << info.numTxAntennas()
                          << "rxAntennas" << info.numRxAntennas();
    }

    const QdxResult<qdx_Firmware_Info_t> firmware = m_sdk->firmwareInfo(m_handle);
    if (!firmware.ok())
    {
        qCritical().noquote() << "Failed to get firmware info:" << firmware.error;
    }
    else
    {
        // Has a leading v, so 2, 3 and 0 give "v2.3.0". getFirmwareVersion leaves the v out
        // because its result is compared by component.
        info.setDeviceFirmwareNumber(QStringLiteral("v%1.%2.%3")
                                         .arg(firmware.value.version_major)
                                         .arg(firmware.value.version_minor)
                                         .arg(firmware.value.version_build));
        const char* text = firmware.value.description;
        info.setDeviceFirmwareName(
            QString::fromUtf8(text, static_cast<int>(qstrnlen(text, sizeof(firmware.value.description)))));
        qInfo().noquote() << "firmwareVersion" << info.deviceFirmwareNumber() << "firmwareDescription"
                          << info.deviceFirmwareName();
    }

    const QdxResult<uint32_t> type = m_sdk->deviceType(m_handle);
    if (!type.ok())
        qCritical().noquote() << "Failed to get device type:" << type.error;
    info.setDeviceType(type.value);
}

QString RadarDevice::getFirmwareVersion()
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle)
        return {};
    const QdxResult<qdx_Firmware_Info_t> firmware = m_sdk->firmwareInfo(m_handle);
    if (!firmware.ok())
    {
        qCritical().noquote() << "Failed to get firmware information:" << firmware.error;
        return {};
    }
    // Dotted like the version texts of the shipped images, so that the two
    // compare component by component (2.1.0 before 2.3.0, 2.9.0 before 2.10.0).
    return QStringLiteral("%1.%2.%3")
        .arg(firmware.value.version_major)
        .arg(firmware.value.version_minor)
        .arg(firmware.value.version_build);
}

// Uses the firmware query as a probe of the link; its content is ignored. False without an event
// means that no device is open, false with an event means that the link was lost.
bool RadarDevice::answers()
{
    PendingEvent event;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_handle)
            return false;
        const QdxResult<qdx_Firmware_Info_t> firmware = m_sdk->firmwareInfo(m_handle);
        // An error that is not classed as a communication loss still counts as an answer, because
        // the board or SDK responded.
        if (firmware.ok() || !RadarCommunicationLoss::isLoss(*m_sdk, firmware.error))
            return true;
        event.raise(RadarEventCode::DeviceCommunicationError, kCommunicationFailed,
                    QString::fromUtf8(firmware.error));
    }
    emitPending(event);
    return false;
}

// Reads the antenna count from cfg's device info, so that must be current. Without a device the
// stored list is replaced by an empty one.
void RadarDevice::updateTxPower(RadarDeviceConfiguration& cfg)
{
    QVector<float> powers;
    {
        QMutexLocker lock(&m_mutex);
        if (m_handle)
        {
            const RadarAntennas* tx = cfg.metrics()->tx();
            for (uint32_t i = 0; i < cfg.deviceInfo()->numTxAntennas(); ++i)
            {
                // The antenna masks cover four antennas, so the index is tested before get is
                // asked.
                if (i >= 4 || !tx->get(i))
                    continue;
                const QdxResult<float> power = m_sdk->txPower(m_handle, i);
                // Failed and NaN readings are left out, so a position in the list is not an
                // antenna number: with antenna 0 off and antenna 1 on, the first entry belongs to
                // antenna 1.
                if (!power.ok())
                    qCritical().noquote() << "Failed to get TX_Power:" << power.error;
                else if (!std::isnan(power.value))
                    powers.append(power.value);
            }
        }
    }
    cfg.deviceInfo()->setDeviceTxPower(powers);
}

// Three times the longer of 100 ms and 1.25 frame periods. A period of 0.05 s gives 62.5 ms,
// raised to 100, so 300 ms in total; 0.2 s gives 250 ms, so 750 ms. The floor takes effect below
// 0.08 s.
double RadarDevice::frameFetchBudgetMs(float frameRepetitionTimeS)
{
    return 3.0 * std::max(100.0, static_cast<double>(frameRepetitionTimeS) * 1000.0 * 1.25);
}

// Returns true with a frame on success, true with null after a FIFO overflow, and false with null
// when fetching ended or failed. No lock may be held by the caller, since events are emitted
// directly from here.
std::pair<bool, SharedFrame> RadarDevice::getFrame(RadarDeviceConfiguration& cfg)
{
    const uint32_t rx = RadarConfigurationUtils::countEnabledAntennas(cfg.metrics()->rx()->mask());
    const uint32_t tx = RadarConfigurationUtils::countEnabledAntennas(cfg.metrics()->tx()->mask());
    const RadarDeviceParameters* parameters = cfg.parameters();
    // One matrix per enabled Rx and Tx pair: 3 Rx and 2 Tx give 6. With at most four of each the
    // product is 16, which fits the uint8_t.
    std::shared_ptr<qdx_Frame_R_t> frame = m_framePool.acquire(
        static_cast<uint8_t>(rx * tx), parameters->numChirpsPerFrame(), parameters->numSamplesPerChirp());
    if (!frame)
    {
        // A missing frame is reported just while a device is connected; after a disconnect the
        // loop ends without an event.
        if (isConnected())
            emit triggerEvent(
                RadarEventCode::AcquisitionError,
                QStringLiteral("Cannot fetch data from Radar. Please restart acquisition and try again"),
                QStringLiteral("Failed to create frame"));
        return {false, nullptr};
    }

    // The budget covers the whole call, not a single SDK wait, and is measured on the steady clock
    // so that changes of the system time cannot shorten or extend it.
    const double budgetMs = frameFetchBudgetMs(cfg.metrics()->frameRepetitionTimeS());
    const auto start = std::chrono::steady_clock::now();
    QThread* thread = QThread::currentThread();
    if (thread->isInterruptionRequested())
        return {false, nullptr};

    for (;;)
    {
        uint32_t code = 0;
        {
            // Not the device mutex: the GUI thread's queries and
            // recalculations must not wait while the board has no frame.
            QMutexLocker fetch(&m_fetchMutex);
            // Tested in each round because the mutex is free between rounds and the device may
            // have been closed there.
            if (!m_handle)
                return {false, nullptr};
            // The short timeout bounds how long the fetch mutex is held, so a disconnect or an
            // interruption request gets its turn between waits.
            code = m_sdk->nextFrameTimeout(m_handle, frame.get(), kFetchTimeoutMs);
        }
        switch (code)
        {
        case 0:
            return {true, frame};
        case QDX_ERROR_FRAME_TIMEOUT:
        {
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - start;
            // Checked after a timeout, so the call can outlast the budget by about one SDK wait.
            // Timeouts within the budget are normal and raise no event.
            if (elapsed.count() > budgetMs)
            {
                emit triggerEvent(
                    RadarEventCode::DeviceCommunicationError,
                    QStringLiteral("Too many timeouts occurred. Please reconnect device again."),
                    QString::fromUtf8(m_sdk->errorText(code)));
                return {false, nullptr};
            }
            if (thread->isInterruptionRequested())
                return {false, nullptr};
            // Continues the enclosing for loop and starts the next wait with the same frame
            // buffer.
            continue;
        }
        // The overflow loses this frame but is kept apart from the fatal cases by the true result.
        case QDX_ERROR_FIFO_OVERFLOW:
            emit triggerEvent(RadarEventCode::FifoOverflow, QStringLiteral("Fetching next frame failed"),
                              QString::fromUtf8(m_sdk->errorText(code)));
            return {true, nullptr};
        case QDX_ERROR_COMMUNICATION_LOST:
            emit triggerEvent(RadarEventCode::DeviceCommunicationError, kCommunicationFailed,
                              QString::fromUtf8(m_sdk->errorText(code)));
            return {false, nullptr};
        default:
            emit triggerEvent(
                RadarEventCode::AcquisitionError,
                QStringLiteral("Cannot fetch data from Radar. Please restart acquisition and try again"),
                QString::fromUtf8(m_sdk->errorText(code)));
            return {false, nullptr};
        }
    }
}

// Works on copies and writes metrics and limits back when every query succeeded; after a failure
// both keep their former values.
bool RadarDevice::clampMetricsToLimits(Metrics& metrics, MetricsLimits& limits)
{
    using namespace MetricLimitRules;
    PendingEvent event;
    {
        QMutexLocker lock(&m_mutex);
        qdx_Metrics_t record{};
        metrics.copyTo(record);
        qdx_Metrics_Limits_t bounds{};
        // The SDK's limits depend on the metrics already chosen, so each pass
        // asks again with what the passes before have adjusted.
        auto ask = [&] { return m_sdk->metricsLimits(m_handle, record, bounds); };
        QdxError error = nullptr;
        // Here and below the error is assigned inside the condition. Once a query fails, error
        // stays set and the remaining passes are skipped without asking the SDK again.
        if (!(error = ask()))
        {
            record.sample_rate_hz =
                nearerBound(record.sample_rate_hz, bounds.sample_rate_hz_min, bounds.sample_rate_hz_max);
            record.tx_power_level =
                nearerBound(record.tx_power_level, bounds.tx_power_level_min, bounds.tx_power_level_max);
            record.if_gain_db = nearerBound(record.if_gain_db, bounds.if_gain_db_min, bounds.if_gain_db_max);
            record.range_resolution_m = nearerBound(record.range_resolution_m, bounds.range_resolution_m_min,
                                                    bounds.range_resolution_m_max);
        }
        // The order of the passes matters: range resolution is settled before maximum range, then
        // maximum speed, speed resolution and frame repetition time. Moving a pass would clamp its
        // value against bounds for metrics that can still change.
        if (!error && !(error = ask()))
            record.max_range_m = powerOfTwo(record.max_range_m, floorToTenth(bounds.max_range_m_min),
                                            floorToTenth(bounds.max_range_m_max));
        if (!error && !(error = ask()))
            record.max_speed_m_s =
                nearerBound(record.max_speed_m_s, bounds.max_speed_m_s_min, bounds.max_speed_m_s_max);
        if (!error && !(error = ask()))
            record.speed_resolution_m_s =
                powerOfTwo(record.speed_resolution_m_s, bounds.speed_resolution_m_s_min,
                           bounds.speed_resolution_m_s_max);
        if (!error && !(error = ask()))
            record.frame_repetition_time_s =
                nearerBound(record.frame_repetition_time_s, bounds.frame_repetition_time_s_min,
                            bounds.frame_repetition_time_s_max);
        if (error)
        {
            event.raise(RadarEventCode::Error, QStringLiteral("Failed to get metric limits"), textOf(error));
        }
        else
        {
            // These are the bounds of the last query, made after the other metrics had been
            // adjusted.
            limits.copyFrom(bounds);
            metrics.copyFrom(record);
        }
    }
    emitPending(event);
    return !event.set;
}

// Locks the device mutex itself, so it is called with the mutex free. The stored chirp time goes
// in as the fallback and is therefore kept when the SDK cannot give a new one.
void RadarDevice::updateChirpTime(RadarDeviceConfiguration& cfg, const qdx_Device_Config_t& record)
{
    QMutexLocker lock(&m_mutex);
    RadarDeviceParameters* parameters = cfg.parameters();
    parameters->setChirpTime(m_utils->getChirpTime(m_handle, record, parameters->chirpTime()));
}

// Takes the device mutex in short sections instead of once, because the helpers it calls lock it
// themselves and events must be emitted without it. False means that the sequence stopped before
// the board accepted the configuration.
bool RadarDevice::setConfiguration(RadarDeviceConfiguration& cfg)
{
    cfg.deviceInfo()->setNumRxAntennas(static_cast<uint8_t>(getNumRxAntennas()));
    cfg.deviceInfo()->setNumTxAntennas(static_cast<uint8_t>(getNumTxAntennas()));
    Metrics* metrics = cfg.metrics();
    if (!metrics)
    {
        qCritical() << kMetricsNull;
        return false;
    }
    // Applying metrics the board refused to bound would send a
    // configuration the user was told had failed.
    if (!clampMetricsToLimits(*metrics, *cfg.limits()))
        return false;

    qdx_Metrics_t record{};
    metrics->copyTo(record);
    // The clamping used a minimum floored to a tenth, which can lie below what the SDK accepts.
    // With a true minimum of 4.87 m, a metric of 4.8 m is sent as 4.87 m. Only the record is
    // raised; cfg keeps its value.
    const float trueMinimum = cfg.limits()->unroundedMaxRangeMMin();
    if (record.max_range_m < trueMinimum)
        record.max_range_m = trueMinimum;

    qdx_Device_Config_t config{};
    QdxError error = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        error = m_sdk->translateMetricsToConfig(m_handle, record, config);
    }
    if (error)
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot translate metrics to config"),
                          textOf(error));
        return false;
    }
    // Several transmitters are run in time-division mode; with one, the mode from the translation
    // stays. This comes before the parameters are derived, so that they and the board get the same
    // record.
    if (metrics->tx()->getNumberOfEnabled() > 1)
        config.mimo_mode = QDX_MIMO_TDM;

    m_utils->parseDeviceConfig(cfg.parameters(), config);
    updateChirpTime(cfg, config);

    {
        QMutexLocker lock(&m_mutex);
        // cfg already carries the derived parameters at this point; a refusal returns false and
        // does not restore the earlier ones.
        error = m_sdk->setDeviceConfig(m_handle, config);
    }
    if (error)
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot set device config"), textOf(error));
        return false;
    }
    // Read after the board has taken the configuration, so the powers belong to the new settings.
    updateTxPower(cfg);
    return true;
}

// Does the clamping and derivation of setConfiguration without sending anything to the board, so
// cfg can be previewed while the board keeps its current settings.
bool RadarDevice::recalculateConfiguration(RadarDeviceConfiguration& cfg)
{
    if (!cfg.metrics())
    {
        qCritical() << kMetricsNull;
        return false;
    }
    if (!cfg.limits())
    {
        qCritical() << "Passed limits are invalid. Limits are NULL";
        return false;
    }
    if (!clampMetricsToLimits(*cfg.metrics(), *cfg.limits()))
        return false;
    qdx_Device_Config_t config{};
    {
        // The handle is passed to the helper, which does not lock, so the mutex is held around the
        // call and released before updateChirpTime takes it again.
        QMutexLocker lock(&m_mutex);
        if (!m_utils->convertConfiguration(m_handle, cfg, config))
            return false;
    }
    m_utils->parseDeviceConfig(cfg.parameters(), config);
    updateChirpTime(cfg, config);
    return true;
}

// Fills cfg with the SDK's defaults for the selected application; with None, cfg stays as it is.
void RadarDevice::getDefaultApplicationConfig(RadarDeviceConfiguration& cfg)
{
    switch (cfg.application())
    {
    case RadarConstants::PresenceSensing:
    {
        qdx_PresenceSensing_Config_t record{};
        // Needs no device handle and therefore no lock. The record is a scratch object that is
        // dropped afterwards; the settings end up in cfg.
        m_utils->getDefaultPresenceSensingConfig(cfg, record);
        break;
    }
    case RadarConstants::Segmentation:
    {
        // The result is carried out of the locked block so that the event is emitted with the
        // mutex free.
        bool ok = false;
        {
            QMutexLocker lock(&m_mutex);
            ok = m_utils->getDefaultSegmentationConfig(m_handle, cfg, cfg.segmentation());
        }
        if (!ok)
            emit triggerEvent(
                RadarEventCode::Error,
                QStringLiteral("Failed to get default configuration for Segmentation calculations"),
                QString());
        break;
    }
    case RadarConstants::None:
        break;
    }
}
