/*
 * Holds where a CSV log goes and under which name, and answers whether that place can be used. The
 * full path joins the folder with either the custom name or the generated timestamp name. The
 * checks work on the current values, so collectTimestamp has to run before them when the timestamp
 * name is in use.
 */
#include <Core/LoggingConfiguration.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}
} // namespace

LoggingConfiguration::LoggingConfiguration(QObject* parent) : QObject(parent), m_loggingPath(desktopFolder())
{
}

LoggingConfiguration::~LoggingConfiguration() = default;

void LoggingConfiguration::setLoggingPath(const QString& path)
{
    // The signal is emitted only on a real change, which also keeps two-way bindings from looping.
    if (m_loggingPath == path)
        return;
    m_loggingPath = path;
    emit loggingPathChanged();
}

void LoggingConfiguration::setLoggingFileName(const QString& name)
{
    if (m_loggingFileName == name)
        return;
    m_loggingFileName = name;
    emit loggingFileNameChanged();
}

void LoggingConfiguration::setLoggingFileNameTimestamp(const QString& name)
{
    if (m_loggingFileNameTimestamp == name)
        return;
    m_loggingFileNameTimestamp = name;
    emit loggingFileNameTimestampChanged();
}

void LoggingConfiguration::setNumberOfLogs(int count)
{
    if (m_numberOfLogs == count)
        return;
    m_numberOfLogs = count;
    emit numberOfLogsChanged();
}

void LoggingConfiguration::setIsCustomFileName(bool value)
{
    if (m_isCustomFileName == value)
        return;
    m_isCustomFileName = value;
    emit isCustomFileNameChanged();
}

QString LoggingConfiguration::fullFilePath() const
{
    const QString& name = m_isCustomFileName ? m_loggingFileName : m_loggingFileNameTimestamp;
    return QDir(m_loggingPath).filePath(name) + QStringLiteral(".csv");
}

void LoggingConfiguration::collectTimestamp()
{
    // The time is taken once and stored, so fullFilePath gives the same name until the next call.
    // The resolution is one second.
    setLoggingFileNameTimestamp(QStringLiteral("target_log_") +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool LoggingConfiguration::checkIfLoggingPathIsValid()
{
    if (m_loggingPath.isEmpty())
        setLoggingPath(desktopFolder());
    if (m_loggingPath.isEmpty())
        return false;
    if (QFileInfo(m_loggingPath).isDir())
        return true;
    // mkdir creates just the last folder of the path: it fails when the parent is missing or a
    // file has that name.
    return QDir().mkdir(m_loggingPath);
}

bool LoggingConfiguration::loggingPathExists() const
{
    // Falls back to the desktop for the test alone; the stored path does not change and no signal
    // is emitted.
    const QString folder = m_loggingPath.isEmpty() ? desktopFolder() : m_loggingPath;
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

bool LoggingConfiguration::isLoggingPathUsable()
{
    if (m_loggingPath.isEmpty())
        setLoggingPath(desktopFolder());
    if (m_loggingPath.isEmpty())
        return false;
    const QFileInfo info(m_loggingPath);
    // Accepts a missing folder if its parent exists, the case in which mkdir has only one level to
    // create. Nothing is created here and permissions are not tested.
    return info.isDir() || (!info.exists() && QFileInfo(info.absolutePath()).isDir());
}

bool LoggingConfiguration::checkIfFileExist() const
{
    // True means that the name is free: nothing exists at the full path yet.
    return !QFileInfo::exists(fullFilePath());
}

bool LoggingConfiguration::checkIfFileCanBeOverwritten() const
{
    const QFileInfo info(fullFilePath());
    if (!info.exists())
    {
        // With no file there yet, what counts is whether one can be created in the folder.
        const QFileInfo folder(info.absolutePath());
        return folder.isDir() && folder.isWritable();
    }
    if (info.isDir())
        return false;
    QFile file(info.absoluteFilePath());
    // Append keeps the existing contents during this trial open; WriteOnly alone would truncate
    // the file.
    const bool writable = file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.close();
    return writable;
}

QString LoggingConfiguration::fileNameError(const QString& name) const
{
    if (name.isEmpty())
        return QStringLiteral("File name prefix cannot be empty");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("File name prefix cannot contain path separators (/ or \\)");
    return {};
}
