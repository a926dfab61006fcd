/*
 * Converts one chunk of file records into broker frames when run by a thread pool. A task is not
 * bound to a chunk: it takes whichever is at the front of the shared queue. Record i is answered
 * through promise i, with a null frame when it cannot be converted.
 */
#include <Radar/FMCW/StandardMode/RadarPlayback.h>

#include <IBroker.h>

#include <cstring>

// runningTasks is not raised here although the destructor lowers it, so whoever creates a task
// must count it in.
RadarPlayback::Task::Task(IBroker* broker, std::shared_ptr<ChunkQueue> queue, const Geometry& geometry)
    : m_broker(broker), m_queue(std::move(queue)), m_geometry(geometry)
{
    setAutoDelete(true);
}

RadarPlayback::Task::~Task()
{
    // Also when the pool drops the task unrun: the playback waits for this.
    {
        std::lock_guard<std::mutex> lock(m_queue->tasksMutex);
        --m_queue->runningTasks;
    }
    // The task's own share of the queue keeps tasksDone alive here, even if the waiter has already
    // seen the count and let go.
    m_queue->tasksDone.notify_all();
}

void RadarPlayback::Task::run()
{
    Chunk chunk;
    {
        std::lock_guard<std::recursive_mutex> lock(m_queue->mutex);
        if (m_queue->chunks.empty())
            return;
        // Only the move happens under the lock; frames are built after it is released, so other
        // tasks can take chunks meanwhile.
        chunk = std::move(m_queue->chunks.front());
        m_queue->chunks.pop_front();
    }
    for (size_t i = 0; i < chunk.records.size() && i < chunk.promises.size(); ++i)
    {
        SharedFrame frame = build(chunk.records[i]);
        // The record goes once its frame exists: a chunk of large frames is
        // not held twice.
        std::vector<float>().swap(chunk.records[i].samples);
        chunk.promises[i].set_value(std::move(frame));
    }
}

SharedFrame RadarPlayback::Task::build(const RadarFileFrame& record) const
{
    const uint64_t matrices = uint64_t{m_geometry.txAntennas} * m_geometry.rxAntennas;
    const uint64_t rows = m_geometry.chirpsPerFrame;
    const uint64_t cols = m_geometry.samplesPerChirp;
    // 256 matrices would become 0 in the cast to uint8_t below. A record with too few samples is
    // refused, as the copy would read past its end; surplus samples are ignored.
    if (!m_broker || matrices == 0 || matrices > 255 || record.samples.size() < matrices * rows * cols)
        return nullptr;
    std::shared_ptr<qdx_Frame_R_t> frame = m_broker->createFrame(
        static_cast<uint8_t>(matrices), static_cast<uint32_t>(rows), static_cast<uint32_t>(cols));
    if (!frame || frame->num_rx != matrices || !frame->mat)
        return nullptr;
    const float* source = record.samples.data();
    for (uint64_t a = 0; a < matrices; ++a)
    {
        qdx_Matrix_R_s& matrix = frame->mat[a];
        if (!matrix.data)
            return nullptr;
        matrix.rows = static_cast<uint32_t>(rows);
        matrix.cols = static_cast<uint32_t>(cols);
        matrix.stride = static_cast<uint32_t>(cols);
        // Samples lie row after row, antenna after antenna: with 64 rows of 128, the second matrix
        // starts at sample 8192.
        for (uint64_t c = 0; c < rows; ++c, source += cols)
            std::memcpy(matrix.data + c * cols, source, cols * sizeof(float));
    }
    return frame;
}
