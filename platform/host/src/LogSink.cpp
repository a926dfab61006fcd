/*
 * Routes Qt's messages to a daily log file, to stderr and to a list in memory. open installs the
 * static handler, which passes each message to write on the single instance; close puts the
 * previous handler back. One mutex guards the file, the list and the installed state, because
 * messages can come from any thread.
 */
#include "LogSink.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QMutexLocker>

#include <cstdio>

namespace
{

const char* levelName(QtMsgType type)
{
    switch (type)
    {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

} // namespace

LogSink& LogSink::instance()
{
    static LogSink sink;
    return sink;
}

void LogSink::open(const QString& folder, const QString& stem)
{
    QMutexLocker lock(&m_mutex);
    if (m_file.isOpen())
        m_file.close();
    QDir().mkpath(folder);
    // The date is taken here only, so a run past midnight stays in the same file. Runs on the same
    // day append to it.
    m_file.setFileName(QDir(folder).filePath(
        QStringLiteral("%1_%2.log").arg(stem, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    // Printed directly: a Qt warning could enter write, which waits for the mutex held here.
    // Without a file, records still reach memory and stderr.
    if (!m_file.open(QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "Cannot open the log file %s\n", qPrintable(m_file.fileName()));
    // On a second open the current handler is already ours; saving it as the previous one would
    // make close restore it.
    if (!m_installed)
    {
        m_previous = qInstallMessageHandler(&LogSink::handler);
        m_installed = true;
    }
}

void LogSink::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_installed)
    {
        qInstallMessageHandler(m_previous);
        m_installed = false;
    }
    // The lines in memory remain until clearLines.
    m_file.close();
}

QString LogSink::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.fileName();
}

QStringList LogSink::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void LogSink::clearLines()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

QString LogSink::format(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // One arg call with all the values replaces the markers in a single pass, so a "%1" inside the
    // message stays as it is. File and function may be null, which gives empty text.
    return QStringLiteral("%1 [%2] %3 (%4:%5, %6)")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             QString::fromLatin1(levelName(type)), message,
             QString::fromUtf8(context.file ? context.file : ""), QString::number(context.line),
             QString::fromUtf8(context.function ? context.function : ""));
}

void LogSink::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    instance().write(type, context, message);
}

void LogSink::write(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString line = format(type, context, message);
    {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
        if (m_file.isOpen())
        {
            m_file.write(line.toUtf8());
            m_file.write("\n");
            // Flushed after each record, so that a crash does not lose the last ones.
            m_file.flush();
        }
    }
    std::fprintf(stderr, "%s\n", qPrintable(line));
    // A fatal message ends the process only after it was recorded and printed.
    if (type == QtFatalMsg)
        std::abort();
}
