/*
 * Wraps the SDK's CW controller handle: it creates and destroys the handle, moves configurations
 * to and from the board, captures frames, switches the emission and reads temperature and Tx
 * power. Methods that talk to the board hold a Lock, which serialises SDK calls between threads
 * and keeps raised events back until the mutex is free. Failures travel two ways: the caller gets
 * false, an empty frame or NaN, while listeners get an event or the log gets a line. A lost
 * connection is told apart from other errors, so that listeners can treat the board as gone.
 * createControllerHandle has to succeed before the board can be used.
 */
#include <Radar/FMCW/CWMode/RadarCWController.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarAntennas.h>
#include <Radar/Common/RadarCommunicationLoss.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include <IBroker.h>
#include <Qdx.h>

#include "qdx/error.h"

#include <QtDebug>

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
// Stands for "no reading" in temperature and Tx power. NaN is unequal even to itself, so callers
// must test with isnan and not with ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Consecutive communication failures of temperature reads, one count for the
// whole process; the third in a row is reported.
std::atomic<uint8_t> temperatureCommunicationErrors{0};
constexpr uint8_t kTemperatureCommunicationErrorLimit = 3;

const QString kCommunicationFailed = QStringLiteral("Communication with device failed");
const QString kTxPowerLost = QStringLiteral("Device communication error while fetching TX Power");

// Returns 0 without a DeviceInfo, which makes the antenna loops of setConfig and getConfig run
// zero times.
uint32_t numTxAntennas(const RadarDeviceCWConfig& cfg)
{
    return cfg.deviceInfo() ? cfg.deviceInfo()->numTxAntennas() : 0u;
}

uint32_t numRxAntennas(const RadarDeviceCWConfig& cfg)
{
    return cfg.deviceInfo() ? cfg.deviceInfo()->numRxAntennas() : 0u;
}

// Logs a failed SDK call as "message: text" and tells whether it succeeded.
bool checked(QdxError error, const char* message)
{
    // An empty QdxError means success; otherwise it is the error text itself.
    if (!error)
        return true;
    qCritical().noquote() << message << error;
    return false;
}
} // namespace

// Locks the controller's mutex; the outermost holder emits the events raised
// meanwhile once the mutex is released.
class RadarCWController::Lock
{
public:
    explicit Lock(RadarCWController& controller) : m_controller(controller)
    {
        m_controller.m_mutex.lock();
        // The depth is changed only while the mutex is held, so a plain counter is enough. The
        // mutex has to be recursive, since createControllerHandle calls destroyControllerHandle
        // with its own Lock still open.
        ++m_controller.m_lockDepth;
    }
    ~Lock()
    {
        // The events move to a local list while the mutex is held. A slot may then call the
        // controller again and raise new events without disturbing this loop.
        QVector<PendingEvent> events;
        // In a nested call the inner Lock takes the depth from 2 to 1 and leaves the events
        // queued; the outer one takes it from 1 to 0 and collects them.
        if (--m_controller.m_lockDepth == 0)
            events.swap(m_controller.m_pendingEvents);
        // Unlocking comes before emitting, so a slot that waits for another thread using the
        // controller cannot deadlock on this mutex. Directly connected slots run before the method
        // returns to its caller, and they must not delete the controller, which the loop still
        // uses.
        m_controller.m_mutex.unlock();
        for (const PendingEvent& event : events)
            emit m_controller.triggerEvent(event.code, event.message, event.details);
    }
    // A copy would lower the depth and unlock a second time for a single lock.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    RadarCWController& m_controller;
};

RadarCWController::RadarCWController(Qdx* sdk, IBroker* broker) : m_sdk(sdk), m_broker(broker) {}

RadarCWController::~RadarCWController() = default;

// Call this with a Lock held: the list is guarded by its mutex, and the event goes out when the
// outermost Lock ends.
void RadarCWController::raise(RadarEventCode code, const QString& message, const QString& details)
{
    m_pendingEvents.append({code, message, details});
}

