#pragma once
// What the CW configuration manager needs from the board: write and read a
// CW configuration, the SDK's defaults with their limits, and the sampling
// rates that an ADC setting allows. A plain interface; the CW controller
// implements it.

#include <QObject>

#include "qdx/device_cw.h"

class RadarDeviceCWConfig;

class IRadarCWConfigurator
{
public:
    virtual ~IRadarCWConfigurator() = default;

    // True when every SDK call succeeded; later calls run after a failed one.
    virtual bool setConfig(RadarDeviceCWConfig& cfg) = 0;
    // Reads what the board holds into cfg; values of failed calls are left
    // as they were.
    virtual bool getConfig(RadarDeviceCWConfig& cfg) = 0;
    // The SDK's default parameters, antennas and limits into cfg.
    virtual bool getDefaultConfig(RadarDeviceCWConfig& cfg) = 0;
    // min and max in Hz; both are left untouched when the SDK cannot give
    // them (no controller, or an SDK error).
    virtual void samplingRateLimits(const qdx_Device_ADC_Config_t& adc, float& min, float& max) = 0;
};

Q_DECLARE_INTERFACE(IRadarCWConfigurator, "IRadarCWConfigurator")
