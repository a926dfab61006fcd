/*
 * Passes the calls of QML on to the objects behind it and turns their signals into property
 * changes. Starting and stopping the emission and applying the panels' edits go through the
 * coordinator, whereas loading a file goes straight to the configuration manager and capturing
 * straight to the data processing. Two flags are kept here: one comes from comparing the GUI
 * configuration with the device configuration, the other from the value sent with
 * chartsDataUpdated. Both are announced only when they change.
 */
#include <Radar/FMCW/CWMode/RadarCWView.h>

#include <Radar/Common/RadarConfigFolder.h>

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/IRadarCWCoordinator.h>
#include <Radar/Common/IRadarFirmwareSource.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWDataProcessing.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <QDateTime>
#include <QDir>

RadarCWView::RadarCWView(RadarDevice* device, RadarCWConfig* config, RadarCWController* controller,
                         RadarCWDataProcessing* dataProcessing, IRadarCWCoordinator* coordinator,
                         IRadarFirmwareSource* firmwareSource)
    : m_device(device), m_config(config), m_controller(controller), m_dataProcessing(dataProcessing),
      m_coordinator(coordinator), m_firmwareSource(firmwareSource)
{
    // The panels call RadarAntennas::get and set, whose index is a size_t;
    // QML resolves method parameters by type name.
    qRegisterMetaType<size_t>("size_t");
    // Lets enqueueUserMessage carry this type through a queued connection, which looks argument
    // types up by name.
    qRegisterMetaType<Constants::UserMessageType>("Constants::UserMessageType");
    // RadarCWUserSettings only declares the class of its shared settings.
    qRegisterMetaType<RangeSpectrumUserSettings*>("RangeSpectrumUserSettings*");

    // The connections are made once, to the objects that exist now, so the GUI configuration must
    // later be changed in place and not replaced by another object.
    RadarDeviceCWConfig* gui = m_config->guiConfig();
    // Connected before radarConfigurationUpdated is relayed: slots run in the order of their
    // connection, so the flag is already up to date when QML hears of the new configuration.
    connect(m_config, &RadarCWConfig::deviceConfigUpdated, this, &RadarCWView::changeRevertApplyAvailability);
    connect(gui->params(), &RadarCWParams::guiParamChanged, this,
            &RadarCWView::changeRevertApplyAvailability);
    connect(gui->rxAntennas(), &RadarAntennas::guiParamChanged, this,
            &RadarCWView::changeRevertApplyAvailability);
    connect(gui->txAntennas(), &RadarAntennas::guiParamChanged, this,
            &RadarCWView::changeRevertApplyAvailability);
    connect(m_config, &RadarCWConfig::deviceConfigUpdated, this, &RadarCWView::radarConfigurationUpdated);
    connect(m_dataProcessing, &RadarCWDataProcessing::chartsDataUpdated, this,
            &RadarCWView::onChartsDataUpdated);
    connect(m_coordinator, &IRadarCWCoordinator::isConnectedChanged, this, &RadarCWView::isConnectedChanged);
    connect(m_coordinator, &IRadarCWCoordinator::enqueueUserMessage, this, &RadarCWView::enqueueUserMessage);
    // Where the file went, and a folder made for it, are told.
    connect(m_dataProcessing, &RadarCWDataProcessing::frameLogged, this,
            [this](const QString& file, const QString& createdFolder)
            {
                emit enqueueUserMessage(
                    Constants::UserMessageType::Info,
                    QStringLiteral("Data logged to %1").arg(QDir::toNativeSeparators(file)),
                    createdFolder.isEmpty() ? QString()
                                            : QStringLiteral("The folder %1 did not exist and was created.")
                                                  .arg(QDir::toNativeSeparators(createdFolder)));
            });
    // radarType() reads from the same DeviceInfo, so a changed name makes QML read the type again.
    connect(m_config->deviceInfo(), &DeviceInfo::deviceNameChanged, this, &RadarCWView::radarTypeChanged);
}

bool RadarCWView::isConnected() const
{
    return m_device->isConnected();
}

RadarCWUserSettings* RadarCWView::userSettings() const
{
    return m_config->userSettings();
}

RadarDeviceCWConfig* RadarCWView::guiConfig() const
{
    return m_config->guiConfig();
}

RadarDeviceCWConfig* RadarCWView::deviceConfig() const
{
    return m_config->deviceConfig();
}

DeviceInfo* RadarCWView::deviceInfo() const
{
    return m_config->deviceInfo();
}

RadarConstants::RadarType RadarCWView::radarType() const
{
    return m_config->deviceInfo()->radarType();
}

