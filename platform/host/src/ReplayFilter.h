/*
 * Keeps a name and a pattern string fixed from construction, so only the enabled flag can change
 * and needs a notify signal, while nameFilter joins the two strings into one chooser entry.
 */
#pragma once

#include <QObject>
#include <QString>

// A file filter of the replay file chooser, registered by a mode.
class ReplayFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString patterns READ patterns CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    ReplayFilter(const QString& name, const QString& patterns, QObject* parent = nullptr)
        : QObject(parent), m_name(name), m_patterns(patterns)
    {
    }
    QString name() const { return m_name; }
    QString patterns() const { return m_patterns; }
    bool enabled() const { return m_enabled; }
    // Setting the current value again returns before the signal, so bindings to enabled are
    // evaluated once per real change.
    void setEnabled(bool enabled)
    {
        if (m_enabled == enabled)
            return;
        m_enabled = enabled;
        emit enabledChanged();
    }
    // "Radar files (*.raw.bin *.raw.txt)"
    QString nameFilter() const { return QStringLiteral("%1 (%2)").arg(m_name, m_patterns); }

signals:
    void enabledChanged();

private:
    const QString m_name;
    const QString m_patterns;
    bool m_enabled = true;
};
