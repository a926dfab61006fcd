/*
 * Keeps the settings for clearing old logs and deletes files from the logs folder beside the
 * executable. The limit is stored as a label, which clearLogs looks up among the options to get a
 * duration in seconds. Changing the limit or the options deletes nothing by itself.
 */
#include <Core/Logging.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace
{
const QString& oneWeek()
{
    static const QString label = QStringLiteral("1 week");
    return label;
}
} // namespace

Logging::Logging(QObject* parent)
    : QObject(parent), m_clearOptions{{QStringLiteral("1 day"), 24 * 3600},
                                      {oneWeek(), 7 * 24 * 3600},
                                      {QStringLiteral("1 month"), 30 * 24 * 3600}},
      m_clearLimit(oneWeek())
{
}

Logging::~Logging() = default;

bool Logging::autoClearLogs() const
{
    return m_autoClearLogs;
}

void Logging::setAutoClearLogs(bool value)
{
    // Runs before the change check, so setting true again clears old logs once more without
    // emitting the signal.
    if (value)
        clearLogs(false);
    if (m_autoClearLogs == value)
        return;
    m_autoClearLogs = value;
    emit autoClearLogsChanged();
}

QStringList Logging::clearOptions() const
{
    QStringList labels;
    labels.reserve(m_clearOptions.size());
    for (const ClearOption& option : m_clearOptions)
        labels.append(option.first);
    return labels;
}

const QVector<Logging::ClearOption>& Logging::clearOptionList() const
{
    return m_clearOptions;
}

void Logging::setClearOptions(const QVector<ClearOption>& options)
{
    // The current limit is not matched against the new options. If its label is gone, clearLogs
    // reports an error and deletes no file by age.
    m_clearOptions = options;
}

QString Logging::clearLimit() const
{
    return m_clearLimit;
}

void Logging::setClearLimit(const QString& label)
{
    if (m_clearLimit == label)
        return;
    m_clearLimit = label;
    emit clearLimitChanged();
}

QString Logging::logsFolder()
{
    return QStringLiteral("%1/logs/").arg(QCoreApplication::applicationDirPath());
}

void Logging::clearLogs(bool clearAll)
{
    const QDir folder(logsFolder());
    // The pattern needs a dot in the name, so files without one stay even when everything is
    // cleared.
    const QFileInfoList entries = folder.entryInfoList({QStringLiteral("*.*")}, QDir::Files);
    if (clearAll)
    {
        for (const QFileInfo& entry : entries)
            QFile::remove(entry.absoluteFilePath());
        return;
    }

    int duration = 0;
    for (const ClearOption& option : m_clearOptions)
    {
        if (option.first == m_clearLimit)
        {
            duration = option.second;
            break;
        }
    }
    if (duration <= 0)
    {
        qCritical().noquote() << "Invalid time range for clearing the logs:" << m_clearLimit;
        return;
    }

    const QDateTime threshold = QDateTime::currentDateTime().addSecs(-static_cast<qint64>(duration));
    for (const QFileInfo& entry : entries)
    {
        // Some file systems record no creation time; the date is then invalid and the file is
        // kept.
        const QDateTime created = entry.birthTime();
        if (created.isValid() && created < threshold)
            QFile::remove(entry.absoluteFilePath());
    }
}

void Logging::loadDefaults()
{
    // Set before clearing, so that one week applies and not the previous limit.
    setClearLimit(oneWeek());
    clearLogs(false);
    if (!m_autoClearLogs)
    {
        // Set directly, since setAutoClearLogs(true) would clear the folder a second time.
        m_autoClearLogs = true;
        emit autoClearLogsChanged();
    }
}