bool RadarCWController::checked(bool& lost, QdxError error, const char* message)
{
    // The flag is sticky: once one call of a series has lost the connection it stays true, and
    // later errors are no longer tested for loss.
    lost = lost || RadarCommunicationLoss::isLoss(*m_sdk, error);
    // The leading :: picks the free function of this file; without it the name would be looked up
    // in the class first.
    return ::checked(error, message);
}

// Ends a series of checked calls with at most one event. If the cable is pulled before the first
// of ten calls, ten lines are logged but listeners hear of it once.
void RadarCWController::raiseIfLost(bool lost)
{
    if (lost)
        raise(RadarEventCode::DeviceCommunicationError, kCommunicationFailed,
              errorText(QDX_ERROR_COMMUNICATION_LOST));
}

// Returns true when the error was a loss and has been raised, so a caller can raise a general
// Error event in the other case and not both.
bool RadarCWController::raiseIfLost(QdxError error, const QString& message)
{
    if (!RadarCommunicationLoss::isLoss(*m_sdk, error))
        return false;
    raise(RadarEventCode::DeviceCommunicationError, message, QString::fromUtf8(error));
    return true;
}

QString RadarCWController::errorText(uint32_t code) const
{
    return QString::fromUtf8(m_sdk->errorText(code));
}

bool RadarCWController::hasControllerHandle() const
{
    // A plain locker is enough here: nothing is raised, and Lock needs a non-const controller.
    QMutexLocker locker(&m_mutex);
    return m_handle != nullptr;
}

bool RadarCWController::createControllerHandle(RadarDeviceBase*& deviceHandle)
{
    Lock lock(*this);
    // A controller left from an earlier board would otherwise be lost.
    if (m_handle)
        destroyControllerHandle();
    const QdxCoded<qdx_CW_Controller_t*> created = m_sdk->cwCreate(deviceHandle);
    // From here on m_handle is null until the new handle is stored, so a failed creation leaves no
    // old controller in use.
    if (created.code != 0)
    {
        raise(RadarEventCode::Error, QStringLiteral("Failed to init to the cw controller"),
              errorText(created.code));
        return false;
    }
    // Success without a handle is treated as a failure, since later methods take a non-null handle
    // as the sign of a usable controller.
    if (!created.value)
    {
        raise(RadarEventCode::Error, QStringLiteral("Failed to init the cw controller"),
              QStringLiteral("SDK reports no error but returned handle is invalid"));
        return false;
    }
    m_handle = created.value;
    qInfo() << "CW controller initialized";
    return true;
}

bool RadarCWController::destroyControllerHandle()
{
    Lock lock(*this);
    // Nothing to destroy counts as success, so the method can be called repeatedly.
    if (!m_handle)
        return true;
    const QdxError error = m_sdk->cwDestroy(m_handle);
    // The handle is forgotten even if the SDK reports an error, so no later call can use a
    // controller that may be half destroyed.
    m_handle = nullptr;
    if (error)
    {
        qDebug().noquote() << "Failed to gracefully destroy cw controller" << error;
        return false;
    }
    return true;
}

