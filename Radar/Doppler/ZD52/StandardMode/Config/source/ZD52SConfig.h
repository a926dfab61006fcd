#pragma once
// Configuration manager of the Doppler mode. Keeps three configurations:
// the GUI copy the user edits, the device copy last applied to the board
// and a backup for failed loads; applies the GUI copy through the board's
// controller, asks the board for limits when sample count or pulse time
// change, and loads and saves configuration files. GUI thread only.

#include <Radar/Common/Config/RadarConfigurationBase.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarEventCode.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SDeviceConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SUserSettings.h>

#include <QByteArray>
#include <QObject>
#include <QString>

class IZD52SController;
class RangeSpectrumUserSettings;
class TimeDomainUserSettings;

class ZD52SConfig : public QObject, public RadarConfigurationBase
{
    Q_OBJECT

public:
    // controller is not owned and must outlive this object.
    ZD52SConfig(IZD52SController* controller, RangeSpectrumUserSettings* rangeSpectrum,
                TimeDomainUserSettings* timeDomain, QObject* parent = nullptr);

    ZD52SDeviceConfig* deviceConfiguration() { return &m_device; }
    ZD52SDeviceConfig* guiConfiguration() { return &m_gui; }
    // Filled from the board on connect; saved with configuration files.
    DeviceInfo* deviceInfo() { return &m_deviceInfo; }
    ZD52SUserSettings* userSettings() { return &m_userSettings; }

    // The board's defaults and their limits become the GUI copy, which is applied.
    bool applyDefaultConfiguration();
    // Sends the GUI copy; on success it becomes the device copy.
    bool applyGuiConfiguration();
    // The range-spectrum settings changed while acquiring.
    void applyRangeSpectrumConfigurationRuntime();
    // Device, GUI and backup copies back to their defaults.
    void reset();
    // Unapplied edits are dropped: the GUI copy becomes the device copy.
    void revert();

    // Reads the pulse and frame settings of a "ZD5200" or "ZD5200_Extended"
    // file into the GUI copy, not yet applied. A refused file raises
    // "Cannot load configuration", restores the GUI copy from the device copy
    // and applies it again.
    bool loadFromFile(const QString& path);
    // Writes the device copy, the file type and the device information.
    bool saveToFile(const QString& path);
    // What saveToFile would write now, and its write.
    QByteArray document();
    bool saveDocument(const QByteArray& document, const QString& path);

public slots:
    void onLimitsRecalcNeeded();

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);
    void deviceConfigUpdated(ZD52SDeviceConfig* config);
    void deviceConfigurationRuntimeUpdated();

private:
    IZD52SController* m_controller;
    DeviceInfo m_deviceInfo;
    ZD52SUserSettings m_userSettings;
    ZD52SDeviceConfig m_backup;
    ZD52SDeviceConfig m_gui;
    ZD52SDeviceConfig m_device;
    // Set while the board's defaults are read into the GUI copy, whose limits
    // are fetched once afterwards.
    bool m_limitsRecalcSuspended = false;
};
