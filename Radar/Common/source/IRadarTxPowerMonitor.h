#pragma once

#include <QObject>

// Polls the Tx power of every Tx antenna while a board is connected.
class IRadarTxPowerMonitor : public QObject
{
public:
    using QObject::QObject;
    virtual void setInterval(int ms) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void update() = 0;
};
