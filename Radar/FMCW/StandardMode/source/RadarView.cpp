/*
 * Passes calls and signals between QML and the objects that do the work. The constructor wires
 * their change signals to the view's own, and bindings then call getters that ask the owner each
 * time. The view itself stores only the revert/apply flag and the settings document kept for a
 * save dialog. The flag is recomputed whenever an edit or a device update is signalled. The
 * default, the edited and a file's configuration are applied only while no recording runs.
 */
#include <Radar/FMCW/StandardMode/RadarView.h>

#include <Radar/Common/IRadarDataProcessing.h>
#include <Radar/Common/IRadarFirmwareSource.h>
#include <Radar/Common/IRadarSCoordinator.h>
#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/Common/IRadarPlayback.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Core/IPlayback.h>
#include <ISeriesChartData.h>

#include <QDateTime>
#include <QFileInfo>
#include <QQmlEngine>
#include <QThread>

RadarView::RadarView(IRadarConfiguration* configuration, RadarDevice* device, IPlayback* playback,
                     IRadarDataProcessing* dataProcessing, IRadarSCoordinator* coordinator,
                     IRadarFirmwareSource* firmwareSource)
    : m_configuration(configuration), m_device(device), m_playback(playback),
      m_dataProcessing(dataProcessing), m_coordinator(coordinator), m_firmwareSource(firmwareSource)
{
    // Queued signals and QML look a type up by its name as text, so each string has to match the
    // spelling used in the signal and property declarations.
    qRegisterMetaType<Constants::UserMessageType>("Constants::UserMessageType");
    qRegisterMetaType<RadarUserSettings*>("RadarUserSettings*");
    qRegisterMetaType<RadarDeviceConfiguration*>("RadarDeviceConfiguration*");
    // The antenna sets' get and set take a size_t; QML resolves parameter
    // types by name.
    qRegisterMetaType<size_t>("size_t");

    // The connections are made once, to this object and its sub-objects. Later changes therefore
    // have to be written into it; a replacement object would no longer reach the view.
    RadarDeviceConfiguration* gui = m_configuration->guiConfiguration();
    connect(gui, &RadarDeviceConfiguration::applicationChanged, this,
            &RadarView::changeRevertApplyAvailability);
    connect(gui->metrics(), &Metrics::guiParamChanged, this, &RadarView::changeRevertApplyAvailability);
    connect(gui->presencesensing(), &PresenceSensingConfig::guiParamChanged, this,
            &RadarView::changeRevertApplyAvailability);
    connect(gui->segmentation(), &SegmentationConfiguration::guiParamChanged, this,
            &RadarView::changeRevertApplyAvailability);
    // Slots run in the order of their connection: the flag is already recomputed when
    // radarConfigurationUpdated, connected next, reaches its listeners.
    connect(m_configuration, &IRadarConfiguration::deviceConfigurationUpdated, this,
            &RadarView::changeRevertApplyAvailability);
    connect(m_configuration, &IRadarConfiguration::deviceConfigurationUpdated, this,
            &RadarView::radarConfigurationUpdated);
    connect(m_dataProcessing, &IRadarDataProcessing::chartsDataUpdated, this, &RadarView::chartsDataUpdated);
    connect(m_dataProcessing, &IRadarDataProcessing::isRecordingActiveChanged, this,
            &RadarView::isRecordingActiveChanged);
    connect(m_dataProcessing, &IRadarDataProcessing::isParsingActiveChanged, this,
            &RadarView::isParsingActiveChanged);
    // The acquisition thread counts every frame; the window shows the count
    // at each chart refresh and at each reset, so that no frame posts an
    // event (an allocation) to the GUI thread. On the acquisition thread the
    // call touches nothing of the view.
    QThread* const viewThread = thread();
    // The direct connection runs the lambda in the emitting thread, which is what makes the thread
    // comparison meaningful. An automatic connection would queue one event per frame and then pass
    // the check every time, as it would run in the view's thread.
    connect(
        m_dataProcessing, &IRadarDataProcessing::frameNumberChanged, this,
        [this, viewThread](int frameNumber)
        {
            if (QThread::currentThread() == viewThread)
                emit frameNumberChanged(frameNumber);
        },
        Qt::DirectConnection);
    // The count is read on delivery, so frames 101 to 107 counted between two refreshes show as
    // one step to 107.
    connect(m_dataProcessing, &IRadarDataProcessing::chartsDataUpdated, this,
            [this] { emit frameNumberChanged(m_dataProcessing->frameNumber()); });
    connect(m_dataProcessing, &IRadarDataProcessing::convertingToTxt, this, &RadarView::convertingToTxt);
    if (m_playback)
    {
        connect(m_playback, &IPlayback::isActiveChanged, this, &RadarView::playbackActiveChanged);
        // isActive() combines board and replay, so its signal is raised from both, here and at the
        // coordinator's connection change. It can fire without a new value, for example when a
        // replay ends while a board is connected.
        connect(m_playback, &IPlayback::isActiveChanged, this, &RadarView::isActiveChanged);
        // A replay knows its length once it is active; a replay that
        // announces its length itself is followed as well.
        connect(m_playback, &IPlayback::isActiveChanged, this, &RadarView::totalFramesNumberChanged);
        // For a playback of another kind the cast gives null: these signals stay unconnected, and
        // isPlaybackOpening(), which makes the same cast, reports false.
        if (auto* radarPlayback = qobject_cast<IRadarPlayback*>(m_playback))
        {
            connect(radarPlayback, &IRadarPlayback::totalFramesNumberChanged, this,
                    &RadarView::totalFramesNumberChanged);
            connect(radarPlayback, &IRadarPlayback::isOpeningChanged, this,
                    &RadarView::playbackOpeningChanged);
            connect(radarPlayback, &IRadarPlayback::isOpeningChanged, this,
                    &RadarView::totalFramesNumberChanged);
        }
    }
    // The coordinator announces the change but isConnected() asks the device, so the device must
    // already be in its new state when this signal arrives.
    connect(m_coordinator, &IRadarSCoordinator::isConnectedChanged, this, &RadarView::isConnectedChanged);
    connect(m_coordinator, &IRadarSCoordinator::isConnectedChanged, this, &RadarView::isActiveChanged);
    connect(m_coordinator, &IRadarSCoordinator::fifoOverflowCounterChanged, this,
            &RadarView::fifoOverflowCounterChanged);
    connect(m_coordinator, &IRadarSCoordinator::enqueueUserMessage, this, &RadarView::enqueueUserMessage);
    // radarType() reads this same deviceInfo; the change of the name is what makes bindings read
    // the type again.
    connect(gui->deviceInfo(), &DeviceInfo::deviceNameChanged, this, &RadarView::radarTypeChanged);
}