void RadarCWView::setRevertApplyAvailable(bool value)
{
    // Ends here for an equal value, so a binding that writes the property back does not set off
    // another round of signals.
    if (m_revertApplyAvailable == value)
        return;
    m_revertApplyAvailable = value;
    emit revertApplyAvailableChanged();
}

bool RadarCWView::isEmissionActive() const
{
    return m_coordinator->isEmissionActive();
}

bool RadarCWView::applyDefaultConfig()
{
    return m_coordinator->applyDefaultConfig();
}

bool RadarCWView::applyGuiConfig()
{
    return m_coordinator->applyGuiConfig();
}

void RadarCWView::revertConfig()
{
    m_config->revertConfig();
}

bool RadarCWView::saveConfig(const QString& filePath)
{
    return m_config->saveConfig(filePath);
}

bool RadarCWView::keepConfigForSave()
{
    // Emptied first, so the document of an earlier dialog cannot be saved in place of this one.
    m_keptConfig.clear();
    return m_config->configDocument(m_keptConfig);
}

bool RadarCWView::saveKeptConfig(const QString& filePath)
{
    // Falls back to the current settings when nothing was kept. A kept document is not cleared by
    // saving; it stays until the next keepConfigForSave.
    if (m_keptConfig.isEmpty())
        return saveConfig(filePath);
    return m_config->saveDocument(m_keptConfig, filePath);
}

bool RadarCWView::loadConfig(const QString& filePath)
{
    // A file is loaded whole or not at all: the panels show the edits of
    // before when the file or the board refuses it. A refused file has
    // already made the manager re-apply what the board had, so a second
    // apply is not issued then.
    RadarDeviceCWConfig* edited = m_config->guiConfig();
    // A copy of its own, filled before loadConfig writes into the object that edited points to.
    RadarDeviceCWConfig before(edited->deviceInfo());
    before.assign(*edited);
    // The apply runs only if the file was read; a failure of either step leads to the restore
    // below.
    if (m_config->loadConfig(filePath) && m_config->applyGuiConfig())
        return true;
    // Written back into the same object, because QML and the connections made in the constructor
    // hold on to it.
    edited->assign(before);
    return false;
}

void RadarCWView::startEmission()
{
    m_coordinator->startEmission();
}

void RadarCWView::stopEmission()
{
    m_coordinator->stopEmission();
}

void RadarCWView::captureFrame()
{
    // The result is not passed to QML; a new frame shows itself through chartsDataUpdated.
    m_dataProcessing->captureFrame();
}

void RadarCWView::logOneFrame()
{
    m_dataProcessing->logOneFrame();
}

ISeriesChartData* RadarCWView::getChartData(Constants::Chart chartType)
{
    return m_dataProcessing->getChartData(chartType);
}

QString RadarCWView::suggestGeneralConfigFileName() const
{
    // Both values go into one arg call, which replaces them in a single pass, so a device name
    // that contains %2 is not filled in a second time.
    return QStringLiteral("%1_Settings_%2.json")
        .arg(m_config->deviceInfo()->deviceName(),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void RadarCWView::applyRangeSpectrumConfigurationRuntime()
{
    m_config->runtimeUpdate();
}

QString RadarCWView::checkIfNewFirmwareIsAvailable()
{
    // The plug-in may run without a firmware source in its registry.
    if (!m_firmwareSource)
        return QString();
    return m_firmwareSource->checkIfNewFirmwareIsAvailable(m_device->getFirmwareVersion());
}

QString RadarCWView::firmwareVersion()
{
    // Without a firmware source the board is not asked for its version at all.
    return m_firmwareSource ? m_device->getFirmwareVersion() : QString();
}

void RadarCWView::changeRevertApplyAvailability()
{
    // Compares the values afresh on each change instead of noting that something was edited, so
    // typing the old value back withdraws the offer: a DAC changed from 31 to 20 and back to 31
    // ends with false.
    setRevertApplyAvailable(*m_config->deviceConfig() != *m_config->guiConfig());
}

void RadarCWView::onChartsDataUpdated(bool value)
{
    // Sent for each new set of data, also when a frame was available before, since a second
    // capture must redraw the charts too.
    if (value)
        emit chartsDataUpdated();
    // Two captures followed by a new configuration give two chart updates, but only two
    // availability changes: to true at the first capture and to false at the configuration.
    if (value == m_isFrameAvailable)
        return;
    m_isFrameAvailable = value;
    emit isFrameAvailableChanged();
}

QUrl RadarCWView::configDialogFolder(const QString& stored) const
{
    return RadarConfigFolder::dialogFolder(stored);
}

QString RadarCWView::configFolderOf(const QUrl& file) const
{
    return RadarConfigFolder::folderOf(file);
}
