#pragma once

#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// The process's Qt message handler: one line per record, with level, source
// file, line and function, into <folder>/<stem>_yyyyMMdd.log, also to stderr,
// and kept in memory for the test harness.
class LogSink
{
public:
    static LogSink& instance();

    // Starts writing into `folder` (created when missing) and installs the
    // handler. Calling it again moves the log to the new folder.
    void open(const QString& folder, const QString& stem);
    void close();

    QString filePath() const;
    QStringList lines() const;
    void clearLines();

    static QString format(QtMsgType type, const QMessageLogContext& context, const QString& message);

private:
    LogSink() = default;
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void write(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QFile m_file;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    bool m_installed = false;
};
