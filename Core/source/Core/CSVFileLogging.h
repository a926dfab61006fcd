#pragma once

#include <Core/CSVLoggerBuffer.h>
#include <Core/CoreExport.h>

#include <QObject>
#include <QString>

class CSVFile;
class LoggingConfiguration;
class QIODevice;

// Writes buffers of rows to one CSV file at a time, guards the free space of
// the target volume and reports problems through errorDetected.
class SORVAN_CORE_EXPORT CSVFileLogging : public QObject
{
    Q_OBJECT

public:
    // Less free space than this (bytes) stops a start and drops buffers.
    static constexpr qint64 minimumFreeBytes = 10000000;

    CSVFileLogging();
    ~CSVFileLogging() override;

    // Opens the file of the configuration, truncating it; an earlier file is
    // closed first. False after an error was emitted.
    virtual bool startLogging(LoggingConfiguration* configuration);
    virtual CSVFile* createWriter();
    virtual void deleteWriter(CSVFile* writer);
    // Opens path write-only and binary, truncating; null when it fails (the
    // start's error then gives the system's reason).
    virtual QIODevice* openDevice(const QString& path);
    virtual void closeDevice(QIODevice* device);

    void stopLogging();
    // Emits the space error and returns false when the volume of the current
    // file has less than minimumFreeBytes free; a size that cannot be
    // determined passes.
    bool hasEnoughSpace();

    QString filePath() const { return m_filePath; }
    bool isLogging() const { return m_device != nullptr; }

public slots:
    void collectLoggingDataBuffer(const CSVLoggerBuffer* buffer);
    void collectingStopped();

signals:
    void finishedLogging();
    void errorDetected(QString message, QString details);

protected:
    CSVFile* writer() const { return m_writer; }
    QIODevice* device() const { return m_device; }
    // The bytes available to the user on the volume that holds the current
    // file's folder, negative when unknown.
    virtual qint64 availableBytes() const;

private:
    QString m_filePath;
    // Why the default openDevice could not open the file.
    QString m_openFailure;
    CSVFile* m_writer = nullptr;
    QIODevice* m_device = nullptr;
};
