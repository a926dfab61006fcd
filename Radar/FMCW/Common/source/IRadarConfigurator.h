#pragma once
// What the configuration manager asks of the device: apply a configuration
// and fill the SDK's defaults of the configuration's application.

#include <QObject>

class RadarDeviceConfiguration;

class IRadarConfigurator
{
public:
    virtual ~IRadarConfigurator() = default;

    // Clamps cfg's metrics to the board's limits, derives its parameters and
    // sends the configuration to the board; false when any step failed.
    virtual bool setConfiguration(RadarDeviceConfiguration& cfg) = 0;
    // Fills cfg's presence-sensing or segmentation settings with the SDK's
    // defaults for cfg's application (nothing for no application).
    virtual void getDefaultApplicationConfig(RadarDeviceConfiguration& cfg) = 0;
};

Q_DECLARE_INTERFACE(IRadarConfigurator, "IRadarConfigurator")
