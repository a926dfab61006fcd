/*
 * Translates between the application's configuration objects and the SDK's plain records, and
 * creates, clears and destroys SDK frames. convertConfiguration turns metrics into a device
 * record, parseDeviceConfig copies such a record into the parameters, and
 * setupSdkDeviceConfiguration builds one again from parameters and metrics together. SDK errors do
 * not travel up as such: they become a triggerEvent or a log line, and the method then returns
 * false, falls back to another value or carries on. Whatever the SDK allocates has to be given
 * back through it, on failure paths as well.
 */
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>

#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>

#include <IBroker.h>
#include <Qdx.h>

#include <QDebug>
#include <QHash>

#include <bitset>
#include <memory>

namespace
{
// Built once, on first use; function-local statics are thread-safe.
const QHash<uint32_t, QString>& mimoNames()
{
    static const QHash<uint32_t, QString> names{{QDX_MIMO_OFF, QStringLiteral("off")},
                                                {QDX_MIMO_TDM, QStringLiteral("tdm")}};
    return names;
}

// The reverse of mimoNames. A mode must be entered in both tables, or it could be translated in
// one direction only.
const QHash<QString, uint32_t>& mimoValues()
{
    static const QHash<QString, uint32_t> values{{QStringLiteral("off"), QDX_MIMO_OFF},
                                                 {QStringLiteral("tdm"), QDX_MIMO_TDM}};
    return values;
}

// A null error stands for success and gives an empty text.
QString textOf(QdxError error)
{
    return error ? QString::fromUtf8(error) : QString();
}
} // namespace

// The SDK pointer is used without a check and must not be null. The broker is just handed to
// SegmentationConfiguration::copyFrom, where a null one results in an empty segment list.
RadarConfigurationUtils::RadarConfigurationUtils(Qdx* sdk, IBroker* broker) : m_sdk(sdk), m_broker(broker) {}

// An unknown mode gives an empty string, which parseDeviceConfig uses to detect it.
QString RadarConfigurationUtils::mimoModeName(uint32_t mode)
{
    return mimoNames().value(mode);
}

// Leaves mode untouched when the name is unknown. The match is exact and case-sensitive, so "TDM"
// is not found.
bool RadarConfigurationUtils::mimoModeValue(const QString& name, uint32_t& mode)
{
    const auto it = mimoValues().constFind(name);
    if (it == mimoValues().constEnd())
        return false;
    mode = it.value();
    return true;
}

// Writes frame only on success and does not release a frame it already points to, so the caller
// has to destroy an old one first.
bool RadarConfigurationUtils::createFrame(const RadarDeviceConfiguration* cfg, qdx_Frame_R_t*& frame)
{
    if (!cfg)
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Failed to create frame"),
                          QStringLiteral("Device Configuration is NULL"));
        return false;
    }
    // One matrix for each pair of enabled Rx and Tx antennas: masks 0x7 and 0x3 give 3 x 2 = 6.
    // Each count is at most 4, so the product is at most 16 and fits the uint8_t cast below.
    const uint32_t matrices = countEnabledAntennas(cfg->metrics()->rx()->mask()) *
                              countEnabledAntennas(cfg->metrics()->tx()->mask());
    const QdxResult<qdx_Frame_R_t*> made =
        m_sdk->createFrame(static_cast<uint8_t>(matrices), cfg->parameters()->numChirpsPerFrame(),
                           cfg->parameters()->numSamplesPerChirp());
    if (made.ok() && made.value)
    {
        frame = made.value;
        return true;
    }
    // A frame delivered along with an error would leak, because the caller never gets to see it.
    if (made.value)
        m_sdk->destroyFrame(made.value);
    emit triggerEvent(RadarEventCode::Error, QStringLiteral("Failed to create frame"), textOf(made.error));
    return false;
}

void RadarConfigurationUtils::destroyFrame(qdx_Frame_R_t*& frame)
{
    if (frame)
    {
        if (const QdxError error = m_sdk->destroyFrame(frame))
            qCritical().noquote() << "Cannot destroy frame" << error;
    }
    // Done even when the SDK reports an error, so a second call does nothing and the old pointer
    // cannot be used again.
    frame = nullptr;
}

void RadarConfigurationUtils::clearFrame(qdx_Frame_R_t*& frame)
{
    if (!frame)
        return;
    // num_rx is the loop bound and may be reset only afterwards. A matrix that fails is logged and
    // the others are still cleared.
    for (uint8_t i = 0; i < frame->num_rx; ++i)
    {
        if (const QdxError error = m_sdk->clearMatrix(&frame->mat[i]))
            qCritical().noquote() << "Failed to clear frame" << error;
    }
    // Makes a repeated call a no-op. The frame itself stays allocated and the caller's pointer
    // stays valid; releasing it is left to destroyFrame.
    frame->num_rx = 0;
}