bool RadarView::isActive() const
{
    return isConnected() || isPlaybackActive();
}

bool RadarView::isConnected() const
{
    return m_device->isConnected();
}

bool RadarView::isPlaybackActive() const
{
    return m_playback && m_playback->isActive();
}

bool RadarView::isPlaybackOpening() const
{
    // qobject_cast accepts null, so a view without a playback needs no test of its own here.
    auto* radarPlayback = qobject_cast<IRadarPlayback*>(m_playback);
    return radarPlayback && radarPlayback->isOpening();
}

RadarDeviceConfiguration* RadarView::guiConfiguration() const
{
    return m_configuration->guiConfiguration();
}

RadarDeviceConfiguration* RadarView::deviceConfiguration() const
{
    return m_configuration->deviceConfiguration();
}

RadarUserSettings* RadarView::userSettings() const
{
    return m_configuration->userSettings();
}

int RadarView::totalFramesNumber() const
{
    return m_playback ? m_playback->totalFramesNumber() : 0;
}

void RadarView::setRevertApplyAvailable(bool value)
{
    // Many parameter signals end here with an unchanged result, and only a real change may notify
    // QML. A value written from QML lasts until the next such signal recomputes it.
    if (m_revertApplyAvailable == value)
        return;
    m_revertApplyAvailable = value;
    emit revertApplyAvailableChanged();
}

int RadarView::frameNumber() const
{
    return m_dataProcessing->frameNumber();
}

bool RadarView::isRecordingActive() const
{
    return m_dataProcessing->isRecordingActive();
}

bool RadarView::isParsingActive() const
{
    return m_dataProcessing->isParsingActive();
}

RadarConstants::RadarType RadarView::radarType() const
{
    // This is the type held by the edited configuration; the device is not asked.
    return m_configuration->guiConfiguration()->deviceInfo()->radarType();
}

int RadarView::fifoOverflowCounter() const
{
    return m_coordinator->fifoOverflowCounter();
}

// A recording keeps the configuration it started with: every apply waits
// for its end, as the locked actions of the window say.
void RadarView::applyDefaultConfiguration()
{
    if (isRecordingActive())
        return;
    m_coordinator->applyDefaultConfiguration();
}

bool RadarView::applyGuiConfiguration()
{
    // During a recording the requirements are not checked at all. The caller gets the same false
    // for a recording, for unmet requirements and for a refusal by the coordinator.
    if (isRecordingActive() || !m_configuration->checkApplicationRequirements())
        return false;
    return m_coordinator->applyGuiConfiguration();
}

