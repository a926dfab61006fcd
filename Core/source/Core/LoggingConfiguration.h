#pragma once

#include <Core/CoreExport.h>

#include <QObject>
#include <QString>

// Where a CSV log goes and how it is named; edited in an options window.
class SORVAN_CORE_EXPORT LoggingConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString loggingPath READ loggingPath WRITE setLoggingPath NOTIFY loggingPathChanged)
    Q_PROPERTY(
        QString loggingFileName READ loggingFileName WRITE setLoggingFileName NOTIFY loggingFileNameChanged)
    Q_PROPERTY(QString loggingFileNameTimestamp READ loggingFileNameTimestamp WRITE
                   setLoggingFileNameTimestamp NOTIFY loggingFileNameTimestampChanged)
    Q_PROPERTY(int numberOfLogs READ numberOfLogs WRITE setNumberOfLogs NOTIFY numberOfLogsChanged)
    Q_PROPERTY(
        bool isCustomFileName READ isCustomFileName WRITE setIsCustomFileName NOTIFY isCustomFileNameChanged)

public:
    // The folder starts as the user's desktop folder.
    explicit LoggingConfiguration(QObject* parent = nullptr);
    ~LoggingConfiguration() override;

    QString loggingPath() const { return m_loggingPath; }
    void setLoggingPath(const QString& path);
    QString loggingFileName() const { return m_loggingFileName; }
    void setLoggingFileName(const QString& name);
    QString loggingFileNameTimestamp() const { return m_loggingFileNameTimestamp; }
    void setLoggingFileNameTimestamp(const QString& name);
    int numberOfLogs() const { return m_numberOfLogs; }
    void setNumberOfLogs(int count);
    bool isCustomFileName() const { return m_isCustomFileName; }
    void setIsCustomFileName(bool value);

    // The folder joined with the custom or the timestamp name, plus ".csv".
    QString fullFilePath() const;

    // The folder is usable: it exists or one level could be created. An empty
    // folder is replaced by the desktop folder first.
    Q_INVOKABLE bool checkIfLoggingPathIsValid();
    // The folder (the desktop folder while none is set) exists.
    bool loggingPathExists() const;
    // As checkIfLoggingPathIsValid, but creates no folder: the folder
    // exists, or its parent does so that it can be created.
    Q_INVOKABLE bool isLoggingPathUsable();
    // True when no file exists at fullFilePath().
    Q_INVOKABLE bool checkIfFileExist() const;
    // True when the file at fullFilePath() can be written; an existing file
    // keeps its content and a missing one is not created.
    Q_INVOKABLE bool checkIfFileCanBeOverwritten() const;
    // Why name cannot be the file name (or its prefix) inside the folder:
    // empty, or with a path separator that would lead out of it; empty text
    // when it is usable.
    Q_INVOKABLE QString fileNameError(const QString& name) const;

public slots:
    // Timestamp name "target_log_yyyyMMdd-HHmmss" from the local time.
    void collectTimestamp();

signals:
    void loggingPathChanged();
    void loggingFileNameChanged();
    void loggingFileNameTimestampChanged();
    void numberOfLogsChanged();
    void isCustomFileNameChanged();

private:
    QString m_loggingPath;
    QString m_loggingFileName;
    QString m_loggingFileNameTimestamp;
    int m_numberOfLogs = 1;
    bool m_isCustomFileName = false;
};
