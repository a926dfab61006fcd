/*
 * Forwards QML's requests to the configuration, the coordinator and the data processing, and
 * passes their signals on as its own. Its own state is small: a flag telling whether there are
 * edits to revert or apply, found by comparing the edited and the device configuration, and the
 * document kept for a save dialog. Applying settings goes through the coordinator, whose result
 * decides whether a loaded file is kept.
 */
#include <Radar/Doppler/ZD52/StandardMode/ZD52SView.h>

#include <Radar/Common/RadarConfigFolder.h>

#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SCoordinator.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDataProcessing.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDevice.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace
{
QString localPath(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl);
    return url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
}
} // namespace

ZD52SView::ZD52SView(ZD52SConfig* config, ZD52SDataProcessing* dataProcessing, ZD52SDevice* device,
                     ZD52SCoordinator* coordinator, QObject* parent)
    : QObject(parent), m_config(config), m_device(device), m_dataProcessing(dataProcessing),
      m_coordinator(coordinator)
{
    ZD52SDeviceConfig* gui = config->guiConfiguration();
    connect(gui->frameParams(), &ZD52SFrameParams::guiParamChanged, this,
            &ZD52SView::changeRevertApplyAvailability);
    connect(gui->pulseConfigParams(), &ZD52SPulseConfigParams::guiParamChanged, this,
            &ZD52SView::changeRevertApplyAvailability);
    // Slots run in the order they were connected, so the flag is up to date before
    // radarConfigurationUpdated reaches QML.
    connect(config, &ZD52SConfig::deviceConfigUpdated, this, &ZD52SView::changeRevertApplyAvailability);
    connect(config, &ZD52SConfig::deviceConfigUpdated, this, &ZD52SView::radarConfigurationUpdated);
    // The coordinator's signal, not the device's: it comes after the
    // coordinator's flag, which isConnected reads, has changed.
    connect(coordinator, &ZD52SCoordinator::isConnectedChanged, this, &ZD52SView::isConnectedChanged);
    connect(coordinator, &ZD52SCoordinator::enqueueUserMessage, this, &ZD52SView::enqueueUserMessage);
    connect(dataProcessing, &ZD52SDataProcessing::chartsDataUpdated, this, &ZD52SView::chartsDataUpdated);
    connect(dataProcessing, &ZD52SDataProcessing::frameNumberChanged, this, &ZD52SView::frameNumberChanged);
}

bool ZD52SView::isConnected() const
{
    return m_coordinator->isConnected();
}

ZD52SUserSettings* ZD52SView::userSettings() const
{
    return m_config->userSettings();
}

ZD52SDeviceConfig* ZD52SView::guiConfiguration() const
{
    return m_config->guiConfiguration();
}

ZD52SDeviceConfig* ZD52SView::deviceConfiguration() const
{
    return m_config->deviceConfiguration();
}

void ZD52SView::setRevertApplyAvailable(bool value)
{
    if (m_revertApplyAvailable == value)
        return;
    m_revertApplyAvailable = value;
    emit revertApplyAvailableChanged();
}

void ZD52SView::changeRevertApplyAvailability()
{
    // Compares the two configurations instead of noting that an edit happened, so a value set back
    // to the device's clears the flag again.
    setRevertApplyAvailable(*m_config->deviceConfiguration() != *m_config->guiConfiguration());
}

int ZD52SView::frameNumber() const
{
    return m_dataProcessing->frameNumber();
}

DeviceInfo* ZD52SView::deviceInfo() const
{
    return m_config->deviceInfo();
}

void ZD52SView::applyDefaultConfiguration()
{
    m_coordinator->applyDefaultConfiguration();
}

bool ZD52SView::applyGuiConfiguration()
{
    return m_coordinator->applyGuiConfiguration();
}

bool ZD52SView::applyConfiguration(QString filePath)
{
    // A file is loaded whole or not at all: the panels show the edits of
    // before when the file or the board refuses it.
    ZD52SDeviceConfig* edited = m_config->guiConfiguration();
    ZD52SDeviceConfig before;
    before.assign(*edited);
    // The && keeps a file that fails to load from being applied; if either step fails, the copy
    // taken above is written back.
    if (m_config->loadFromFile(localPath(filePath)) && m_coordinator->applyGuiConfiguration())
        return true;
    edited->assign(before);
    return false;
}

bool ZD52SView::saveConfiguration(QString filePath)
{
    return m_config->saveToFile(localPath(filePath));
}

void ZD52SView::keepConfigurationForSave()
{
    m_keptConfiguration = m_config->document();
}

bool ZD52SView::saveKeptConfiguration(QString filePath)
{
    // An empty document means nothing was kept, and the current configuration is saved instead.
    // The kept one is not cleared after saving, so a later call without a new
    // keepConfigurationForSave writes the same document again.
    if (m_keptConfiguration.isEmpty())
        return saveConfiguration(filePath);
    return m_config->saveDocument(m_keptConfiguration, localPath(filePath));
}

void ZD52SView::revertConfiguration()
{
    m_config->revert();
}

void ZD52SView::applyRangeSpectrumConfigurationRuntime()
{
    m_config->applyRangeSpectrumConfigurationRuntime();
}

QString ZD52SView::suggestGeneralConfigFileName()
{
    // The name comes from the board; only a plain file name is proposed.
    QString deviceName = m_config->guiConfiguration()->deviceInfo()->deviceName();
    // Each character other than a letter, digit, dot, underscore or hyphen turns into an
    // underscore, so the name cannot bring in a path separator: "AB 1/2" becomes "AB_1_2".
    deviceName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QStringLiteral("%1_Settings_%2.json")
        .arg(deviceName, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

ISeriesChartData* ZD52SView::getChartData(Constants::Chart chartType)
{
    // The enum's values must match the chart numbers of ZD52SDataProcessing, 0 for the time domain
    // and 1 for the frequency domain; other values give null.
    return m_dataProcessing->chartData(static_cast<int>(chartType));
}

QUrl ZD52SView::configDialogFolder(const QString& stored) const
{
    return RadarConfigFolder::dialogFolder(stored);
}

QString ZD52SView::configFolderOf(const QUrl& file) const
{
    return RadarConfigFolder::folderOf(file);
}
