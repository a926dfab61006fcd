#pragma once

#include <QObject>

// Polls a board's temperature while it is connected.
class IRadarTemperatureMonitor : public QObject
{
public:
    using QObject::QObject;
    virtual void setInterval(int ms) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void update() = 0;
};
