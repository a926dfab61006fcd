#pragma once
// Polls the Tx power of every Tx antenna on a timer and shows it through
// DeviceInfo. start polls at once.

#include <Radar/Common/IRadarTxPowerMonitor.h>

#include <QTimer>

class DeviceInfo;
class IRadarTxPowerProvider;

class RadarTxPowerMonitor : public IRadarTxPowerMonitor
{
    Q_OBJECT

public:
    // provider and deviceInfo must outlive the monitor.
    RadarTxPowerMonitor(IRadarTxPowerProvider* provider, DeviceInfo* deviceInfo);
    // Leaves the last values shown.
    ~RadarTxPowerMonitor() override;

    void setInterval(int ms) override;
    void start() override;
    void stop() override;

public slots:
    void update() override;

private:
    QTimer m_timer;
    IRadarTxPowerProvider* m_provider;
    DeviceInfo* m_deviceInfo;
};
