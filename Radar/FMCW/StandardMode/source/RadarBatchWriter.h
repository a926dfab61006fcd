#pragma once
// The queue of recording batches and the writing of their frames to the data
// file. Shared between the file recording (GUI thread: pushes batches, drains
// the rest at the end) and its writer thread, so that a writer thread left
// running after a stop never reaches into a destroyed recording.
//
// The queue mutex is held only to push, test or pop; the writer mutex for
// each header or frame write; the batch mutex while one batch is written, so
// that the frames of two batches never interleave in the file. The queue and
// writer mutexes are never held together.

#include <Radar/FMCW/StandardMode/IRadarFileWriter.h>
#include <Radar/FMCW/StandardMode/RadarRecordingBatch.h>

#include <QMutex>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class RadarBatchWriter
{
public:
    using ErrorHandler = std::function<void(const QString& message, const QString& details)>;

    // Frames of `matrices` matrices of chirps x samples.
    RadarBatchWriter(uint32_t matrices, uint32_t chirps, uint32_t samplesPerChirp);

    uint64_t samplesPerFrame() const { return m_samplesPerFrame; }
    uint32_t writtenFrames() const { return m_writtenFrames; }
    // Frames that reached the file system, which is what a settings file may
    // count: they stay in the file when the process ends abruptly.
    uint32_t flushedFrames() const { return m_flushedFrames; }
    // Why the first frame write or flush failed; empty when none did.
    QString flushFailure() const;
    // Frames of every batch pushed so far.
    uint64_t collectedFrames() const { return m_collectedFrames; }

    // Where frame errors go; detach() with an empty handler before the receiver goes.
    void setErrorHandler(ErrorHandler handler);

    // Under the writer mutex.
    void setWriter(std::shared_ptr<IRadarFileWriter> writer);
    bool writeHeader(const RadarFileHeader& header);
    // Flushes the writer; on success every frame written so far counts as flushed.
    bool flushWriter();
    // Flushes and releases the writer, which closes the file.
    void releaseWriter();

    void push(ptrToBuffer batch);
    // Wakes a waiting writeTask so that its thread can end.
    void requestStop();
    // The writer thread writes what is queued and then ends its loop.
    void requestFinish();
    // Called on the writer thread after each batch it wrote and flushed,
    // with the frames flushed; returns why they could not be counted, or an
    // empty text. The first such failure is reported as an error.
    using BatchWrittenHandler = std::function<QString(uint32_t flushedFrames)>;
    void setBatchWrittenHandler(BatchWrittenHandler handler);

    // One turn of the writer thread: waits (bounded) for a batch and writes
    // it. False once a finish was requested and nothing is left to write;
    // otherwise the thread ends by its interruption request.
    bool writeTask();
    // Writes the queued batches in the calling thread; false when the batch
    // mutex could not be taken within the bound (a writer thread still busy).
    bool drain();

private:
    // Writes the front batch, if any; the caller holds the batch mutex.
    bool writeNextBuffer();
    bool writeRecordedFrame(const std::pair<int, SharedFrame>& pair);
    void reportError(const QString& message, const QString& details);

    const uint32_t m_matrices;
    const uint32_t m_chirps;
    const uint32_t m_samplesPerChirp;
    const uint64_t m_samplesPerFrame;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<ptrToBuffer> m_queue;
    bool m_stopRequested = false;
    bool m_finishRequested = false;
    std::atomic<uint64_t> m_collectedFrames{0};
    BatchWrittenHandler m_onBatchWritten;
    bool m_countFailureReported = false; // writer thread only

    std::timed_mutex m_batchMutex;
    mutable QRecursiveMutex m_writerMutex;
    std::shared_ptr<IRadarFileWriter> m_writer;
    // The record each frame is converted into; only the batch mutex holder uses it.
    RadarFileFrame m_record;
    std::atomic<uint32_t> m_writtenFrames{0};
    std::atomic<uint32_t> m_flushedFrames{0};
    QString m_flushFailure; // under the writer mutex

    std::mutex m_errorMutex;
    ErrorHandler m_onError;
};
