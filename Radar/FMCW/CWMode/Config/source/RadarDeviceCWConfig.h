#pragma once
// One CW configuration: parameters, their limits on the chip, the enabled
// Rx and Tx antennas and the frequency axis of the spectrum chart.

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/Common/RadarAntennas.h>
#include <Radar/FMCW/CWMode/Config/RadarCWParams.h>
#include <Radar/FMCW/CWMode/Config/RadarCWParamsLimits.h>

#include <QObject>
#include <memory>

class DeviceInfo;
class JSONConfigurationObject;

class RadarDeviceCWConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MathAxis* frequencyDomainAxis READ frequencyDomainAxis CONSTANT)
    Q_PROPERTY(RadarCWParams* params READ params CONSTANT)
    Q_PROPERTY(RadarCWParamsLimits* limits READ limits CONSTANT)
    Q_PROPERTY(RadarAntennas* rxAntennas READ rxAntennas CONSTANT)
    Q_PROPERTY(RadarAntennas* txAntennas READ txAntennas CONSTANT)

public:
    // deviceInfo is not owned; its antenna counts bound the antenna lists.
    explicit RadarDeviceCWConfig(DeviceInfo* deviceInfo);

    RadarCWParams* params() { return &m_params; }
    const RadarCWParams* params() const { return &m_params; }
    RadarCWParamsLimits* limits() { return &m_limits; }
    const RadarCWParamsLimits* limits() const { return &m_limits; }
    RadarAntennas* rxAntennas() { return &m_rxAntennas; }
    const RadarAntennas* rxAntennas() const { return &m_rxAntennas; }
    RadarAntennas* txAntennas() { return &m_txAntennas; }
    const RadarAntennas* txAntennas() const { return &m_txAntennas; }
    MathAxis* frequencyDomainAxis() { return &m_frequencyDomainAxis; }
    const MathAxis* frequencyDomainAxis() const { return &m_frequencyDomainAxis; }
    DeviceInfo* deviceInfo() const { return m_deviceInfo; }

    // Limits, parameters, antennas and axis through their setters; the
    // DeviceInfo pointer stays.
    void assign(const RadarDeviceCWConfig& other);
    // Back to the defaults: no antennas, axis 0.
    void reset();
    // Parameters or antenna masks differ; limits and axis do not count.
    bool operator!=(const RadarDeviceCWConfig& other) const;

    // The object "cw_configuration" with two children that share the JSON
    // object "cw_scene": the parameters and the antenna lists. Bound to this
    // object; it must not outlive it.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

private:
    RadarCWParams m_params;
    RadarCWParamsLimits m_limits;
    RadarAntennas m_rxAntennas;
    RadarAntennas m_txAntennas;
    DeviceInfo* m_deviceInfo;
    MathAxis m_frequencyDomainAxis;
};
