#pragma once
// Recomputes the SDK-derived parameters of a configuration while the user
// edits its metrics, without sending anything to the board.

class RadarDeviceConfiguration;

class IRecalcConfigurationHandler
{
public:
    virtual ~IRecalcConfigurationHandler() = default;

    // Clamps the metrics of cfg to its limits and refreshes cfg's parameters;
    // false when the configuration cannot be recalculated.
    virtual bool recalculateConfiguration(RadarDeviceConfiguration& cfg) = 0;
};
