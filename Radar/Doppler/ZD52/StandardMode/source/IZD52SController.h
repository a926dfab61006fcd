#pragma once
// Configuration access to the connected Doppler board. Every operation
// returns true on success; a failure has been reported through the
// implementer's triggerEvent.

class ZD52SDeviceConfig;

class IZD52SController
{
public:
    virtual ~IZD52SController() = default;

    // Sends the pulse and frame settings of config to the board.
    virtual bool setConfig(ZD52SDeviceConfig& config) = 0;
    // Reads the board's applied settings into config.
    virtual bool getConfig(ZD52SDeviceConfig& config) = 0;
    // Reads the board's default settings into config.
    virtual bool getDefaultConfig(ZD52SDeviceConfig& config) = 0;
    // Reads the board's limits for the settings of config into config.limits.
    virtual bool getLimits(ZD52SDeviceConfig& config) = 0;
};
