#include <Radar/FMCW/StandardMode/RadarRecorder.h>

#include <QMutexLocker>

void registerRadarRecordingBatchType()
{
    qRegisterMetaType<ptrToBuffer>();
    qRegisterMetaType<ptrToBuffer>("std::shared_ptr<std::vector<std::pair<int,SharedFrame> > >");
}

RadarRecorder::RadarRecorder(uint64_t framesToRecord, uint64_t batchSize)
    : m_framesToRecord(framesToRecord), m_batchSize(batchSize)
{
    m_batch.reserve(static_cast<size_t>(batchSize));
}

RadarRecorder::~RadarRecorder()
{
    stop();
}

void RadarRecorder::start()
{
    m_active = true;
}

void RadarRecorder::addFrame(SharedFrame frame, int frameNumber)
{
    if (!m_active)
        return;
    flushIf(Flush::WhenFull);
    bool reachedEnd = false;
    {
        QMutexLocker lock(&m_mutex);
        // A stop may have ended the recording meanwhile; its last batch is gone.
        if (!m_active)
            return;
        m_batch.emplace_back(frameNumber, std::move(frame));
        --m_framesToRecord; // 0 frames to record wraps: such a recording ends only by stop
        reachedEnd = m_framesToRecord == 0;
    }
    if (reachedEnd)
        finish();
}

void RadarRecorder::stop()
{
    finish();
}

void RadarRecorder::finish()
{
    // Exactly one of the competing callers ends the active period.
    if (!m_active.exchange(false))
        return;
    flushIf(Flush::WhenNotEmpty);
    emit finished();
}

void RadarRecorder::flushIf(Flush predicate)
{
    QMutexLocker emitLock(&m_emitMutex);
    ptrToBuffer batch;
    {
        QMutexLocker lock(&m_mutex);
        const bool flush = predicate == Flush::WhenFull ? m_batchSize > 0 && m_batch.size() == m_batchSize
                                                        : !m_batch.empty();
        if (!flush)
            return;
        batch = std::make_shared<std::vector<std::pair<int, SharedFrame>>>();
        batch->reserve(static_cast<size_t>(m_batchSize));
        // The member takes the fresh capacity, so appending never reallocates.
        batch->swap(m_batch);
    }
    emit bufferReady(batch);
}
