#pragma once
// Writes the presence-sensing state of every frame of a recording to
// "<base>.psdata": one line "<ms since the epoch>, <1 present | 0 absent>"
// ended by CR LF, handed to the file every 32 lines. write runs on the
// acquisition thread, start and stop on the GUI thread; a mutex keeps a write
// from overlapping the stop that closes the file.

#include <Radar/FMCW/StandardMode/RadarRecordingBatch.h>

#include <QIODevice>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTextStream>

#include <atomic>
#include <memory>

#include <qdx/presence_sensing.h>

class RadarPresenceSensingRecorder : public QObject
{
    Q_OBJECT

public:
    explicit RadarPresenceSensingRecorder(const QString& basePath);
    // Does what stop does when still active.
    ~RadarPresenceSensingRecorder() override;

    bool isActive() const { return m_active; }

    // One line for the result of one frame; ignored while inactive.
    virtual void write(std::shared_ptr<const qdx_PresenceSensing_Result_t> result);
    virtual void start();

public slots:
    // Flushes and closes the file; nothing when inactive. Lines that did not
    // reach the file are reported, as is the first failed write.
    virtual void stop();

signals:
    void errorDetected(QString message, QString details);

protected:
    // A new file opened write-only (existing content replaced); null when it
    // cannot be opened (start then reports the system's reason).
    virtual std::unique_ptr<QIODevice> openDevice(const QString& path);

private:
    // The file and the reason of a write that failed, or an empty text.
    QString close();
    QString writeFailure() const;
    void reportWriteFailure(const QString& details);

    // Lines per flush: the frames of one batch of the data file.
    static constexpr int kLinesPerFlush = static_cast<int>(kRecordingBatchFrames);

    const QString m_basePath;
    QTextStream m_stream;
    int m_unflushedLines = 0; // under the mutex
    QString m_openFailure;    // why the default openDevice failed
    std::unique_ptr<QIODevice> m_file;
    std::atomic<bool> m_active{false};
    bool m_failureReported = false; // under the mutex
    QMutex m_mutex;
};