// Writes the configuration piece by piece and goes on after a failure. False therefore means that
// at least one part was refused, while the others may already be active on the board.
bool RadarCWController::setConfig(RadarDeviceCWConfig& cfg)
{
    Lock lock(*this);
    bool lost = false;
    const RadarCWParams& params = *cfg.params();
    bool ok = true;

    // With &= the right side is evaluated even when ok is already false; && would skip the
    // remaining calls. The cast drops any fraction of a hertz.
    ok &= checked(lost, m_sdk->cwSetRfFrequency(m_handle, static_cast<uint64_t>(params.rfCenterFrequency())),
                  "Cannot set RF frequency into cw controller");
    ok &= checked(lost, m_sdk->cwSetDac(m_handle, params.dac()), "Cannot set DAC value into cw controller");
    // The SDK counts antennas from 0, unlike the lists in configuration files, which start at 1.
    for (uint32_t i = 0; i < numTxAntennas(cfg); ++i)
        ok &= checked(lost, m_sdk->cwSetTxAntenna(m_handle, i, cfg.txAntennas()->get(i)),
                      "Cannot set Tx antenna state into cw controller");

    // The braces zero the record first, so a field that the copy does not fill is sent as 0 and
    // not as leftover memory. The two records below are treated alike.
    qdx_Device_Test_Signal_Generator_t testSignal{};
    params.copyToTestSignalGenerator(testSignal);
    ok &= checked(lost, m_sdk->cwSetTestSignal(m_handle, testSignal),
                  "Cannot set Test signal generator config into cw controller");

    for (uint32_t i = 0; i < numRxAntennas(cfg); ++i)
        ok &= checked(lost, m_sdk->cwSetRxAntenna(m_handle, i, cfg.rxAntennas()->get(i)),
                      "Cannot set Rx antenna state into cw controller");
    ok &= checked(lost, m_sdk->cwSetNumSamples(m_handle, params.rxNumSamples()),
                  "Cannot set Rx number of samples into cw controller");

    qdx_Device_ADC_Config_t adc{};
    params.copyToAdcConfig(adc);
    ok &= checked(lost, m_sdk->cwSetAdcConfig(m_handle, adc), "Cannot set ADC config into cw controller");

    qdx_Device_Baseband_Config_t baseband{};
    params.copyToBasebandConfig(baseband);
    ok &= checked(lost, m_sdk->cwSetBasebandConfig(m_handle, baseband),
                  "Cannot set Baseband config into cw controller");
    // Raised after the last call, so one lost connection gives one event however many parts
    // failed.
    raiseIfLost(lost);
    return ok;
}

// A value that comes with an error is undefined, so only values of calls
// that succeeded reach the configuration.
bool RadarCWController::getConfig(RadarDeviceCWConfig& cfg)
{
    Lock lock(*this);
    bool lost = false;
    RadarCWParams& params = *cfg.params();
    bool ok = true;

    const QdxResult<uint64_t> rf = m_sdk->cwGetRfFrequency(m_handle);
    // The float keeps 24 significant bits: 24125000000 Hz read from the board becomes 24124999680,
    // as values of this size lie 2048 Hz apart.
    if (checked(lost, rf.error, "Cannot get RF frequency from cw controller"))
        params.setRfCenterFrequency(static_cast<float>(rf.value));
    else
        ok = false;

    const QdxResult<uint32_t> dac = m_sdk->cwGetDac(m_handle);
    if (checked(lost, dac.error, "Cannot get DAC value from cw controller"))
        params.setDac(dac.value);
    else
        ok = false;

    for (uint32_t i = 0; i < numTxAntennas(cfg); ++i)
    {
        // Antennas are read one at a time; one whose read fails keeps its earlier state in cfg
        // while the rest are updated.
        const QdxResult<bool> enabled = m_sdk->cwGetTxAntenna(m_handle, i);
        if (checked(lost, enabled.error, "Cannot get Tx antenna state from cw controller"))
            cfg.txAntennas()->set(i, enabled.value);
        else
            ok = false;
    }

    const QdxResult<qdx_Device_Test_Signal_Generator_t> testSignal = m_sdk->cwGetTestSignal(m_handle);
    if (checked(lost, testSignal.error, "Cannot get Test signal generator config from cw controller"))
        params.copyFromTestSignalGenerator(testSignal.value);
    else
        ok = false;

    for (uint32_t i = 0; i < numRxAntennas(cfg); ++i)
    {
        const QdxResult<bool> enabled = m_sdk->cwGetRxAntenna(m_handle, i);
        if (checked(lost, enabled.error, "Cannot get Rx antenna state from cw controller"))
            cfg.rxAntennas()->set(i, enabled.value);
        else
            ok = false;
    }

    const QdxResult<uint32_t> samples = m_sdk->cwGetNumSamples(m_handle);
    if (checked(lost, samples.error, "Cannot get Rx antenna number of samples from cw controller"))
        params.setRxNumSamples(samples.value);
    else
        ok = false;

    const QdxResult<qdx_Device_ADC_Config_t> adc = m_sdk->cwGetAdcConfig(m_handle);
    if (checked(lost, adc.error, "Cannot get ADC config from cw controller"))
        params.copyFromAdcConfig(adc.value);
    else
        ok = false;

    const QdxResult<qdx_Device_Baseband_Config_t> baseband = m_sdk->cwGetBasebandConfig(m_handle);
    if (checked(lost, baseband.error, "Cannot get Baseband config from cw controller"))
        params.copyFromBasebandConfig(baseband.value);
    else
        ok = false;
    // After a partial failure cfg holds a mixture of fresh and earlier values, which the false
    // result tells the caller.
    raiseIfLost(lost);
    return ok;
}

