#include "RadarFirmwareSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QVector>
#include <algorithm>

namespace
{
const QString kImageFilter = QStringLiteral("RadarBaseboardHBX9*.bin");
const QString kVersionMarker = QStringLiteral("_v");
const QString kExtension = QStringLiteral(".bin");

QString versionOf(QString fileName)
{
    const int marker = fileName.indexOf(kVersionMarker);
    if (marker >= 0)
        fileName.remove(0, marker + kVersionMarker.size());
    else
        fileName.remove(0, 1);
    fileName.remove(kExtension);
    return fileName;
}

QVector<qulonglong> numbersOf(const QString& version)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QVector<qulonglong> numbers;
    auto it = digits.globalMatch(version);
    while (it.hasNext())
        numbers.append(it.next().captured().toULongLong());
    return numbers;
}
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
    const QVector<qulonglong> left = numbersOf(a);
    const QVector<qulonglong> right = numbersOf(b);
    const int common = std::min(left.size(), right.size());
    for (int i = 0; i < common; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return QString::compare(a, b);
}

QString RadarFirmwareSource::latestVersion() const
{
    const QStringList names =
        QDir(m_folder).entryList({kImageFilter}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    QString latest;
    for (const QString& name : names)
    {
        const QString version = versionOf(name);
        if (latest.isEmpty() || compareVersions(latest, version) < 0)
            latest = version;
    }
    return latest;
}

QString RadarFirmwareSource::checkIfNewFirmwareIsAvailable(const QString& currentVersion) const
{
    if (currentVersion.isEmpty())
        return {};
    const QString latest = latestVersion();
    if (!latest.isEmpty() && compareVersions(currentVersion, latest) < 0)
        return latest;
    return {};
}
