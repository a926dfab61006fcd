#include <Radar/FMCW/StandardMode/RadarBatchWriter.h>

#include <QMutexLocker>
#include <QtDebug>
#include <QtEndian>

#include <chrono>
#include <cstring>

#include <qdx/frame.h>

namespace
{
// How long one wait of the writer thread lasts when nothing arrives.
constexpr std::chrono::milliseconds kIdleWait{100};
// How long a drain waits for a writer thread that is still writing a batch.
constexpr std::chrono::seconds kDrainWait{10};
} // namespace

RadarBatchWriter::RadarBatchWriter(uint32_t matrices, uint32_t chirps, uint32_t samplesPerChirp)
    : m_matrices(matrices), m_chirps(chirps), m_samplesPerChirp(samplesPerChirp),
      m_samplesPerFrame(uint64_t{matrices} * chirps * samplesPerChirp)
{
    m_record.samples.assign(static_cast<size_t>(m_samplesPerFrame), 0.0f);
}

void RadarBatchWriter::setErrorHandler(ErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    m_onError = std::move(handler);
}

void RadarBatchWriter::reportError(const QString& message, const QString& details)
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    if (m_onError)
        m_onError(message, details);
}

void RadarBatchWriter::setWriter(std::shared_ptr<IRadarFileWriter> writer)
{
    QMutexLocker lock(&m_writerMutex);
    m_writer = std::move(writer);
}

bool RadarBatchWriter::writeHeader(const RadarFileHeader& header)
{
    QMutexLocker lock(&m_writerMutex);
    return m_writer && m_writer->writeHeader(header);
}

bool RadarBatchWriter::flushWriter()
{
    QMutexLocker lock(&m_writerMutex);
    if (!m_writer)
        return false;
    // Read before the flush: frames written meanwhile are not covered by it.
    const uint32_t written = m_writtenFrames;
    QString reason;
    if (!m_writer->flush(&reason))
    {
        m_flushFailure = reason;
        return false;
    }
    m_flushedFrames = written;
    return true;
}

QString RadarBatchWriter::flushFailure() const
{
    QMutexLocker lock(&m_writerMutex);
    return m_flushFailure;
}

void RadarBatchWriter::releaseWriter()
{
    flushWriter();
    QMutexLocker lock(&m_writerMutex);
    m_writer.reset();
}

void RadarBatchWriter::push(ptrToBuffer batch)
{
    if (batch)
        m_collectedFrames += batch->size();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(batch));
    }
    m_queueChanged.notify_one();
}

void RadarBatchWriter::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stopRequested = true;
    }
    m_queueChanged.notify_all();
}

void RadarBatchWriter::requestFinish()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_finishRequested = true;
    }
    m_queueChanged.notify_all();
}

void RadarBatchWriter::setBatchWrittenHandler(BatchWrittenHandler handler)
{
    // Set before the writer thread starts.
    m_onBatchWritten = std::move(handler);
}

bool RadarBatchWriter::writeTask()
{
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        // Blocks instead of polling: a batch, a finish or the stop request wakes it.
        m_queueChanged.wait_for(lock, kIdleWait,
                                [this] { return m_stopRequested || m_finishRequested || !m_queue.empty(); });
        if (m_stopRequested)
            return true;
        if (m_queue.empty())
            return !m_finishRequested;
    }
    std::lock_guard<std::timed_mutex> writing(m_batchMutex);
    writeNextBuffer();
    // The count follows the frames only once they are out of this process.
    if (!m_onBatchWritten || !flushWriter())
        return true;
    const QString failure = m_onBatchWritten(m_flushedFrames);
    if (!failure.isEmpty() && !m_countFailureReported)
    {
        m_countFailureReported = true;
        reportError(QStringLiteral("Cannot write to recording file!"), failure);
    }
    return true;
}

bool RadarBatchWriter::drain()
{
    std::unique_lock<std::timed_mutex> writing(m_batchMutex, std::defer_lock);
    if (!writing.try_lock_for(kDrainWait))
    {
        qCritical() << "The recording's writer thread is still writing; the batches left are not written";
        return false;
    }
    while (writeNextBuffer())
    {
    }
    return true;
}

bool RadarBatchWriter::writeNextBuffer()
{
    ptrToBuffer batch;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return false;
        batch = std::move(m_queue.front());
        m_queue.pop_front();
    }
    if (!batch)
        return true;
    for (const auto& pair : *batch)
    {
        // The rest of a batch is dropped at the first frame that fails.
        if (!writeRecordedFrame(pair))
            break;
        ++m_writtenFrames;
    }
    return true;
}

bool RadarBatchWriter::writeRecordedFrame(const std::pair<int, SharedFrame>& pair)
{
    const qdx_Frame_R_t* frame = pair.second.get();
    // Every matrix of the recorded geometry must be there, at least as large
    // as recorded; what a frame holds beyond that is not written.
    bool complete = frame && (m_matrices == 0 || (frame->mat && frame->num_rx >= m_matrices));
    for (uint32_t m = 0; complete && m < m_matrices; ++m)
    {
        const qdx_Matrix_R_s& matrix = frame->mat[m];
        complete = matrix.data && matrix.rows >= m_chirps && matrix.cols >= m_samplesPerChirp &&
                   matrix.stride >= m_samplesPerChirp;
    }
    if (!complete)
    {
        reportError(QStringLiteral("Cannot write data to recording file!"),
                    QStringLiteral("Data status: Antenna data is empty"));
        return false;
    }

    // One contiguous big-endian record, handed to the writer as bit patterns.
    float* out = m_record.samples.data();
    for (uint32_t m = 0; m < m_matrices; ++m)
    {
        const qdx_Matrix_R_s& matrix = frame->mat[m];
        for (uint32_t row = 0; row < m_chirps; ++row)
        {
            const float* in = matrix.data + size_t{row} * matrix.stride;
            for (uint32_t col = 0; col < m_samplesPerChirp; ++col)
            {
                quint32 word = 0;
                std::memcpy(&word, in + col, sizeof word);
                word = qToBigEndian(word);
                std::memcpy(out++, &word, sizeof word);
            }
        }
    }
    m_record.frameNumber = pair.first;
    QMutexLocker lock(&m_writerMutex);
    if (!m_writer)
        return false;
    if (m_writer->writeFrame(m_samplesPerFrame, m_record))
        return true;
    if (m_flushFailure.isEmpty())
        m_flushFailure = m_writer->errorString();
    return false;
}
