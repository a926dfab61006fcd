#include <Radar/FMCW/CWMode/RadarCWCoordinator.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarConstants.h>
#include <Radar/Common/RadarTemperatureMonitor.h>
#include <Radar/Common/RadarTxPowerMonitor.h>
#include <Radar/Common/ScopedRestart.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWController.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <qdx/device.h>

#include <algorithm>

#include <QScopedValueRollback>

namespace
{
constexpr int kMonitorIntervalMs = 1000;
constexpr int kProtectorPeriodMs = 1000;
} // namespace

RadarCWCoordinator::RadarCWCoordinator(RadarDevice* device, RadarCWDataProcessing* dataProcessing,
                                       RadarCWController* controller, RadarCWConfig* config)
    : m_device(device), m_dataProcessing(dataProcessing), m_controller(controller), m_config(config)
{
}

RadarCWCoordinator::~RadarCWCoordinator()
{
    // The module may be shut down with a board open and emitting; the board
    // must not keep emitting, unprotected, after the mode is gone. The
    // controller's events would reach a coordinator being destroyed.
    if (m_controller)
        QObject::disconnect(m_controller, nullptr, this, nullptr);
    removeProtector();
    removeTxPowerMonitor();
    removeTemperatureMonitor();
    if (m_controller && m_controller->hasControllerHandle())
    {
        m_controller->stopEmission();
        m_controller->destroyControllerHandle();
    }
    if (m_connected && m_device)
        m_device->disconnectDevice();
}

QString RadarCWCoordinator::uuid() const
{
    return m_device->uuid();
}

int RadarCWCoordinator::shieldType() const
{
    return static_cast<int>(m_device->shieldType());
}

QList<QPair<int, QString>> RadarCWCoordinator::supportedModes() const
{
    return {{QDX_SHIELD_TYPE_ZR4310, QStringLiteral("CW")},
            {QDX_SHIELD_TYPE_ZR4311P, QStringLiteral("CW")},
            {QDX_SHIELD_TYPE_ZR4330, QStringLiteral("CW")}};
}

bool RadarCWCoordinator::connect(const QString& uuid, int shieldType)
{
    const QScopedValueRollback<bool> connecting(m_connecting, true);
    if (!m_device->connectDevice(uuid, static_cast<uint32_t>(shieldType)))
        return false;
    m_device->updateDeviceInfo(*m_config->deviceInfo());
    m_config->boardOpened();
    const bool created = m_device->runWithHandle([this](RadarDeviceBase*& handle)
                                                 { return m_controller->createControllerHandle(handle); });
    if (!created || !m_config->applyDefaultConfig())
    {
        // The controller refers to the board that is closed next: it goes first.
        removeProtector();
        m_controller->destroyControllerHandle();
        m_device->disconnectDevice();
        return false;
    }

    if (m_config->deviceInfo()->radarType() != RadarConstants::ZR4311P)
    {
        removeTemperatureMonitor();
        m_temperatureMonitor = createTemperatureMonitor(m_controller, kMonitorIntervalMs);
        m_temperatureMonitor->start();
        removeTxPowerMonitor();
        m_txPowerMonitor = createTxPowerMonitor(m_controller, kMonitorIntervalMs);
        m_txPowerMonitor->start();
    }

    m_connected = true;
    emit isConnectedChanged(true);
    return true;
}

void RadarCWCoordinator::disconnect()
{
    // Closing a board that is gone fails once more; that report must not
    // close it a second time.
    m_connected = false;
    removeTemperatureMonitor();
    removeTxPowerMonitor();
    // Without a controller nothing can emit; asking it would only log.
    if (m_controller->hasControllerHandle())
        switchEmissionOff();
    else
        removeProtector();
    m_controller->destroyControllerHandle();
    m_device->disconnectDevice();
    // Told once the controller is gone, so the view reads "off" without
    // asking a board that may be lost; a stop that failed on it is no
    // reason to show the emission running.
    emit isEmissionActiveChanged();
    emit isConnectedChanged(false);
}

bool RadarCWCoordinator::applyDefaultConfig()
{
    return applyWithEmissionPaused([this] { return m_config->applyDefaultConfig(); });
}

bool RadarCWCoordinator::applyGuiConfig()
{
    return applyWithEmissionPaused([this] { return m_config->applyGuiConfig(); });
}

bool RadarCWCoordinator::applyWithEmissionPaused(const std::function<bool()>& apply)
{
    const bool active = isEmissionActive();
    if (active)
        stopEmission();

    // An apply that closed the board has nothing to restart.
    const ScopedRestart restart(active,
                                [this]
                                {
                                    if (m_controller->hasControllerHandle())
                                        startEmission();
                                });

    return apply();
}

bool RadarCWCoordinator::startEmission()
{
    RadarDeviceCWConfig* config = m_config->deviceConfig();
    if (!config || config->txAntennas()->getNumberOfEnabled() < 1)
        return false;
    // A cycle still running could switch the emission off right after the
    // start below; it ends first (its stop switches nothing).
    const bool wasCycling = static_cast<bool>(m_protector);
    removeProtector();
    if (!m_controller->startEmission())
    {
        // The cycle that counted as emitting is gone.
        if (wasCycling)
            emit isEmissionActiveChanged();
        return false;
    }
    applyOverheatingProtection();
    restartTxPowerMonitor();
    emit isEmissionActiveChanged();
    return true;
}

