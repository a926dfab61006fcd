#pragma once
// Counts down the frames of a recording and hands them on in batches.
// addFrame runs on the acquisition thread, stop on the GUI thread.

#include <Radar/FMCW/StandardMode/RadarRecordingBatch.h>

#include <QMutex>
#include <QObject>

#include <atomic>
#include <cstdint>

class RadarRecorder : public QObject
{
    Q_OBJECT

public:
    // A recorder of 0 frames never counts down to the end; only stop ends it.
    RadarRecorder(uint64_t framesToRecord, uint64_t batchSize);
    // Does what stop does when still active.
    ~RadarRecorder() override;

    void start();
    bool isActive() const { return m_active; }

    // Appends one frame (a full batch is handed on first); the frame that
    // completes the count ends the recording. Ignored while inactive.
    virtual void addFrame(SharedFrame frame, int frameNumber);

public slots:
    // Hands on the rest of the batch and reports finished; nothing when inactive.
    void stop();

signals:
    void bufferReady(ptrToBuffer batch);
    void finished();

private:
    enum class Flush
    {
        WhenFull,
        WhenNotEmpty
    };
    void flushIf(Flush predicate);
    void finish();

    uint64_t m_framesToRecord;
    const uint64_t m_batchSize;
    std::atomic<bool> m_active{false};
    std::vector<std::pair<int, SharedFrame>> m_batch;
    QRecursiveMutex m_mutex;
    // Held across taking a batch and emitting it, so that batches and the end
    // of the recording leave in order even when two threads flush.
    QMutex m_emitMutex;
};
