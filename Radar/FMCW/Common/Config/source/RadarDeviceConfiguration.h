#pragma once
// One FMCW configuration: the application, the metrics and their limits,
// the parameters the SDK derived, the application settings, the board's
// device info and the chart axes of the standard mode.

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarConstants.h>
#include <Radar/FMCW/Common/Config/Metrics.h>
#include <Radar/FMCW/Common/Config/MetricsLimits.h>
#include <Radar/FMCW/Common/Config/PresenceSensingConfig.h>
#include <Radar/FMCW/Common/Config/RadarDeviceParameters.h>
#include <Radar/FMCW/Common/Config/SegmentationConfiguration.h>

#include <QObject>
#include <memory>

class IRecalcConfigurationHandler;
class JSONConfigurationObject;

class RadarDeviceConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RadarConstants::Application application READ application WRITE setApplication NOTIFY
                   applicationChanged)
    Q_PROPERTY(RadarDeviceParameters* parameters READ parameters CONSTANT)
    Q_PROPERTY(Metrics* metrics READ metrics CONSTANT)
    Q_PROPERTY(MetricsLimits* limits READ limits CONSTANT)
    Q_PROPERTY(PresenceSensingConfig* presencesensing READ presencesensing CONSTANT)
    Q_PROPERTY(SegmentationConfiguration* segmentation READ segmentation CONSTANT)
    Q_PROPERTY(DeviceInfo* deviceInfo READ deviceInfo CONSTANT)
    Q_PROPERTY(
        bool optimalAppConfig READ optimalAppConfig WRITE setOptimalAppConfig NOTIFY optimalAppConfigChanged)
    Q_PROPERTY(MathAxis* dopplerRangeAxis READ dopplerRangeAxis CONSTANT)
    Q_PROPERTY(MathAxis* dopplerSpeedAxis READ dopplerSpeedAxis CONSTANT)
    Q_PROPERTY(MathAxis* frequencyDomainAxis READ frequencyDomainAxis CONSTANT)

public:
    // The handler (the mode's device) is not owned and must outlive this
    // object; null makes recalcConfig a no-op apart from the segmentation rule.
    explicit RadarDeviceConfiguration(IRecalcConfigurationHandler* recalcHandler);

    RadarConstants::Application application() const { return m_application; }
    void setApplication(RadarConstants::Application value);
    bool optimalAppConfig() const { return m_optimalAppConfig; }
    void setOptimalAppConfig(bool value);

    RadarDeviceParameters* parameters() { return &m_parameters; }
    const RadarDeviceParameters* parameters() const { return &m_parameters; }
    Metrics* metrics() { return &m_metrics; }
    const Metrics* metrics() const { return &m_metrics; }
    MetricsLimits* limits() { return &m_limits; }
    const MetricsLimits* limits() const { return &m_limits; }
    PresenceSensingConfig* presencesensing() { return &m_presenceSensing; }
    const PresenceSensingConfig* presencesensing() const { return &m_presenceSensing; }
    SegmentationConfiguration* segmentation() { return &m_segmentation; }
    const SegmentationConfiguration* segmentation() const { return &m_segmentation; }
    DeviceInfo* deviceInfo() { return &m_deviceInfo; }
    const DeviceInfo* deviceInfo() const { return &m_deviceInfo; }
    MathAxis* dopplerRangeAxis() { return &m_dopplerRangeAxis; }
    const MathAxis* dopplerRangeAxis() const { return &m_dopplerRangeAxis; }
    MathAxis* dopplerSpeedAxis() { return &m_dopplerSpeedAxis; }
    const MathAxis* dopplerSpeedAxis() const { return &m_dopplerSpeedAxis; }
    MathAxis* frequencyDomainAxis() { return &m_frequencyDomainAxis; }
    const MathAxis* frequencyDomainAxis() const { return &m_frequencyDomainAxis; }
    IRecalcConfigurationHandler* recalcHandler() const { return m_recalcHandler; }

    // Copies everything but the handler, each value through its setter.
    void assign(const RadarDeviceConfiguration& other);
    // Back to a default-constructed configuration (signals of what changed).
    void reset();

    // Differ when the metrics (tolerant comparison) or the applications
    // differ, or when the settings of the common application differ.
    bool operator!=(const RadarDeviceConfiguration& other) const;
    bool operator==(const RadarDeviceConfiguration& other) const { return !(*this != other); }

    // Refreshes the derived parameters through the handler; segmentation
    // runs at 0.1 s frames whenever the board allows it.
    Q_INVOKABLE void recalcConfig();

    // Object "device_configuration" holding "device_config"; files hold its
    // children at the top level.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();
    // Object "device_configuration_extended" holding "metrics_limits",
    // "device_info", "radar_device_parameters" and the value "application".
    std::unique_ptr<JSONConfigurationObject> toExtendedJsonNode();

signals:
    void applicationChanged();
    void optimalAppConfigChanged();

private:
    RadarConstants::Application m_application = RadarConstants::None;
    RadarDeviceParameters m_parameters;
    // Declared before the metrics, whose antenna checks read it.
    DeviceInfo m_deviceInfo;
    Metrics m_metrics;
    MetricsLimits m_limits;
    PresenceSensingConfig m_presenceSensing;
    SegmentationConfiguration m_segmentation;
    bool m_optimalAppConfig = true;
    IRecalcConfigurationHandler* m_recalcHandler;
    MathAxis m_dopplerRangeAxis;
    MathAxis m_dopplerSpeedAxis;
    MathAxis m_frequencyDomainAxis;
};