bool RadarCWCoordinator::stopEmission()
{
    // A failing stop raises an Error event, whose reaction is a stop; and a
    // view re-reading the state may raise one more. Neither starts another stop.
    const QScopedValueRollback<bool> stopping(m_stopping, true);
    const bool result = switchEmissionOff();
    // Also after a failed stop: the view shows what the board now reports,
    // so its action never offers a stop that would start the emission.
    emit isEmissionActiveChanged();
    return result;
}

bool RadarCWCoordinator::switchEmissionOff()
{
    const QScopedValueRollback<bool> stopping(m_stopping, true);
    removeProtector();
    removeTxPowerMonitor();
    return m_controller->stopEmission();
}

bool RadarCWCoordinator::isEmissionActive()
{
    if (m_protector)
        return true;
    return m_controller->hasControllerHandle() && m_controller->isEmissionActive();
}

void RadarCWCoordinator::onRadarEvent(RadarEventCode code, QString message, QString details)
{
    ++m_eventDepth;
    switch (code)
    {
    case RadarEventCode::Error:
        if (!m_stopping)
            stopEmission();
        emit enqueueUserMessage(Constants::UserMessageType::Error, message, details);
        break;
    case RadarEventCode::Warning:
        emit enqueueUserMessage(Constants::UserMessageType::Warning, message, details);
        break;
    case RadarEventCode::DeviceCommunicationError:
        // A lost board fails every call still pending: it is closed and
        // reported once. A connect that fails closes what it opened itself.
        if (m_connecting)
        {
            emit enqueueUserMessage(Constants::UserMessageType::Error, message, details);
            break;
        }
        if (!m_connected)
            break;
        disconnect();
        emit enqueueUserMessage(Constants::UserMessageType::Error, message, details);
        break;
    case RadarEventCode::TemperatureNotSupported:
        removeTemperatureMonitor();
        break;
    case RadarEventCode::FifoOverflow:
    case RadarEventCode::AcquisitionError:
    case RadarEventCode::BootloaderDetected:
        break;
    }
    --m_eventDepth;
}

void RadarCWCoordinator::onDeviceConfigUpdated(RadarDeviceCWConfig*)
{
    // A protector in its off phase counts as emitting: the new duty cycle
    // must replace it, not wait for the next start.
    const bool cycling = static_cast<bool>(m_protector);
    if (!cycling && !(m_controller->hasControllerHandle() && m_controller->isEmissionActive()))
        return;
    removeProtector();
    // The removed cycle may have left the board dark.
    if (cycling && !m_controller->startEmission())
        return;
    applyOverheatingProtection();
}

void RadarCWCoordinator::applyOverheatingProtection()
{
    const uint8_t dutyCycle = deviceDutyCycle();
    removeProtector();
    if (dutyCycle >= 100)
        return;
    m_protector = createOverheatingProtector(dutyCycle, kProtectorPeriodMs);
    m_protector->start();
}

void RadarCWCoordinator::restartTxPowerMonitor()
{
    removeTxPowerMonitor();
    m_txPowerMonitor = createTxPowerMonitor(m_controller, kMonitorIntervalMs);
    m_txPowerMonitor->start();
}

void RadarCWCoordinator::removeProtector()
{
    if (!m_protector)
        return;
    m_protector->stop();
    m_protector.reset();
}

void RadarCWCoordinator::removeTemperatureMonitor()
{
    if (!m_temperatureMonitor)
        return;
    m_temperatureMonitor->stop();
    if (m_eventDepth > 0)
        m_temperatureMonitor.release()->deleteLater();
    else
        m_temperatureMonitor.reset();
}

void RadarCWCoordinator::removeTxPowerMonitor()
{
    if (!m_txPowerMonitor)
        return;
    m_txPowerMonitor->stop();
    if (m_eventDepth > 0)
        m_txPowerMonitor.release()->deleteLater();
    else
        m_txPowerMonitor.reset();
}

uint8_t RadarCWCoordinator::deviceDutyCycle()
{
    RadarDeviceCWConfig* config = m_config->deviceConfig();
    return static_cast<uint8_t>(std::min<uint32_t>(config->params()->dutyCycle(), 100));
}

std::unique_ptr<IRadarTemperatureMonitor>
RadarCWCoordinator::createTemperatureMonitor(IRadarTemperatureProvider* provider, int intervalMs)
{
    auto monitor = std::make_unique<RadarTemperatureMonitor>(provider, m_config->deviceInfo());
    monitor->setInterval(intervalMs);
    return monitor;
}

std::unique_ptr<IRadarTxPowerMonitor>
RadarCWCoordinator::createTxPowerMonitor(IRadarTxPowerProvider* provider, int intervalMs)
{
    auto monitor = std::make_unique<RadarTxPowerMonitor>(provider, m_config->deviceInfo());
    monitor->setInterval(intervalMs);
    return monitor;
}

std::unique_ptr<RadarCWOverheatingProtector> RadarCWCoordinator::createOverheatingProtector(uint8_t dutyCycle,
                                                                                            int periodMs)
{
    Q_UNUSED(periodMs)
    auto protector = std::make_unique<RadarCWOverheatingProtector>(m_controller, dutyCycle);
    protector->setPeriod(kProtectorPeriodMs);
    return protector;
}

void RadarCWCoordinator::checkBoardAnswers()
{
    if (isConnected())
        m_device->answers();
}
