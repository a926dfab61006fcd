#pragma once

#include <Core/CoreExport.h>

#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVector>

// Clean-up of the application's log folder "<application folder>/logs/":
// files older than the selected clear option are removed, by creation time.
class SORVAN_CORE_EXPORT Logging : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoClearLogs READ autoClearLogs WRITE setAutoClearLogs NOTIFY autoClearLogsChanged)
    Q_PROPERTY(QStringList clearOptions READ clearOptions CONSTANT)
    Q_PROPERTY(QString clearLimit READ clearLimit WRITE setClearLimit NOTIFY clearLimitChanged)

public:
    // A label shown to the user and its age limit in seconds.
    using ClearOption = QPair<QString, int>;

    // Options "1 day", "1 week" and "1 month" (30 days); limit "1 week";
    // automatic clean-up off.
    explicit Logging(QObject* parent = nullptr);
    ~Logging() override;

    bool autoClearLogs() const;
    // Running a clean-up first each time true is written.
    void setAutoClearLogs(bool value);
    QStringList clearOptions() const;
    const QVector<ClearOption>& clearOptionList() const;
    // Replaces the options offered; meant for the host while it builds the
    // settings, before views read them.
    void setClearOptions(const QVector<ClearOption>& options);
    QString clearLimit() const;
    void setClearLimit(const QString& label);

    // The folder that is cleaned, with a trailing slash.
    static QString logsFolder();

    Q_INVOKABLE void clearLogs(bool clearAll);
    Q_INVOKABLE void loadDefaults();

signals:
    void autoClearLogsChanged();
    void clearLimitChanged();

private:
    bool m_autoClearLogs = false;
    QVector<ClearOption> m_clearOptions;
    QString m_clearLimit;
};
