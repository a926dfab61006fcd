/*
 * Keeps one radar configuration as a set of member objects and lets it be copied, reset, compared,
 * recalculated and turned into JSON nodes. assign() moves values into the existing members, so
 * pointers handed out by the getters stay valid while the setters announce what changed; reset()
 * is an assign() from a freshly built object. recalcConfig() lets the handler work first and then
 * puts the segmentation frame period on top. The extended JSON node calls back into this object,
 * which must therefore outlive it.
 */
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/FMCW/Common/Config/ConfigValidators.h>
#include <Radar/FMCW/Common/IRecalcConfigurationHandler.h>

#include <Core/JSONConfigurationObject.h>

namespace
{
// Segmentation needs 10 frames a second.
constexpr double kSegmentationFramePeriodS = 0.1;

// Copies by value into the existing axis, so pointers taken from the axis getters stay valid.
// Between the calls the target can hold the new minimum with the old maximum.
void assignAxis(MathAxis& target, const MathAxis& source)
{
    target.setMin(source.min());
    target.setMax(source.max());
    target.setStep(source.step());
}

bool samePresenceSensing(const PresenceSensingConfig& a, const PresenceSensingConfig& b)
{
    // Exact equality on all five settings, unlike the tolerant comparison of the metrics: the
    // smallest change of a range makes two configurations differ.
    return a.minDetectionRange() == b.minDetectionRange() && a.maxDetectionRange() == b.maxDetectionRange() &&
           a.absenceConfirmCount() == b.absenceConfirmCount() &&
           a.presenceConfirmCount() == b.presenceConfirmCount() &&
           a.rangeHysteresisPercentage() == b.rangeHysteresisPercentage();
}
} // namespace

// Only stores the handler without calling it, so reset() can build a temporary default object
// without triggering a recalculation.
RadarDeviceConfiguration::RadarDeviceConfiguration(IRecalcConfigurationHandler* recalcHandler)
    : m_metrics(&m_deviceInfo), m_recalcHandler(recalcHandler)
{
}

void RadarDeviceConfiguration::setApplication(RadarConstants::Application value)
{
    // The early return keeps signals to real changes and ends binding loops in which a listener
    // writes the same value back.
    if (m_application == value)
        return;
    m_application = value;
    emit applicationChanged();
}

void RadarDeviceConfiguration::setOptimalAppConfig(bool value)
{
    if (m_optimalAppConfig == value)
        return;
    m_optimalAppConfig = value;
    emit optimalAppConfigChanged();
}

// Listeners run in the middle of the copy, since the setters emit as they go; a slot on
// applicationChanged() still sees the old metrics and limits.
void RadarDeviceConfiguration::assign(const RadarDeviceConfiguration& other)
{
    if (&other == this)
        return;
    setApplication(other.m_application);
    // Copied before the metrics, whose antenna checks read this object's device info.
    m_deviceInfo.assign(other.m_deviceInfo);
    m_parameters.assign(other.m_parameters);

    const MetricsLimits& limits = other.m_limits;
    m_limits.setSampleRateHzMin(limits.sampleRateHzMin());
    m_limits.setSampleRateHzMax(limits.sampleRateHzMax());
    m_limits.setRxMaskMin(limits.rxMaskMin());
    m_limits.setRxMaskMax(limits.rxMaskMax());
    m_limits.setTxMaskMin(limits.txMaskMin());
    m_limits.setTxMaskMax(limits.txMaskMax());
    m_limits.setTxPowerLevelMin(limits.txPowerLevelMin());
    m_limits.setTxPowerLevelMax(limits.txPowerLevelMax());
    m_limits.setIfGainDbMin(limits.ifGainDbMin());
    m_limits.setIfGainDbMax(limits.ifGainDbMax());
    m_limits.setMaxRangeMMin(limits.maxRangeMMin());
    m_limits.setMaxRangeMMax(limits.maxRangeMMax());
    m_limits.setRangeResolutionMMin(limits.rangeResolutionMMin());
    m_limits.setRangeResolutionMMax(limits.rangeResolutionMMax());
    m_limits.setSpeedResolutionMsMin(limits.speedResolutionMsMin());
    m_limits.setSpeedResolutionMsMax(limits.speedResolutionMsMax());
    m_limits.setMaxSpeedMsMin(limits.maxSpeedMsMin());
    m_limits.setMaxSpeedMsMax(limits.maxSpeedMsMax());
    m_limits.setFrameRepetitionTimeSMin(limits.frameRepetitionTimeSMin());
    m_limits.setFrameRepetitionTimeSMax(limits.frameRepetitionTimeSMax());

    m_metrics.assign(other.m_metrics);

    const PresenceSensingConfig& presence = other.m_presenceSensing;
    m_presenceSensing.setMinDetectionRange(presence.minDetectionRange());
    m_presenceSensing.setMaxDetectionRange(presence.maxDetectionRange());
    m_presenceSensing.setAbsenceConfirmCount(presence.absenceConfirmCount());
    m_presenceSensing.setPresenceConfirmCount(presence.presenceConfirmCount());
    m_presenceSensing.setRangeHysteresisPercentage(presence.rangeHysteresisPercentage());

    m_segmentation.assign(other.m_segmentation);
    assignAxis(m_dopplerRangeAxis, other.m_dopplerRangeAxis);
    assignAxis(m_dopplerSpeedAxis, other.m_dopplerSpeedAxis);
    assignAxis(m_frequencyDomainAxis, other.m_frequencyDomainAxis);
    setOptimalAppConfig(other.m_optimalAppConfig);
}