// The caller passes the value it has so far as previous and gets it back on an error, so the
// result can be assigned without a further check.
float RadarConfigurationUtils::getChirpTime(RadarDeviceBase* handle, const qdx_Device_Config_t& record,
                                            float previous)
{
    const QdxResult<float> result = m_sdk->chirpTime(handle, record);
    if (!result.ok())
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot get chirp time"),
                          textOf(result.error));
        return previous;
    }
    return result.value;
}

bool RadarConfigurationUtils::convertConfiguration(RadarDeviceBase*& handle,
                                                   const RadarDeviceConfiguration& cfg,
                                                   qdx_Device_Config_t& out)
{
    // A local copy: the correction below reaches the SDK but not the metrics stored in cfg.
    qdx_Metrics_t metrics{};
    cfg.metrics()->copyTo(metrics);
    // The stored minimum is floored to 0.1 m; the SDK's own one may lie
    // above it. Equal values keep the metric.
    const float trueMinimum = cfg.limits()->unroundedMaxRangeMMin();
    // With a true minimum of 0.17 m the stored one is 0.1 m; a metric of 0.1 is raised to 0.17
    // here, while 0.5 passes unchanged.
    if (metrics.max_range_m < trueMinimum)
        metrics.max_range_m = trueMinimum;
    // A failure is only logged, without a triggerEvent, so the caller must look at the return
    // value before it uses out.
    if (const QdxError error = m_sdk->translateMetricsToConfig(handle, metrics, out))
    {
        qCritical().noquote() << "Cannot translate metrics to config" << error;
        return false;
    }
    return true;
}

bool RadarConfigurationUtils::getDefaultSegmentationConfig(RadarDeviceBase*& handle,
                                                           const RadarDeviceConfiguration& cfg,
                                                           SegmentationConfiguration* segmentation)
{
    qdx_Device_Config_t device{};
    if (!convertConfiguration(handle, cfg, device))
        return false;
    // Zeroed so that the vector pointer is null until the SDK sets it, which lets release() run
    // after an early failure too.
    qdx_Segmentation_Config_t record{};
    const QdxError error = m_sdk->segmentationDefaultConfig(cfg.deviceInfo()->deviceType(), device, record);
    // The segment vector the SDK made belongs to the caller: released here
    // once its values are copied.
    auto release = [this, &record]
    {
        if (record.segments_degrees)
            m_sdk->destroyVector(record.segments_degrees);
        record.segments_degrees = nullptr;
    };
    if (error)
    {
        // The SDK may have made the vector before it failed, so this path releases as well.
        release();
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot get default config for segmentation"),
                          textOf(error));
        return false;
    }
    // Without a target the defaults are fetched and dropped, and the result only tells whether the
    // SDK could supply them. copyFrom reads the vector through a borrowed view, so it has to run
    // before release().
    if (segmentation)
        segmentation->copyFrom(record, m_broker);
    release();
    return true;
}

// Subtracts first and narrows afterwards: near 60 GHz neighbouring float values are 4096 Hz apart,
// so narrowing each frequency beforehand could distort the difference.
float RadarConfigurationUtils::calculateBandwidth(const RadarDeviceParameters& parameters)
{
    return static_cast<float>(parameters.upperFrequencyHz() - parameters.lowerFrequencyHz());
}

// Looks at the lowest four bits only: 0xB gives 3, and 0x1F gives 4 because its fifth bit is
// masked off.
uint32_t RadarConfigurationUtils::countEnabledAntennas(uint32_t mask)
{
    return static_cast<uint32_t>(std::bitset<4>(mask & 0xFu).count());
}

void RadarConfigurationUtils::getDefaultPresenceSensingConfig(RadarDeviceConfiguration& cfg,
                                                              qdx_PresenceSensing_Config_t& record)
{
    // An all-zero device record, so apart from the device type nothing of cfg enters the request;
    // the segmentation defaults, by contrast, are asked for with the converted metrics.
    const qdx_Device_Config_t device{};
    if (const QdxError error =
            m_sdk->presenceSensingDefaultConfig(cfg.deviceInfo()->deviceType(), device, record))
    {
        // A failed call leaves the record unfilled; copying it would replace
        // the user's settings with values their own file check refuses.
        emit triggerEvent(RadarEventCode::Error,
                          QStringLiteral("Failed to get default presence sensing configuration from SDK"),
                          textOf(error));
        return;
    }
    PresenceSensingConfig* settings = cfg.presencesensing();
    settings->setMaxDetectionRange(record.max_detection_range_m);
    settings->setMinDetectionRange(record.min_detection_range_m);
    settings->setRangeHysteresisPercentage(record.range_hysteresis_percentage);
    settings->setAbsenceConfirmCount(record.absence_confirm_count);
    settings->setPresenceConfirmCount(record.presence_confirm_count);
}

