#include <Radar/FMCW/StandardMode/RadarSCoordinator.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/IRadarDataProcessing.h>
#include <Radar/Common/RadarConstants.h>
#include <Radar/Common/RadarTemperatureMonitor.h>
#include <Radar/Common/ScopedRestart.h>
#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/IRadarPlayback.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Core/CoreUserSettings.h>
#include <Core/ICoreConfiguration.h>
#include <Core/ViewCustomization.h>

#include <qdx/device.h>

#include <QDebug>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace
{
constexpr int kTemperatureIntervalMs = 5000;
} // namespace

RadarSCoordinator::RadarSCoordinator(IRadarDataProcessing* dataProcessing,
                                     ICoreConfiguration* coreConfiguration,
                                     IRadarConfiguration* configuration, RadarDevice* device,
                                     IRadarPlayback* playback)
    : m_dataProcessing(dataProcessing), m_coreConfiguration(coreConfiguration),
      m_configuration(configuration), m_device(device), m_playback(playback)
{
}

RadarSCoordinator::~RadarSCoordinator()
{
    removeTemperatureMonitor();
}

QString RadarSCoordinator::uuid() const
{
    return m_device->uuid();
}

int RadarSCoordinator::shieldType() const
{
    return static_cast<int>(m_device->shieldType());
}

QList<QPair<int, QString>> RadarSCoordinator::supportedModes() const
{
    return {{QDX_SHIELD_TYPE_ZR4310, QStringLiteral("Standard")},
            {QDX_SHIELD_TYPE_ZR4311P, QStringLiteral("Standard")},
            {QDX_SHIELD_TYPE_ZR4330, QStringLiteral("Standard")}};
}

ViewCustomization* RadarSCoordinator::viewCustomization() const
{
    if (!m_coreConfiguration || !m_coreConfiguration->userSettings())
        return nullptr;
    return m_coreConfiguration->userSettings()->viewCustomization();
}

void RadarSCoordinator::setSignalCountOf(const RadarDeviceConfiguration* cfg)
{
    if (ViewCustomization* view = viewCustomization())
        view->setSignalCount(static_cast<int>(cfg->deviceInfo()->numRxAntennas()) *
                             static_cast<int>(cfg->deviceInfo()->numTxAntennas()));
}

bool RadarSCoordinator::connect(const QString& uuid, int shieldType)
{
    // A board or a replay already feeds the mode.
    if (m_dataProcessing->dataProvider())
        return false;
    if (!m_device->connectDevice(uuid, static_cast<uint32_t>(shieldType)))
        return false;
    m_device->updateDeviceInfo(*m_configuration->guiConfiguration()->deviceInfo());
    if (!m_configuration->applyDefaultConfiguration())
    {
        m_device->disconnectDevice();
        return false;
    }
    setSignalCountOf(m_configuration->guiConfiguration());
    m_dataProcessing->setDataProvider(m_device);
    startAcquisition();

    removeTemperatureMonitor();
    m_temperatureMonitor = createTemperatureMonitor(m_device, kTemperatureIntervalMs);
    m_temperatureMonitor->start();
    // The status shows a temperature from the start, not one interval later.
    m_temperatureMonitor->update();

    m_connected = true;
    emit isConnectedChanged(true);
    return true;
}

void RadarSCoordinator::disconnect()
{
    // The stop and the reconfiguration below may fail on a board that is
    // gone; their events must not start another disconnect.
    if (m_disconnecting)
        return;
    const QScopedValueRollback<bool> disconnecting(m_disconnecting, true);
    // A board that failed to communicate is only closed: switching its
    // application off would only add failures.
    const bool boardAnswers = !m_boardLost;

    removeTemperatureMonitor();
    stopAcquisition();
    m_dataProcessing->releaseProcessing();
    if (boardAnswers)
        m_configuration->disableApplication();
    m_configuration->resetConfiguration();
    if (ViewCustomization* view = viewCustomization())
        view->resetSignalCount();
    m_device->disconnectDevice();
    m_dataProcessing->setDataProvider(nullptr);
    m_dataProcessing->resetCharts();
    m_boardLost = false;
    const bool wasConnected = m_connected;
    m_connected = false;
    if (wasConnected)
        emit isConnectedChanged(false);
}

void RadarSCoordinator::startAcquisition()
{
    m_fifoOverflowCounter = 0;
    emit fifoOverflowCounterChanged();
    m_dataProcessing->startAcquisition();
    emit isAcquisitionActiveChanged(true);
}

void RadarSCoordinator::stopAcquisition()
{
    m_dataProcessing->stopAcquisition();
    if (m_device->isConnected() && !m_boardLost)
    {
        // A board being closed may fail to stop; that is no news for the user.
        const QSignalBlocker quiet(m_disconnecting ? m_device : nullptr);
        m_device->stopAcquisition();
    }
    // Also during a replay: the host must not show acquisition after a stop.
    emit isAcquisitionActiveChanged(false);
}

bool RadarSCoordinator::isAcquisitionActive() const
{
    return m_dataProcessing->isAcquisitionActive();
}

