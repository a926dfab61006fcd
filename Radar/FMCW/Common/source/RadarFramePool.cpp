/*
 * Recycles frame buffers by reference count: acquire looks for a pooled frame nobody else holds
 * and turns to the broker when there is none, with the list and its geometry guarded by one mutex.
 */
#include <Radar/FMCW/Common/RadarFramePool.h>

#include <IBroker.h>

#include <QMutexLocker>

#include <atomic>

RadarFramePool::RadarFramePool(IBroker* broker, std::size_t capacity) : m_broker(broker), m_capacity(capacity)
{
    m_frames.reserve(m_capacity);
}

std::shared_ptr<qdx_Frame_R_t> RadarFramePool::acquire(uint8_t matrices, uint32_t rows, uint32_t cols)
{
    QMutexLocker lock(&m_mutex);
    if (matrices != m_matrices || rows != m_rows || cols != m_cols)
    {
        m_frames.clear();
        m_matrices = matrices;
        m_rows = rows;
        m_cols = cols;
    }
    for (const auto& frame : m_frames)
    {
        // 1 is the pool's own reference; with no other holder to copy it, the count cannot rise
        // while the lock is held.
        if (frame.use_count() == 1)
        {
            // The last other holder released the frame with a release
            // decrement; pair it before the samples are written again.
            std::atomic_thread_fence(std::memory_order_acquire);
            return frame;
        }
    }
    if (!m_broker)
        return nullptr;
    std::shared_ptr<qdx_Frame_R_t> frame = m_broker->createFrame(matrices, rows, cols);
    // Past capacity the frame is handed out unpooled, and its last holder frees it.
    if (frame && m_frames.size() < m_capacity)
        m_frames.push_back(frame);
    return frame;
}

void RadarFramePool::clear()
{
    QMutexLocker lock(&m_mutex);
    m_frames.clear();
}

std::size_t RadarFramePool::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_frames.size();
}