// Unlike getConfig this fetches everything in one call, so on failure cfg is left entirely
// unchanged.
bool RadarCWController::getDefaultConfig(RadarDeviceCWConfig& cfg)
{
    Lock lock(*this);
    qdx_CW_Default_Config_t record{};
    const QdxError error = m_sdk->cwDefaultConfig(m_handle, record);
    if (error)
    {
        // A loss is raised by the condition itself; the general event is for the other errors, so
        // one failure gives one event.
        if (!raiseIfLost(error, kCommunicationFailed))
            raise(RadarEventCode::Error, QStringLiteral("Cannot get default configuration from device"),
                  QString::fromUtf8(error));
        return false;
    }

    RadarCWParams& params = *cfg.params();
    cfg.txAntennas()->setMask(record.tx_mask);
    cfg.rxAntennas()->setMask(record.rx_mask);
    params.setDutyCycle(record.duty_cycle);
    params.setRxNumSamples(record.num_samples);
    params.setDac(record.dac);
    params.setRfCenterFrequency(static_cast<float>(record.rf_frequency_hz));
    params.copyFromAdcConfig(record.adc);
    params.copyFromBasebandConfig(record.baseband);
    params.copyFromTestSignalGenerator(record.test_signal);

    // These setters emit their change signals at once, while the mutex is still held. Directly
    // connected slots may call the controller from this thread, but must not wait for another
    // thread that needs it.
    RadarCWParamsLimits& limits = *cfg.limits();
    limits.setRfCenterFrequencyMin(static_cast<float>(record.rf_frequency_hz_min));
    limits.setRfCenterFrequencyMax(static_cast<float>(record.rf_frequency_hz_max));
    limits.setDacMin(record.dac_min);
    limits.setDacMax(record.dac_max);
    limits.setTestSignalFrequencyMin(record.test_signal_frequency_hz_min);
    limits.setTestSignalFrequencyMax(record.test_signal_frequency_hz_max);
    limits.setRxNumSamplesMin(record.num_samples_min);
    limits.setRxNumSamplesMax(record.num_samples_max);
    limits.setSamplingRateMin(record.sample_rate_hz_min);
    limits.setSamplingRateMax(record.sample_rate_hz_max);
    qInfo() << "Default SDK configuration for radar loaded.";
    return true;
}

// Without a handle or on an SDK error min and max keep what the caller put there, so they should
// hold usable values before the call.
void RadarCWController::samplingRateLimits(const qdx_Device_ADC_Config_t& adc, float& min, float& max)
{
    Lock lock(*this);
    if (!m_handle)
        return;
    // The SDK writes into locals, so a call that fails halfway cannot leave one bound changed in
    // the caller's variables.
    float sdkMin = 0.0f;
    float sdkMax = 0.0f;
    const uint32_t code = m_sdk->cwSamplingRateLimits(m_handle, adc, sdkMin, sdkMax);
    if (code != 0)
    {
        raise(RadarEventCode::Error, QStringLiteral("Failed to get sampling rate limits"), errorText(code));
        return;
    }
    min = sdkMin;
    max = sdkMax;
}

