#pragma once
// A journal of the calls a test double saw, by name, in order; safe from any
// thread (a worker of the class under test may make the calls).

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace RadarTest
{
class CallJournal
{
public:
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    int count(const QString& name) const { return calls().count(name); }
    void clearCalls()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

protected:
    void log(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(call);
    }
    // For a double that guards its own records with the journal's lock.
    QMutex& journalMutex() const { return m_mutex; }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};
} // namespace RadarTest