bool RadarView::applyConfiguration(const QString& filePath)
{
    if (isRecordingActive())
        return false;
    // A replay shows its recording with the settings it was made with, and
    // settings are checked against a board: none is connected.
    if (isPlaybackActive())
    {
        // Unlike the refusal during a recording, which is silent, this one tells the user why,
        // naming the file without its folder.
        emit enqueueUserMessage(
            Constants::UserMessageType::Warning, QStringLiteral("Settings cannot be loaded during a replay"),
            QStringLiteral("The replay shows the recording with the settings it was made with. "
                           "Stop the replay, connect a board, then load %1.")
                .arg(QFileInfo(filePath).fileName()));
        return false;
    }
    // A file is loaded whole or not at all: the panels show the edits of
    // before when the file, its application or the board refuses it.
    RadarDeviceConfiguration* edited = m_configuration->guiConfiguration();
    // A QObject cannot be copied, so the values are assigned to a local one that disappears on
    // return.
    RadarDeviceConfiguration before(nullptr);
    before.assign(*edited);
    // The order matters: the file fills the edited configuration first, and the coordinator then
    // applies that. If the file fails, the coordinator is not called; if the coordinator refuses,
    // the edited values have already changed and need restoring.
    if (m_configuration->applyConfiguration(filePath, false) && m_coordinator->applyGuiConfiguration())
        return true;
    // The old values go back into the same object, because QML and the constructor's connections
    // hold that pointer.
    edited->assign(before);
    return false;
}

bool RadarView::saveConfiguration(const QString& filePath)
{
    return m_configuration->saveConfiguration(filePath);
}

bool RadarView::keepConfigurationForSave()
{
    // Cleared first, so that a document from an earlier dialog cannot be saved in place of this
    // one.
    m_keptConfiguration.clear();
    return m_configuration->configurationDocument(m_keptConfiguration);
}

bool RadarView::saveKeptConfiguration(const QString& filePath)
{
    // With nothing kept, the current configuration is saved instead. A kept document is not
    // cleared by saving; it stays in use until the next keepConfigurationForSave().
    if (m_keptConfiguration.isEmpty())
        return saveConfiguration(filePath);
    return m_configuration->saveDocument(m_keptConfiguration, filePath);
}

void RadarView::revertConfiguration()
{
    m_configuration->revertConfiguration();
}

void RadarView::applyRangeSpectrumConfigurationRuntime()
{
    m_configuration->applyRangeSpectrumConfigurationRuntime();
}

bool RadarView::applyRangeDopplerMapConfigurationRuntime()
{
    return m_configuration->applyRangeDopplerMapConfigurationRuntime();
}

QString RadarView::suggestGeneralConfigFileName() const
{
    // Both values go into one arg() call, which replaces the markers in a single pass: a "%2"
    // inside a device name stays as it is. Two chained calls would put the time there.
    return QStringLiteral("%1_Settings_%2.json")
        .arg(m_configuration->guiConfiguration()->deviceInfo()->deviceName(),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void RadarView::setDataForPolarChart(Constants::Chart chartType, PolarChart* chart)
{
    m_dataProcessing->setDataForPolarChart(chartType, chart);
}

IRangeDopplerChartData* RadarView::getRangeDopplerChartData()
{
    return m_dataProcessing->getRangeDopplerChartData();
}

ISeriesChartData* RadarView::getChartData(Constants::Chart chartType)
{
    return m_dataProcessing->getChartData(chartType);
}

QObject* RadarView::chartDataObject(Constants::Chart chartType)
{
    // The cast crosses from the chart interface to QObject at run time. It gives null for missing
    // data and for chart data that is no QObject.
    QObject* object = dynamic_cast<QObject*>(m_dataProcessing->getChartData(chartType));
    // The pipeline owns its chart data; QML would otherwise take a parentless
    // object returned here as its own and collect it.
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

void RadarView::startRecording()
{
    m_dataProcessing->startRecording();
}

void RadarView::stopRecording()
{
    m_dataProcessing->stopRecording();
}

void RadarView::stopParsing()
{
    m_dataProcessing->stopParsing();
}

QString RadarView::checkIfNewFirmwareIsAvailable()
{
    // The plug-in may run without a firmware source in its registry.
    if (!m_firmwareSource)
        return QString();
    return m_firmwareSource->checkIfNewFirmwareIsAvailable(m_device->getFirmwareVersion());
}

QString RadarView::firmwareVersion()
{
    // Without a firmware source the version has nothing to be compared with, so the device is not
    // asked for it.
    return m_firmwareSource ? m_device->getFirmwareVersion() : QString();
}

void RadarView::changeRevertApplyAvailability()
{
    // Values are compared, not pointers: changing a parameter from 4 to 5 sets the flag, and
    // changing it back to 4 clears it.
    setRevertApplyAvailable(*m_configuration->deviceConfiguration() != *m_configuration->guiConfiguration());
}
