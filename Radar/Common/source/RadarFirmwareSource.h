#pragma once
// The baseboard firmware images shipped in <application folder>/firmware/radar/.

#include <Radar/Common/IRadarFirmwareSource.h>

class RadarFirmwareSource : public IRadarFirmwareSource
{
public:
    // The images lie in folder; by default <application folder>/firmware/radar/.
    explicit RadarFirmwareSource(QString folder = defaultFolder());
    virtual ~RadarFirmwareSource() = default;

    QString checkIfNewFirmwareIsAvailable(const QString& currentVersion) const override;
    QUrl firmwareDir() const override;
    QString filenamePattern() const override;

    // The version text of the newest image in the folder; empty when none.
    QString latestVersion() const;

    // Folder of the images, with a trailing slash.
    const QString& folder() const { return m_folder; }
    static QString defaultFolder();
    // Orders version texts by their numeric components (1.10.0 after 1.9.0);
    // negative, zero or positive like a three-way comparison.
    static int compareVersions(const QString& a, const QString& b);

private:
    QString m_folder;
};
