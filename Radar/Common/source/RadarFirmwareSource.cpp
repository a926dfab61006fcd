/*
 * Finds the newest acceptable firmware image in a folder and offers its version when it is newer
 * than the board's. The check lists the folder afresh on each call, so images added or removed at
 * run time count. One filter serves the listing, the image check and the pattern given to callers.
 */
#include <Radar/Common/RadarFirmwareSource.h>

#include <Radar/Common/FirmwareImageCheck.h>
#include <Radar/Common/FirmwareVersion.h>

#include <QCoreApplication>
#include <QDir>

namespace
{
const QString kImageFilter = QStringLiteral("RadarBaseboardHBX9*.bin");
} // namespace

RadarFirmwareSource::RadarFirmwareSource(QString folder) : m_folder(std::move(folder)) {}

QString RadarFirmwareSource::defaultFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/firmware/radar/");
}

QUrl RadarFirmwareSource::firmwareDir() const
{
    // A local-file URL: on Linux the path already starts with a slash.
    return QUrl::fromLocalFile(m_folder);
}

QString RadarFirmwareSource::filenamePattern() const
{
    return kImageFilter;
}

int RadarFirmwareSource::compareVersions(const QString& a, const QString& b)
{
    return FirmwareVersion::compare(a, b);
}

QString RadarFirmwareSource::latestVersion() const
{
    const QStringList names =
        QDir(m_folder).entryList({kImageFilter}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Stays empty when the folder is missing or holds no accepted image, which the caller takes as
    // no update.
    QString latest;
    for (const QString& name : names)
    {
        // Only an image that the flasher takes is offered.
        if (!FirmwareImageCheck::read(QDir(m_folder).filePath(name), kImageFilter).isEmpty())
            continue;
        const QString version = FirmwareVersion::ofImageName(name);
        // The listing is unsorted, so each version is compared with the best so far: after 1.9.0,
        // 1.10.0 replaces it although it sorts lower as text.
        if (latest.isEmpty() || compareVersions(latest, version) < 0)
            latest = version;
    }
    return latest;
}

QString RadarFirmwareSource::checkIfNewFirmwareIsAvailable(const QString& currentVersion) const
{
    // An empty text has no numbers and would order before every numbered version, so an unknown
    // board version would make any such image look newer.
    if (currentVersion.isEmpty())
        return {};
    const QString latest = latestVersion();
    if (!latest.isEmpty() && compareVersions(currentVersion, latest) < 0)
        return latest;
    return {};
}