// Sample rate, transmit power, gain and antenna masks of the record are not taken over; they
// belong to the metrics. Null parameters are ignored silently.
void RadarConfigurationUtils::parseDeviceConfig(RadarDeviceParameters* parameters,
                                                const qdx_Device_Config_t& record)
{
    if (!parameters)
        return;
    parameters->setNumSamplesPerChirp(record.num_samples_per_chirp);
    parameters->setNumChirpsPerFrame(record.num_chirps_per_frame);
    parameters->setFrameRepetitionTimeS(record.frame_repetition_time_s);
    parameters->setLowerFrequencyHz(record.lower_frequency_hz);
    parameters->setUpperFrequencyHz(record.upper_frequency_hz);
    parameters->setChirpRepetitionTimeS(record.chirp_repetition_time_s);
    QString mimo = mimoModeName(record.mimo_mode);
    // A mode missing from the table is replaced by "off", so the parameters always get a name that
    // mimoModeValue can translate back.
    if (mimo.isEmpty())
    {
        qWarning()
            << "Current mimo mode from SDK configuration does not fit into any defined type by configuration";
        mimo = QStringLiteral("off");
    }
    parameters->setMimoMode(mimo);
    // Not a field of the record: the SDK computes it from the record as a whole.
    const QdxResult<float> prt = m_sdk->pulseRepetitionTime(record);
    if (!prt.ok())
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Failed to get Pulse Repetition Time"),
                          textOf(prt.error));
    parameters->setPulseRepetitionTimeS(prt.value);
}

void RadarConfigurationUtils::setupSdkPresenceSensingConfiguration(const RadarDeviceConfiguration& cfg,
                                                                   qdx_PresenceSensing_Config_t& out)
{
    // The defaults go in first to fill the fields that have no counterpart in the settings. In the
    // opposite order they would overwrite the user's five values.
    const qdx_Device_Config_t device{};
    if (const QdxError error =
            m_sdk->presenceSensingDefaultConfig(cfg.deviceInfo()->deviceType(), device, out))
        emit triggerEvent(RadarEventCode::Error,
                          QStringLiteral("Failed to get default presence sensing configuration from SDK"),
                          textOf(error));
    const PresenceSensingConfig* settings = cfg.presencesensing();
    out.min_detection_range_m = settings->minDetectionRange();
    out.max_detection_range_m = settings->maxDetectionRange();
    out.absence_confirm_count = settings->absenceConfirmCount();
    out.presence_confirm_count = settings->presenceConfirmCount();
    out.range_hysteresis_percentage = settings->rangeHysteresisPercentage();
}

void RadarConfigurationUtils::setupSdkDeviceConfiguration(const RadarDeviceConfiguration& cfg,
                                                          qdx_Device_Config_t& out)
{
    // The derived parameters supply frame size, timing, frequencies and MIMO mode, the metrics
    // supply the rest, so both must belong to the same state of cfg.
    const RadarDeviceParameters* parameters = cfg.parameters();
    const Metrics* metrics = cfg.metrics();
    out.num_samples_per_chirp = parameters->numSamplesPerChirp();
    out.num_chirps_per_frame = parameters->numChirpsPerFrame();
    out.frame_repetition_time_s = parameters->frameRepetitionTimeS();
    out.lower_frequency_hz = parameters->lowerFrequencyHz();
    out.upper_frequency_hz = parameters->upperFrequencyHz();
    out.chirp_repetition_time_s = parameters->chirpRepetitionTimeS();
    out.sample_rate_hz = metrics->sampleRateHz();
    out.tx_power_level = metrics->txPowerLevel();
    out.if_gain_db = metrics->ifGainDB();
    // The masks are passed on whole, whereas createFrame counts just their lowest four bits.
    out.rx_mask = metrics->rx()->mask();
    out.tx_mask = metrics->tx()->mask();
    uint32_t mimo = QDX_MIMO_OFF;
    // The counterpart of the fallback in parseDeviceConfig: an unknown name, an empty one
    // included, is sent as QDX_MIMO_OFF with a warning, and the record is still completed.
    if (!mimoModeValue(parameters->mimoMode(), mimo))
    {
        qWarning() << "Current mimo mode from configuration does not fit into any defined type by SDK";
        mimo = QDX_MIMO_OFF;
    }
    out.mimo_mode = mimo;
}
