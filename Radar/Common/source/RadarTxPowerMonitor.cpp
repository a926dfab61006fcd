/*
 * Each poll reads all Tx antennas into a local list and hands it to DeviceInfo only when complete,
 * so the shown values come from one poll.
 */
#include <Radar/Common/RadarTxPowerMonitor.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/IRadarTxPowerProvider.h>

#include <QVector>
#include <cmath>

RadarTxPowerMonitor::RadarTxPowerMonitor(IRadarTxPowerProvider* provider, DeviceInfo* deviceInfo)
    : m_provider(provider), m_deviceInfo(deviceInfo)
{
    QObject::connect(&m_timer, &QTimer::timeout, this, &RadarTxPowerMonitor::update, Qt::DirectConnection);
}

RadarTxPowerMonitor::~RadarTxPowerMonitor()
{
    m_timer.stop();
}

void RadarTxPowerMonitor::setInterval(int ms)
{
    m_timer.setInterval(ms);
}

void RadarTxPowerMonitor::start()
{
    // Polls before the timer runs, so values appear without waiting a full interval.
    update();
    m_timer.start();
}

void RadarTxPowerMonitor::stop()
{
    m_timer.stop();
}

void RadarTxPowerMonitor::update()
{
    // The count is read anew on each poll; a count of zero publishes an empty list.
    const unsigned int count = m_deviceInfo->numTxAntennas();
    QVector<float> powers(static_cast<int>(count), 0.0f);
    for (unsigned int i = 0; i < count; ++i)
    {
        const float power = m_provider->getTxPower(i);
        // One unreadable antenna discards the whole poll.
        if (std::isnan(power))
            return;
        powers[static_cast<int>(i)] = power;
    }
    m_deviceInfo->setDeviceTxPower(powers);
}
