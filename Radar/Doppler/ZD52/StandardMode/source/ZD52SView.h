#pragma once
// The Doppler mode's facade for QML (context property "ZD52SView"): the
// configurations and settings to bind, the chart data, the configuration
// operations and the connection state. GUI thread only.

#include <Core/Constants.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class DeviceInfo;
class ISeriesChartData;
class ZD52SConfig;
class ZD52SCoordinator;
class ZD52SDataProcessing;
class ZD52SDevice;
class ZD52SDeviceConfig;
class ZD52SUserSettings;

class ZD52SView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(ZD52SUserSettings* userSettings READ userSettings CONSTANT)
    Q_PROPERTY(ZD52SDeviceConfig* guiConfiguration READ guiConfiguration CONSTANT)
    Q_PROPERTY(ZD52SDeviceConfig* deviceConfiguration READ deviceConfiguration CONSTANT)
    Q_PROPERTY(bool revertApplyAvailable READ revertApplyAvailable WRITE setRevertApplyAvailable NOTIFY
                   revertApplyAvailableChanged)
    Q_PROPERTY(int frameNumber READ frameNumber NOTIFY frameNumberChanged)
    Q_PROPERTY(bool isRecordingActive READ isRecordingActive NOTIFY isRecordingActiveChanged)
    Q_PROPERTY(bool isParsingActive READ isParsingActive NOTIFY isParsingActiveChanged)
    Q_PROPERTY(DeviceInfo* deviceInfo READ deviceInfo CONSTANT)

public:
    // None of the four is owned; they must outlive the view.
    ZD52SView(ZD52SConfig* config, ZD52SDataProcessing* dataProcessing, ZD52SDevice* device,
              ZD52SCoordinator* coordinator, QObject* parent = nullptr);

    bool isConnected() const;
    ZD52SUserSettings* userSettings() const;
    ZD52SDeviceConfig* guiConfiguration() const;
    ZD52SDeviceConfig* deviceConfiguration() const;
    bool revertApplyAvailable() const { return m_revertApplyAvailable; }
    void setRevertApplyAvailable(bool value);
    int frameNumber() const;
    // This mode neither records nor converts recordings.
    bool isRecordingActive() const { return false; }
    bool isParsingActive() const { return false; }
    DeviceInfo* deviceInfo() const;

    Q_INVOKABLE void applyDefaultConfiguration();
    Q_INVOKABLE bool applyGuiConfiguration();
    // filePath: a local path or a file URL, as the file dialogs give it.
    Q_INVOKABLE bool applyConfiguration(QString filePath);
    Q_INVOKABLE bool saveConfiguration(QString filePath);
    // The save dialog saves the settings it was opened for, also when the
    // board they came from was closed or another one opened meanwhile.
    Q_INVOKABLE void keepConfigurationForSave();
    Q_INVOKABLE bool saveKeptConfiguration(QString filePath);
    Q_INVOKABLE void revertConfiguration();
    Q_INVOKABLE void applyRangeSpectrumConfigurationRuntime();
    // "<device name>_Settings_<yyyyMMdd-HHmmss>.json".
    Q_INVOKABLE QString suggestGeneralConfigFileName();
    // The configuration dialogs' folder for the stored lastJsonConfigPath,
    // and the folder to store for a chosen file.
    Q_INVOKABLE QUrl configDialogFolder(const QString& stored) const;
    Q_INVOKABLE QString configFolderOf(const QUrl& file) const;
    Q_INVOKABLE ISeriesChartData* getChartData(Constants::Chart chartType);
    Q_INVOKABLE void startRecording() {}
    Q_INVOKABLE void stopRecording() {}
    Q_INVOKABLE void stopParsing() {}
    // No firmware is offered for this board.
    Q_INVOKABLE QString checkIfNewFirmwareIsAvailable() { return QString(); }

public slots:
    void changeRevertApplyAvailability();

signals:
    void isConnectedChanged();
    void revertApplyAvailableChanged();
    void radarConfigurationUpdated();
    void chartsDataUpdated();
    void totalFramesNumberChanged();
    void frameNumberChanged(int frameNumber);
    void isRecordingActiveChanged(bool value);
    void isParsingActiveChanged(bool value);
    void convertingToTxt(int progress);
    void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);

private:
    ZD52SConfig* m_config;
    QByteArray m_keptConfiguration;
    ZD52SDevice* m_device;
    ZD52SDataProcessing* m_dataProcessing;
    bool m_revertApplyAvailable = false;
    ZD52SCoordinator* m_coordinator;
};