// Returns true with the frame, or false with an empty pointer. The mutex is held during the
// capture, so calls from other threads, stopEmission among them, wait until it ends.
std::pair<bool, SharedFrame> RadarCWController::fetchFrame(RadarDeviceCWConfig& cfg)
{
    Lock lock(*this);
    if (!m_handle)
        return {false, {}};

    // The sample count is asked from the board and not taken from cfg, because cfg may have been
    // edited since it was last written and the frame must fit what is captured.
    const QdxResult<uint32_t> samples = m_sdk->cwGetNumSamples(m_handle);
    if (samples.error)
    {
        if (!raiseIfLost(samples.error, QStringLiteral("Device communication error while fetching frame")))
            raise(RadarEventCode::Error,
                  QStringLiteral("Failed to get num of samples per antenna for CW mode"),
                  QString::fromUtf8(samples.error));
        return {false, {}};
    }

    // The antenna count does come from cfg, so cfg should match what was set on the board. With 2
    // antennas enabled and 64 samples the call is createFrame(2, 1, 64).
    const auto antennas = static_cast<uint8_t>(cfg.rxAntennas()->getNumberOfEnabled());
    // A frame that cannot be made reaches the SDK as null and fails there.
    std::shared_ptr<qdx_Frame_R_t> frame = m_broker->createFrame(antennas, 1, samples.value);
    const uint32_t code = m_sdk->cwCaptureFrame(m_handle, frame.get());
    if (code == 0)
    {
        qInfo() << "Received frame for CW mode";
        return {true, frame};
    }
    // Capture reports a numeric code instead of a QdxError, hence the overload that takes only the
    // code.
    if (RadarCommunicationLoss::isLoss(code))
        raise(RadarEventCode::DeviceCommunicationError,
              QStringLiteral("Device communication error while fetching frame"), QString());
    else
        raise(RadarEventCode::Error, QStringLiteral("Failed to get frame for CW mode"), errorText(code));
    return {false, {}};
}

// Returns whether the state is known and writes active only then. The caller must hold a Lock, as
// errors are raised here, and lossMessage lets it say what it was doing when the connection was
// lost.
bool RadarCWController::emissionState(bool& active, const QString& lossMessage)
{
    if (!m_handle)
    {
        // A missing handle is logged without an event: it means that no controller has been
        // opened, not that a board failed.
        qCritical() << "Cannot get status of CW emission from cw controller. Handle is empty";
        return false;
    }
    const QdxResult<bool> result = m_sdk->cwIsEmissionActive(m_handle);
    if (result.error)
    {
        qCritical() << "Failed to get status of CW emission from cw controller";
        if (!raiseIfLost(result.error, lossMessage))
            raise(RadarEventCode::Error,
                  QStringLiteral("Failed to get status of CW emission from cw controller"),
                  QStringLiteral("SDK reports error"));
        return false;
    }
    active = result.value;
    return true;
}

bool RadarCWController::boardAnswers()
{
    // The emission state itself is ignored. Any outcome other than a communication loss, even
    // another error, shows that the board still answers.
    const QdxResult<bool> result = m_sdk->cwIsEmissionActive(m_handle);
    return !RadarCommunicationLoss::isLoss(*m_sdk, result.error);
}

bool RadarCWController::isEmissionActive()
{
    Lock lock(*this);
    bool active = false;
    // False covers both "off" and "unknown", so it does not prove that the board has stopped
    // emitting.
    return emissionState(active, kCommunicationFailed) && active;
}

bool RadarCWController::startEmission()
{
    Lock lock(*this);
    bool active = false;
    const bool known = emissionState(active, kCommunicationFailed);
    // Starting twice is harmless: an emission that already runs is reported as success without
    // another SDK call.
    if (known && active)
        return true;
    // emissionState has already logged the missing handle; this line adds that a start was what
    // failed.
    if (!m_handle)
    {
        qCritical() << "Cannot to start CW emission from cw controller. Handle is empty";
        return false;
    }
    // With the state unknown (already reported) nothing is switched on.
    if (!known)
        return false;
    if (const QdxError error = m_sdk->cwStartEmission(m_handle))
    {
        qCritical() << "Failed to start CW emission from cw controller";
        if (!raiseIfLost(error, kCommunicationFailed))
            raise(RadarEventCode::Error, QStringLiteral("Failed to start CW emission from cw controller"),
                  QStringLiteral("SDK reports error"));
        return false;
    }
    qInfo() << "CW emission from cw controller has started";
    return true;
}

