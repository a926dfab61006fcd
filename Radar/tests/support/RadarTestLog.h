/*
 * Collects two streams for later checks: the triggerEvent signals of watched objects and the
 * messages that go through Qt's message handler. EventLog connects to a sender and appends what it
 * emits, while LogCapture replaces the process-wide handler from construction to destruction. Both
 * append on the thread that emitted or logged, so each guards its list with its own mutex and
 * hands out copies. The methods that build on another accessor take no lock themselves, because
 * these mutexes are not recursive.
 */
#pragma once
// What the radar classes under test raise and log: their triggerEvent
// signals and the Qt log messages, collected from any thread.

#include <Radar/Common/RadarEventCode.h>

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <ostream>

namespace RadarTest
{
struct RaisedEvent
{
    RadarEventCode code;
    QString message;
    QString details;
    bool operator==(const RaisedEvent& other) const
    {
        return code == other.code && message == other.message && details == other.details;
    }
};

// GoogleTest finds this by argument-dependent lookup and prints events with it when a comparison
// fails. The code appears as its integer value.
inline std::ostream& operator<<(std::ostream& out, const RaisedEvent& event)
{
    return out << static_cast<int>(event.code) << " \"" << event.message.toStdString() << "\" \""
               << event.details.toStdString() << '"';
}

// Every triggerEvent of the watched objects, on the thread that raised it.
class EventLog
{
public:
    template <class Sender> void watch(Sender* sender)
    {
        // The direct connection runs the lambda inside the emit, so an event is in the log as soon
        // as the emit returns, with no event loop needed. It also means the lambda may run on a
        // worker thread, hence the lock.
        QObject::connect(
            sender, &Sender::triggerEvent, &m_context,
            [this](RadarEventCode code, const QString& message, const QString& details)
            {
                QMutexLocker lock(&m_mutex);
                m_events.append({code, message, details});
            },
            Qt::DirectConnection);
    }
    QVector<RaisedEvent> events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    // The events so far, leaving the log empty.
    QVector<RaisedEvent> take()
    {
        QMutexLocker lock(&m_mutex);
        QVector<RaisedEvent> taken;
        // Swapping under one lock reads and empties the log in a single step. Calling events() and
        // then clear() would lose an event raised between the two.
        taken.swap(m_events);
        return taken;
    }
    int size() const { return events().size(); }
    QStringList messages() const
    {
        QStringList result;
        for (const RaisedEvent& event : events())
            result.append(event.message);
        return result;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_events.clear();
    }

private:
    QObject m_context;
    mutable QMutex m_mutex;
    QVector<RaisedEvent> m_events;
};

// The Qt log messages written while it exists, from any thread.
class LogCapture
{
public:
    LogCapture()
    {
        // Set before the handler is installed, so that the first message already finds its
        // capture. The destructor goes the other way round, handler first and pointer last.
        instance() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(QtMsgType type, const QString& part) const
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& entry : m_entries)
            if (entry.first == type && entry.second.contains(part))
                return true;
        return false;
    }
    int count(QtMsgType type) const { return messages(type).size(); }
    QStringList messages(QtMsgType type) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList result;
        for (const auto& entry : m_entries)
            if (entry.first == type)
                result.append(entry.second);
        return result;
    }

private:
    // The handler is a plain function pointer without user data, so it reaches the object through
    // this one static pointer. Hence one capture at a time: a second would take over the pointer
    // and leave it null when it ends.
    static LogCapture*& instance()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages are stored but not passed on to the previous handler, so they don't show in the
        // test output while a capture exists.
        if (LogCapture* capture = instance())
        {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_entries.append({type, text});
        }
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<QPair<QtMsgType, QString>> m_entries;
};
} // namespace RadarTest
