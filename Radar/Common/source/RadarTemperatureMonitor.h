#pragma once
// Polls the board temperature on a timer and shows it through DeviceInfo.
// The first poll comes one interval after start.

#include "IRadarTemperatureMonitor.h"

#include <QTimer>

class DeviceInfo;
class IRadarTemperatureProvider;

class RadarTemperatureMonitor : public IRadarTemperatureMonitor
{
    Q_OBJECT

public:
    // provider and deviceInfo must outlive the monitor.
    RadarTemperatureMonitor(IRadarTemperatureProvider* provider, DeviceInfo* deviceInfo);
    // Turns the shown temperature back to unknown.
    ~RadarTemperatureMonitor() override;

    void setInterval(int ms) override;
    void start() override;
    void stop() override;

public slots:
    void update() override;

private:
    QTimer m_timer;
    IRadarTemperatureProvider* m_provider;
    DeviceInfo* m_deviceInfo;
};
