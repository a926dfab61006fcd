#pragma once
// One complete Doppler configuration: frame and pulse settings with the
// board's limits for them, the device information shown beside them and
// the frequency axis of the range spectrum.

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SFrameParams.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SLimits.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SPulseConfigParams.h>

#include <QObject>

#include <memory>

#include "qdx/device_doppler.h"

class JSONConfigurationObject;

class ZD52SDeviceConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ZD52SFrameParams* frameParams READ frameParams CONSTANT)
    Q_PROPERTY(ZD52SPulseConfigParams* pulseConfigParams READ pulseConfigParams CONSTANT)
    Q_PROPERTY(DeviceInfo* deviceInfo READ deviceInfo CONSTANT)
    Q_PROPERTY(MathAxis* frequencyDomainAxis READ frequencyDomainAxis CONSTANT)
    Q_PROPERTY(ZD52SLimits* limits READ limits CONSTANT)

public:
    explicit ZD52SDeviceConfig(QObject* parent = nullptr);

    ZD52SFrameParams* frameParams() { return &m_frameParams; }
    ZD52SPulseConfigParams* pulseConfigParams() { return &m_pulseConfigParams; }
    DeviceInfo* deviceInfo() { return &m_deviceInfo; }
    MathAxis* frequencyDomainAxis() { return &m_frequencyDomainAxis; }
    ZD52SLimits* limits() { return &m_limits; }
    const ZD52SFrameParams& frame() const { return m_frameParams; }
    const ZD52SPulseConfigParams& pulse() const { return m_pulseConfigParams; }
    const ZD52SLimits& limitValues() const { return m_limits; }

    // Limits, frame, pulse, device info and axis, through their setters.
    void assign(const ZD52SDeviceConfig& other);
    // Back to a freshly built configuration.
    void reset();

    // Pulse part from byte 0, frame part from byte 32.
    void copyFrom(const qdx_Velume_Config_t& record);
    // Both parts into record; false when the pulse settings name no valid
    // channel (the pulse part is then left as it was).
    bool copyTo(qdx_Velume_Config_t& record) const;

    // Only frame and pulse settings count.
    bool operator!=(const ZD52SDeviceConfig& other) const;
    bool operator==(const ZD52SDeviceConfig& other) const { return !(*this != other); }

    // "device_configuration" with the frame and the pulse node, each under
    // "device_config" (both address the one JSON member). Serves as the
    // root of a configuration file.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

private:
    ZD52SFrameParams m_frameParams;
    ZD52SPulseConfigParams m_pulseConfigParams;
    DeviceInfo m_deviceInfo;
    MathAxis m_frequencyDomainAxis;
    ZD52SLimits m_limits;
};
