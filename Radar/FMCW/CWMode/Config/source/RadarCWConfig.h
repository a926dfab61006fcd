#pragma once
// The CW mode's configuration manager: the configuration QML edits (GUI),
// the one last applied to the board (device) and a backup (default). It
// applies through the CW configurator, saves and loads CW configuration
// files and keeps the sampling-rate limits in step with the ADC settings.

#include <Radar/Common/Config/RadarConfigurationBase.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarEventCode.h>
#include <Radar/FMCW/CWMode/Config/RadarCWUserSettings.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include <QByteArray>
#include <QObject>
#include <QString>

class IRadarCWConfigurator;
class RangeSpectrumUserSettings;

class RadarCWConfig : public QObject, public RadarConfigurationBase
{
    Q_OBJECT

public:
    // Neither pointer is owned.
    RadarCWConfig(IRadarCWConfigurator* configurator, RangeSpectrumUserSettings* rangeSpectrum);

    virtual RadarDeviceCWConfig* guiConfig();
    virtual RadarDeviceCWConfig* deviceConfig();
    // The SDK's defaults and limits into the GUI configuration.
    virtual bool loadDefaultConfig();
    // loadDefaultConfig, then applyGuiConfig when it succeeded.
    virtual bool applyDefaultConfig();
    // Writes the GUI configuration to the board, reads back what the board
    // took and makes that the device configuration. When that fails the board
    // is set back to the device configuration, or the device configuration
    // takes what the board holds, so that the two agree.
    virtual bool applyGuiConfig();
    // GUI configuration := device configuration.
    virtual void revertConfig();
    // Backup := device configuration.
    virtual void storeDefault();
    // GUI configuration := backup, then applyGuiConfig.
    virtual bool restoreDefault();
    // Writes the device configuration with the file type of the board.
    virtual bool saveConfig(const QString& filePath);
    // What saveConfig would write now; false (with the event) when nothing
    // can be saved.
    bool configDocument(QByteArray& document);
    bool saveDocument(const QByteArray& document, const QString& filePath);
    // Reads a file of the board's type into the GUI configuration; a refused
    // file re-applies the device configuration it found.
    virtual bool loadConfig(const QString& filePath);
    // All three configurations back to their defaults.
    virtual void reset();
    virtual void runtimeUpdate();
    // Settings that follow a configuration: the range-spectrum sample count.
    virtual void updateDerivedData(RadarDeviceCWConfig& config);

    // A board just opened holds none of the configurations here: until an
    // apply succeeds on it, a failed apply reads the board instead of
    // setting it back.
    void boardOpened() { m_deviceConfigOnBoard = false; }

    RadarCWUserSettings* userSettings() { return &m_userSettings; }
    DeviceInfo* deviceInfo() { return &m_deviceInfo; }

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);
    void deviceConfigUpdated(RadarDeviceCWConfig* config);
    void deviceConfigurationRuntimeUpdated();

public slots:
    // Sampling-rate limits of the GUI configuration from its ADC settings;
    // the sampling rate is pulled into them.
    void onGuiAdcParamsChanged();

private:
    // False when the board can neither be set back nor read.
    bool bringBoardAndDeviceConfigTogether();

    IRadarCWConfigurator* m_configurator;
    DeviceInfo m_deviceInfo;
    RadarCWUserSettings m_userSettings;
    RadarDeviceCWConfig m_defaultConfig;
    RadarDeviceCWConfig m_guiConfig;
    RadarDeviceCWConfig m_deviceConfig;
    // The board holds the device configuration (an apply succeeded on it).
    bool m_deviceConfigOnBoard = false;
};
