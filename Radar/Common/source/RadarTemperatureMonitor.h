#pragma once
// Polls the board temperature on a timer and shows it through DeviceInfo.
// The first poll comes one interval after start.

#include <Radar/Common/IRadarTemperatureMonitor.h>

#include <QPointer>
#include <QTimer>

class DeviceInfo;
class IRadarTemperatureProvider;

class RadarTemperatureMonitor : public IRadarTemperatureMonitor
{
    Q_OBJECT

public:
    // provider must outlive the monitor. deviceInfo may go first: a monitor
    // deleted later (it raised the loss of its board) can outlive the
    // configuration that holds deviceInfo when the mode shuts down.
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
    QPointer<DeviceInfo> m_deviceInfo;
};
