#pragma once
// The CW mode's facade for QML ("radarCWView"): exposes the configurations,
// the device info and the emission state, forwards the user's requests to
// the coordinator, the configuration manager and the data processing, and
// relays their signals.

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarConstants.h>
#include <Radar/FMCW/CWMode/Config/RadarCWUserSettings.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include <Core/Constants.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class IRadarCWCoordinator;
class IRadarFirmwareSource;
class ISeriesChartData;
class RadarCWConfig;
class RadarCWController;
class RadarCWDataProcessing;
class RadarDevice;

class RadarCWView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(RadarCWUserSettings* userSettings READ userSettings CONSTANT)
    Q_PROPERTY(RadarDeviceCWConfig* guiConfig READ guiConfig CONSTANT)
    Q_PROPERTY(RadarDeviceCWConfig* deviceConfig READ deviceConfig CONSTANT)
    Q_PROPERTY(DeviceInfo* deviceInfo READ deviceInfo CONSTANT)
    Q_PROPERTY(RadarConstants::RadarType radarType READ radarType NOTIFY radarTypeChanged)
    Q_PROPERTY(bool revertApplyAvailable READ revertApplyAvailable WRITE setRevertApplyAvailable NOTIFY
                   revertApplyAvailableChanged)
    Q_PROPERTY(bool isEmissionActive READ isEmissionActive NOTIFY isEmissionActiveChanged)
    Q_PROPERTY(bool isFrameAvailable READ isFrameAvailable NOTIFY isFrameAvailableChanged)

public:
    // None of the pointers is owned; no parent.
    RadarCWView(RadarDevice* device, RadarCWConfig* config, RadarCWController* controller,
                RadarCWDataProcessing* dataProcessing, IRadarCWCoordinator* coordinator,
                IRadarFirmwareSource* firmwareSource);

    bool isConnected() const;
    RadarCWUserSettings* userSettings() const;
    RadarDeviceCWConfig* guiConfig() const;
    RadarDeviceCWConfig* deviceConfig() const;
    DeviceInfo* deviceInfo() const;
    RadarConstants::RadarType radarType() const;
    bool revertApplyAvailable() const { return m_revertApplyAvailable; }
    void setRevertApplyAvailable(bool value);
    bool isEmissionActive() const;
    bool isFrameAvailable() const { return m_isFrameAvailable; }

    // Applied with the emission paused around the write.
    Q_INVOKABLE bool applyDefaultConfig();
    Q_INVOKABLE bool applyGuiConfig();
    Q_INVOKABLE void revertConfig();
    Q_INVOKABLE bool saveConfig(const QString& filePath);
    // The save dialog saves the settings it was opened for, also when the
    // board they came from was closed or another one opened meanwhile.
    Q_INVOKABLE bool keepConfigForSave();
    Q_INVOKABLE bool saveKeptConfig(const QString& filePath);
    // Reads the file into the GUI configuration and applies it directly; a
    // running emission keeps running.
    Q_INVOKABLE bool loadConfig(const QString& filePath);
    Q_INVOKABLE void startEmission();
    Q_INVOKABLE void stopEmission();
    Q_INVOKABLE void captureFrame();
    Q_INVOKABLE void logOneFrame();
    Q_INVOKABLE ISeriesChartData* getChartData(Constants::Chart chartType);
    // "<device name>_Settings_<yyyyMMdd-HHmmss>.json" from the local time.
    Q_INVOKABLE QString suggestGeneralConfigFileName() const;
    // The configuration dialogs' folder for the stored lastJsonConfigPath,
    // and the folder to store for a chosen file.
    Q_INVOKABLE QUrl configDialogFolder(const QString& stored) const;
    Q_INVOKABLE QString configFolderOf(const QUrl& file) const;
    Q_INVOKABLE void applyRangeSpectrumConfigurationRuntime();
    // The newer firmware version offered for the board, empty when none.
    Q_INVOKABLE QString checkIfNewFirmwareIsAvailable();
    // The connected board's version as that check compares it, read from
    // the board; empty when unknown or when no firmware is offered at all.
    Q_INVOKABLE QString firmwareVersion();

signals:
    void isConnectedChanged();
    void revertApplyAvailableChanged();
    void radarConfigurationUpdated();
    void isEmissionActiveChanged();
    void isFrameAvailableChanged();
    void chartsDataUpdated();
    void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);
    void radarTypeChanged();

public slots:
    // Apply and Cancel are offered while the GUI configuration differs from
    // the one on the board.
    void changeRevertApplyAvailability();
    void onChartsDataUpdated(bool value);

private:
    RadarDevice* m_device;
    RadarCWConfig* m_config;
    QByteArray m_keptConfig;
    RadarCWController* m_controller;
    RadarCWDataProcessing* m_dataProcessing;
    IRadarCWCoordinator* m_coordinator;
    IRadarFirmwareSource* m_firmwareSource;
    bool m_revertApplyAvailable = false;
    bool m_isFrameAvailable = false;
};
