#pragma once
// The standard mode's configuration manager: the applied device
// configuration, the configuration the user edits, the mode's user settings,
// and the configuration files.

#include <Radar/Common/RadarConstants.h>
#include <Radar/Common/RadarEventCode.h>

#include <QByteArray>
#include <QObject>
#include <QString>

class RadarDeviceConfiguration;
class RadarUserSettings;

class IRadarConfiguration : public QObject
{
    Q_OBJECT

public:
    ~IRadarConfiguration() override = default;

    virtual RadarUserSettings* userSettings() = 0;
    // The configuration the user edits.
    virtual RadarDeviceConfiguration* guiConfiguration() = 0;
    // The configuration applied to the board.
    virtual RadarDeviceConfiguration* deviceConfiguration() = 0;
    // The embedded defaults of the applied application, applied to the board.
    virtual bool applyDefaultConfiguration() = 0;
    // The edited configuration to the board; on success it becomes the
    // applied one.
    virtual bool applyGuiConfiguration() = 0;
    // Loads a configuration file (or an embedded default) into the edited
    // configuration; the caller applies it.
    virtual bool applyConfiguration(const QString& path, bool isDefault) = 0;
    // Empty on success, else the loader's error text.
    virtual QString loadExtendedConfiguration(const QString& path) = 0;
    virtual QString loadPlaybackConfiguration(const QString& path) = 0;
    virtual bool saveConfiguration(const QString& path) = 0;
    // What saveConfiguration would write now; false (with the event) when
    // nothing can be saved.
    virtual bool configurationDocument(QByteArray& document) = 0;
    // Writes a document of configurationDocument to path.
    virtual bool saveDocument(const QByteArray& document, const QString& path) = 0;
    // The file saved beside every recording.
    virtual bool saveExtendedConfiguration(const QString& path) = 0;
    virtual void revertConfiguration() = 0;
    virtual void applyRangeSpectrumConfigurationRuntime() = 0;
    virtual bool applyRangeDopplerMapConfigurationRuntime() = 0;
    virtual bool checkApplicationRequirements() = 0;
    virtual bool loadApplicationConfiguration(RadarConstants::Application application) = 0;
    virtual void resetConfiguration() = 0;
    virtual bool disableApplication() = 0;

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);
    void deviceConfigurationUpdated(RadarDeviceConfiguration* configuration);
    void deviceConfigurationRuntimeUpdated(RadarDeviceConfiguration* configuration);
};