void RadarDeviceConfiguration::reset()
{
    // Given the same handler only because the constructor needs one; assign() does not copy it.
    const RadarDeviceConfiguration defaults(m_recalcHandler);
    assign(defaults);
}

bool RadarDeviceConfiguration::operator!=(const RadarDeviceConfiguration& other) const
{
    // Limits, derived parameters, device info, axes and the optimalAppConfig flag take no part in
    // the comparison.
    if (m_metrics != other.m_metrics || m_application != other.m_application)
        return true;
    // Both sides have the same application here, so only its settings count: two Segmentation
    // configurations with different presence settings are still equal, and None has nothing more
    // to compare.
    switch (m_application)
    {
    case RadarConstants::PresenceSensing:
        return !samePresenceSensing(m_presenceSensing, other.m_presenceSensing);
    case RadarConstants::Segmentation:
        return m_segmentation != other.m_segmentation;
    case RadarConstants::None:
        break;
    }
    return false;
}

void RadarDeviceConfiguration::recalcConfig()
{
    // Must run before the segmentation rule, otherwise a frame time written by the handler would
    // replace the 0.1 s.
    if (m_recalcHandler)
        m_recalcHandler->recalculateConfiguration(*this);
    // The float nearest to 0.1 lies above 0.1 when widened, so a board whose
    // shortest frame is exactly that float keeps the device's choice.
    if (m_application == RadarConstants::Segmentation &&
        static_cast<double>(m_limits.frameRepetitionTimeSMin()) <= kSegmentationFramePeriodS)
    {
        // With a shortest frame of 0.05 s the metrics get 0.1 s; with 0.2 s the condition fails
        // and the value left by the handler stays.
        m_metrics.setFrameRepetitionTimeS(static_cast<float>(kSegmentationFramePeriodS));
    }
}

std::unique_ptr<JSONConfigurationObject> RadarDeviceConfiguration::toJsonNode()
{
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_configuration"));
    node->addChild(m_metrics.toJsonNode());
    return node;
}

std::unique_ptr<JSONConfigurationObject> RadarDeviceConfiguration::toExtendedJsonNode()
{
    using Application = RadarConstants::Application;
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_configuration_extended"));
    node->addChild(m_limits.toJsonNode());
    node->addChild(m_deviceInfo.toJsonNode());
    node->addChild(m_parameters.toJsonNode());
    // The application travels as text. Reading goes through setApplication(), so a loaded file
    // emits applicationChanged() only if the value differs.
    node->addChild(ConfigNodes::value<QString>(
        QStringLiteral("application"),
        [this](const QString& v) { setApplication(ConfigValidators::enumFromText<Application>(v)); },
        [this] { return ConfigValidators::enumToText(m_application); },
        ConfigValidators::enumValidator<Application>()));
    return node;
}
