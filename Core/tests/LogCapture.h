/*
 * Installs a process-wide Qt message handler for the object's lifetime and stores each message
 * with its type. Qt calls the static handler, which finds the current capture through instance()
 * and appends under the mutex, because messages may come from another thread.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt log messages written while it exists.
class LogCapture
{
public:
    // Captured messages are not passed on to the previous handler; that one is kept to be put back
    // by the destructor.
    LogCapture()
    {
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        instance() = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }

    QStringList messages(QtMsgType type) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList result;
        for (const auto& entry : m_entries)
        {
            if (entry.first == type)
                result.append(entry.second);
        }
        return result;
    }

    // Searches the copy that messages() returns, so it takes no lock itself; the mutex is not
    // recursive.
    bool contains(QtMsgType type, const QString& part) const
    {
        for (const QString& message : messages(type))
        {
            if (message.contains(part))
                return true;
        }
        return false;
    }

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries.size();
    }

private:
    static LogCapture*& instance()
    {
        static LogCapture* current = nullptr;
        return current;
    }

    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (LogCapture* capture = instance())
        {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_entries.append({type, message});
        }
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<QPair<QtMsgType, QString>> m_entries;
};