bool RadarSCoordinator::applyDefaultConfiguration()
{
    return applyWithAcquisitionPaused([this] { return m_configuration->applyDefaultConfiguration(); });
}

bool RadarSCoordinator::applyGuiConfiguration()
{
    return applyWithAcquisitionPaused([this] { return m_configuration->applyGuiConfiguration(); });
}

bool RadarSCoordinator::applyWithAcquisitionPaused(const std::function<bool()>& apply)
{
    // Pausing the acquisition ends the recording; a recording keeps the
    // configuration it was started with.
    if (m_dataProcessing->isRecordingActive())
        return false;
    // A replay keeps the settings of its recording; they need no board.
    if (m_playback && m_dataProcessing->dataProvider() == m_playback)
        return false;
    const bool active = isAcquisitionActive();
    if (active)
        stopAcquisition();

    const ScopedRestart restart(active, [this] { startAcquisition(); });

    return apply();
}

bool RadarSCoordinator::startPlayback(const QUrl& url)
{
    if (!m_playback)
        return false;
    // The board's frames and configuration must not be replaced under it.
    if (m_connected || m_dataProcessing->dataProvider() == m_device)
    {
        emit enqueueUserMessage(Constants::UserMessageType::Warning,
                                QStringLiteral("A recording cannot be replayed while a board is connected"),
                                QStringLiteral("Disconnect the board to replay %1.").arg(url.fileName()));
        return false;
    }
    // A replay still running is ended first: its reader and the acquisition
    // thread must not see the state that loading replaces. Stopped also when
    // it has ended, so that an end it has not yet announced comes now and
    // not in the middle of the new replay.
    m_playback->stop();
    if (m_dataProcessing->isAcquisitionActive())
        stopAcquisition();

    m_dataProcessing->setDataProvider(m_playback);
    if (!m_playback->load(url))
    {
        m_dataProcessing->resetCharts();
        m_dataProcessing->setDataProvider(nullptr);
        return false;
    }
    setSignalCountOf(m_configuration->deviceConfiguration());
    return true;
}

void RadarSCoordinator::onPlaybackActiveChanged(bool value)
{
    if (value)
    {
        startAcquisition();
        qDebug() << "Playback started";
        return;
    }
    stopAcquisition();
    m_configuration->deviceConfiguration()->setApplication(RadarConstants::None);
    m_configuration->resetConfiguration();
    m_dataProcessing->releaseProcessing();
    m_dataProcessing->setDataProvider(nullptr);
    m_dataProcessing->resetCharts();
    if (ViewCustomization* view = viewCustomization())
        view->resetSignalCount();
    qDebug() << "Playback stopped";
}

void RadarSCoordinator::onRadarEvent(RadarEventCode code, QString message, QString details)
{
    ++m_eventDepth;
    switch (code)
    {
    case RadarEventCode::Error:
        emit enqueueUserMessage(Constants::UserMessageType::Error, message, details);
        break;
    case RadarEventCode::Warning:
        emit enqueueUserMessage(Constants::UserMessageType::Warning, message, details);
        break;
    case RadarEventCode::FifoOverflow:
        if (m_device->isConnected())
        {
            ++m_fifoOverflowCounter;
            emit fifoOverflowCounterChanged();
        }
        break;
    case RadarEventCode::DeviceCommunicationError:
        // The loss is told before what closing the board ends (a recording
        // reports its own end), so that the user reads the cause first.
        emit enqueueUserMessage(Constants::UserMessageType::Error, message, details);
        if (m_connected && !m_disconnecting)
        {
            m_boardLost = true;
            disconnect();
            emit deviceUnplugged();
        }
        break;
    case RadarEventCode::AcquisitionError:
        // As for a loss: the cause first, then the end of the recording
        // that stopping reports.
        emit enqueueUserMessage(Constants::UserMessageType::Error, message, details);
        if (isAcquisitionActive())
            stopAcquisition();
        break;
    case RadarEventCode::TemperatureNotSupported:
        removeTemperatureMonitor();
        break;
    case RadarEventCode::BootloaderDetected:
        break;
    }
    --m_eventDepth;
}

void RadarSCoordinator::removeTemperatureMonitor()
{
    if (!m_temperatureMonitor)
        return;
    m_temperatureMonitor->stop();
    // The event being handled may come from this monitor's own poll.
    if (m_eventDepth > 0)
        m_temperatureMonitor.release()->deleteLater();
    else
        m_temperatureMonitor.reset();
}

std::unique_ptr<IRadarTemperatureMonitor>
RadarSCoordinator::createTemperatureMonitor(IRadarTemperatureProvider* provider, int intervalMs)
{
    auto monitor = std::make_unique<RadarTemperatureMonitor>(
        provider, m_configuration->deviceConfiguration()->deviceInfo());
    monitor->setInterval(intervalMs);
    return monitor;
}

void RadarSCoordinator::checkBoardAnswers()
{
    if (isConnected())
        m_device->answers();
}
