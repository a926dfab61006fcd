#pragma once

#include <QObject>

// Source of the board temperature; NaN when it cannot be read.
class IRadarTemperatureProvider
{
public:
    virtual ~IRadarTemperatureProvider() = default;
    virtual float getTemperature() = 0;
};

// The id lets qt_metacast find the interface on the QObjects that implement it.
Q_DECLARE_INTERFACE(IRadarTemperatureProvider, "IRadarTemperatureProvider")
