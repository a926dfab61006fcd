#pragma once
// The standard mode's facade for QML ("radarView"): the configurations,
// the pipeline's and the replay's state, and the user's requests, forwarded
// to the configuration manager, the pipeline and the coordinator, whose
// signals it relays.

#include <Radar/Common/RadarConstants.h>

#include <Core/Constants.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

class IPlayback;
class IRadarConfiguration;
class IRadarDataProcessing;
class IRadarFirmwareSource;
class IRadarSCoordinator;
class IRangeDopplerChartData;
class ISeriesChartData;
class PolarChart;
class RadarDevice;
class RadarDeviceConfiguration;
class RadarUserSettings;

class RadarView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(bool isPlaybackActive READ isPlaybackActive NOTIFY playbackActiveChanged)
    // A replay that still counts its recording's frames before it plays.
    Q_PROPERTY(bool isPlaybackOpening READ isPlaybackOpening NOTIFY playbackOpeningChanged)
    Q_PROPERTY(RadarDeviceConfiguration* guiConfiguration READ guiConfiguration CONSTANT)
    Q_PROPERTY(RadarDeviceConfiguration* deviceConfiguration READ deviceConfiguration CONSTANT)
    Q_PROPERTY(RadarUserSettings* userSettings READ userSettings CONSTANT)
    Q_PROPERTY(int totalFramesNumber READ totalFramesNumber NOTIFY totalFramesNumberChanged)
    Q_PROPERTY(bool revertApplyAvailable READ revertApplyAvailable WRITE setRevertApplyAvailable NOTIFY
                   revertApplyAvailableChanged)
    Q_PROPERTY(int frameNumber READ frameNumber NOTIFY frameNumberChanged)
    Q_PROPERTY(bool isRecordingActive READ isRecordingActive NOTIFY isRecordingActiveChanged)
    Q_PROPERTY(bool isParsingActive READ isParsingActive NOTIFY isParsingActiveChanged)
    Q_PROPERTY(RadarConstants::RadarType radarType READ radarType NOTIFY radarTypeChanged)
    Q_PROPERTY(int fifoOverflowCounter READ fifoOverflowCounter NOTIFY fifoOverflowCounterChanged)

public:
    // None of the pointers is owned; playback and firmwareSource may be null.
    RadarView(IRadarConfiguration* configuration, RadarDevice* device, IPlayback* playback,
              IRadarDataProcessing* dataProcessing, IRadarSCoordinator* coordinator,
              IRadarFirmwareSource* firmwareSource);

    bool isActive() const;
    bool isConnected() const;
    bool isPlaybackActive() const;
    bool isPlaybackOpening() const;
    RadarDeviceConfiguration* guiConfiguration() const;
    RadarDeviceConfiguration* deviceConfiguration() const;
    RadarUserSettings* userSettings() const;
    int totalFramesNumber() const;
    bool revertApplyAvailable() const { return m_revertApplyAvailable; }
    void setRevertApplyAvailable(bool value);
    int frameNumber() const;
    bool isRecordingActive() const;
    bool isParsingActive() const;
    RadarConstants::RadarType radarType() const;
    int fifoOverflowCounter() const;

    // Applied with a running acquisition paused around the write.
    Q_INVOKABLE void applyDefaultConfiguration();
    // False when the application's requirements are not met; nothing is
    // applied then.
    Q_INVOKABLE bool applyGuiConfiguration();
    // Loads the file into the edited configuration and applies it; a file
    // that cannot be loaded leaves the board and the acquisition alone.
    Q_INVOKABLE bool applyConfiguration(const QString& filePath);
    Q_INVOKABLE bool saveConfiguration(const QString& filePath);
    // The save dialog saves the settings it was opened for, also when the
    // replay or the board they came from ended while it was open.
    Q_INVOKABLE bool keepConfigurationForSave();
    Q_INVOKABLE bool saveKeptConfiguration(const QString& filePath);
    Q_INVOKABLE void revertConfiguration();
    Q_INVOKABLE void applyRangeSpectrumConfigurationRuntime();
    Q_INVOKABLE bool applyRangeDopplerMapConfigurationRuntime();
    // "<device name>_Settings_<yyyyMMdd-HHmmss>.json" from the local time.
    Q_INVOKABLE QString suggestGeneralConfigFileName() const;
    Q_INVOKABLE void setDataForPolarChart(Constants::Chart chartType, PolarChart* chart);
    Q_INVOKABLE IRangeDopplerChartData* getRangeDopplerChartData();
    Q_INVOKABLE ISeriesChartData* getChartData(Constants::Chart chartType);
    // The same chart data as a QObject, for QML to read its properties
    // (the presence chart's lastPoint); null when it is none.
    Q_INVOKABLE QObject* chartDataObject(Constants::Chart chartType);
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void stopParsing();
    // The newer firmware version offered for the board, empty when none.
    Q_INVOKABLE QString checkIfNewFirmwareIsAvailable();
    // The connected board's version as that check compares it, read from
    // the board; empty when unknown or when no firmware is offered at all.
    Q_INVOKABLE QString firmwareVersion();

signals:
    void isActiveChanged();
    void isConnectedChanged();
    void playbackActiveChanged(bool active);
    void playbackOpeningChanged();
    void revertApplyAvailableChanged();
    void radarConfigurationUpdated();
    void chartsDataUpdated();
    void totalFramesNumberChanged();
    void frameNumberChanged(int frameNumber);
    void isRecordingActiveChanged(bool value);
    void isParsingActiveChanged(bool value);
    void convertingToTxt(int progress);
    void radarTypeChanged();
    void fifoOverflowCounterChanged();
    void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);

public slots:
    // Apply and Cancel are offered while the edited configuration differs
    // from the applied one.
    void changeRevertApplyAvailability();

private:
    IRadarConfiguration* m_configuration;
    QByteArray m_keptConfiguration;
    RadarDevice* m_device;
    IPlayback* m_playback;
    IRadarDataProcessing* m_dataProcessing;
    IRadarSCoordinator* m_coordinator;
    IRadarFirmwareSource* m_firmwareSource;
    bool m_revertApplyAvailable = false;
};
