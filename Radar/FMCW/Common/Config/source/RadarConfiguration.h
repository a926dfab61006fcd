#pragma once
// The standard mode's configuration manager. Loads configuration files and
// the embedded defaults into the edited (GUI) configuration, applies it to
// the board through the device, enforces what the presence-sensing and
// segmentation applications require, and writes the device configuration
// file and the extended file that goes with every recording. GUI thread only.

#include <Radar/Common/Config/RadarConfigurationBase.h>
#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>

#include <QMap>
#include <QString>
#include <QStringList>

class IRadarConfigurator;
class JSONConfigurationObject;
class IRecalcConfigurationHandler;
class RadarConfigurationUtils;
class RangeSpectrumUserSettings;
class TimeDomainUserSettings;

class RadarConfiguration : public IRadarConfiguration, public RadarConfigurationBase
{
    Q_OBJECT
    Q_INTERFACES(RadarConfigurationBase)

public:
    // Embedded defaults.
    static const QString kDefaultZR4330;
    static const QString kDefaultZR4310;
    static const QString kDefaultZR4311P;
    static const QString kDefaultPresenceSensingZR4310;
    static const QString kDefaultPresenceSensingZR4311P;
    static const QString kDefaultSegmentationZR4310;

    // None of the pointers is owned; all must outlive this object.
    RadarConfiguration(IRadarConfigurator* configurator, IRecalcConfigurationHandler* recalcHandler,
                       RadarConfigurationUtils* utils, RangeSpectrumUserSettings* rangeSpectrum,
                       TimeDomainUserSettings* timeDomain);
    ~RadarConfiguration() override;

    RadarUserSettings* userSettings() override { return &m_userSettings; }
    RadarDeviceConfiguration* guiConfiguration() override { return &m_guiConfiguration; }
    RadarDeviceConfiguration* deviceConfiguration() override { return &m_deviceConfiguration; }
    bool applyDefaultConfiguration() override;
    bool applyGuiConfiguration() override;
    bool applyConfiguration(const QString& path, bool isDefault) override;
    QString loadExtendedConfiguration(const QString& path) override;
    QString loadPlaybackConfiguration(const QString& path) override;
    bool saveConfiguration(const QString& path) override;
    bool configurationDocument(QByteArray& document) override;
    // A failure is raised as "Cannot save configuration".
    bool saveDocument(const QByteArray& document, const QString& path) override;
    bool saveExtendedConfiguration(const QString& path) override;
    void revertConfiguration() override;
    void applyRangeSpectrumConfigurationRuntime() override;
    bool applyRangeDopplerMapConfigurationRuntime() override;
    bool checkApplicationRequirements() override;
    bool loadApplicationConfiguration(RadarConstants::Application application) override;
    void resetConfiguration() override;
    bool disableApplication() override;

    // Configuration file types of a chip: "ZR4310" and "ZR4310_Extended",
    // ...; empty for an unknown chip.
    static QString jsonType(RadarConstants::RadarType type);
    static QString extendedJsonType(RadarConstants::RadarType type);
    // The SDK's device type of the chip an extended file's type names.
    static uint32_t deviceTypeOfExtendedJsonType(const QString& type);
    // Every type name with its format version "1.0".
    static const QMap<QString, QString>& versions();
    // The embedded default of an application on a chip.
    static QString defaultFile(RadarConstants::Application application, RadarConstants::RadarType type);

private:
    // Whether the edited metrics equal those of an embedded default; a
    // Warning event names the application when they do not.
    bool areMetricsOptimal(const QString& file, const QString& applicationName);
    // Both FFT settings follow the edited configuration's samples and chirps.
    void adaptFftSettings();
    void raise(RadarEventCode code, const QString& message, const QString& details = QString());

    IRadarConfigurator* m_configurator;
    RadarConfigurationUtils* m_utils;
    RadarUserSettings m_userSettings;
    RadarDeviceConfiguration m_guiConfiguration;
    RadarDeviceConfiguration m_deviceConfiguration;
};