bool RadarCWController::stopEmission()
{
    Lock lock(*this);
    bool active = false;
    const bool known = emissionState(active, kCommunicationFailed);
    // The stop is skipped only when the board has confirmed that the emission is off.
    if (known && !active)
        return true;
    // Without a handle no stop can be sent, so the result is false although nothing may be
    // emitting.
    if (!m_handle)
    {
        qCritical() << "Cannot to stop CW emission from cw controller. Handle is empty";
        return false;
    }
    // With the state unknown the stop is still sent: stopping is the safe side.
    if (const QdxError error = m_sdk->cwStopEmission(m_handle))
    {
        // False leaves the emission state open: the board may still be transmitting.
        qCritical() << "Failed to stop CW emission from cw controller";
        if (!raiseIfLost(error, kCommunicationFailed))
            raise(RadarEventCode::Error, QStringLiteral("Failed to stop CW emission from cw controller"),
                  QStringLiteral("SDK reports error"));
        return false;
    }
    qInfo() << "CW emission from cw controller has stopped";
    return true;
}

// Returns the temperature, or NaN when there is none. A communication error is reported with a
// delay, as one bad read need not mean a lost board.
float RadarCWController::getTemperature()
{
    Lock lock(*this);
    if (!m_handle)
        return kNaN;
    const QdxCoded<float> result = m_sdk->cwTemperature(m_handle);
    switch (result.code)
    {
    case QDX_ERROR_NONE:
        // One good read ends the series, so failures separated by a success do not add up to the
        // limit.
        temperatureCommunicationErrors = 0;
        return result.value;
    // The SDK has two codes for a missing sensor function, and both lead to the same event. It is
    // raised on each read, so it is up to the receiver to stop asking.
    case QDX_ERROR_TEMPERATURE_NOT_SUPPORTED:
    case QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED:
        raise(RadarEventCode::TemperatureNotSupported,
              QStringLiteral("Temperature monitoring is not supported"), errorText(result.code));
        return kNaN;
    // With a board that still answers, the first and second failures return NaN quietly and the
    // third raises the event. With one that does not, the first failure is enough. At the third
    // the board is not asked again, because || stops at the true left side.
    case QDX_ERROR_COMMUNICATION_LOST:
        // A single failed read is tolerated; a board that does not answer the
        // next call either is gone, and waiting for two more reads would show
        // it connected for seconds.
        if (++temperatureCommunicationErrors >= kTemperatureCommunicationErrorLimit || !boardAnswers())
        {
            // Counting starts afresh after the report, so the next event again needs three
            // failures or an unanswered call.
            temperatureCommunicationErrors = 0;
            raise(RadarEventCode::DeviceCommunicationError,
                  QStringLiteral("Device communication error while fetching temperature"),
                  errorText(result.code));
        }
        return kNaN;
    // Other errors are just logged; they neither raise an event nor change the count of
    // communication failures.
    default:
        qCritical().noquote() << "Failed to get cw controller temperature:" << errorText(result.code);
        return kNaN;
    }
}

float RadarCWController::getTxPower(unsigned int antenna)
{
    Lock lock(*this);
    if (!m_handle)
        return kNaN;
    bool active = false;
    // The power is requested only while the board emits. An emission that is off gives NaN without
    // an event, and a loss found here carries the Tx power message.
    if (!emissionState(active, kTxPowerLost) || !active)
        return kNaN;
    const QdxCoded<float> result = m_sdk->cwTxPower(m_handle, antenna);
    if (result.code == QDX_ERROR_NONE)
        return result.value;
    // A loss is raised at the first failure, without the tolerance used for temperature; other
    // errors go to the log alone.
    if (result.code == QDX_ERROR_COMMUNICATION_LOST)
        raise(RadarEventCode::DeviceCommunicationError, kTxPowerLost, errorText(result.code));
    else
        qCritical().noquote() << "Failed to get cw controller Tx power:" << errorText(result.code);
    return kNaN;
}
