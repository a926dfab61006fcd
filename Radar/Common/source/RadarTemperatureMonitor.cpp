/*
 * Each timer tick passes one provider reading to DeviceInfo, and a NaN reading leaves the last
 * shown value in place.
 */
#include <Radar/Common/RadarTemperatureMonitor.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/IRadarTemperatureProvider.h>

#include <cmath>

RadarTemperatureMonitor::RadarTemperatureMonitor(IRadarTemperatureProvider* provider, DeviceInfo* deviceInfo)
    : m_provider(provider), m_deviceInfo(deviceInfo)
{
    // A direct connection runs update inside the timeout signal itself, so no poll waits in an
    // event queue.
    QObject::connect(&m_timer, &QTimer::timeout, this, &RadarTemperatureMonitor::update,
                     Qt::DirectConnection);
}

RadarTemperatureMonitor::~RadarTemperatureMonitor()
{
    m_timer.stop();
    // The QPointer reads as null once DeviceInfo has been destroyed, so the reset is skipped then.
    if (m_deviceInfo)
        m_deviceInfo->setDeviceTemperature(QVariant());
}

void RadarTemperatureMonitor::setInterval(int ms)
{
    m_timer.setInterval(ms);
}

void RadarTemperatureMonitor::start()
{
    m_timer.start();
}

void RadarTemperatureMonitor::stop()
{
    m_timer.stop();
}

void RadarTemperatureMonitor::update()
{
    const float temperature = m_provider->getTemperature();
    if (std::isnan(temperature) || !m_deviceInfo)
        return;
    m_deviceInfo->setDeviceTemperature(QVariant(temperature));
}
