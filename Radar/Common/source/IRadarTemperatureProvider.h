#pragma once

// Source of the board temperature; NaN when it cannot be read.
class IRadarTemperatureProvider
{
public:
    virtual ~IRadarTemperatureProvider() = default;
    virtual float getTemperature() = 0;
};
