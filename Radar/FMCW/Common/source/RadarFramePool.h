#pragma once
// Frames for the fetch loop. A frame is reused only once nobody but the pool
// holds it, so a frame already handed out is never overwritten, and the loop
// allocates nothing while the consumers keep up.

#include "qdx/frame.h"

#include <QMutex>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IBroker;

class RadarFramePool
{
public:
    explicit RadarFramePool(IBroker* broker, std::size_t capacity = 48);

    // A frame of matrices x rows x cols that no one else holds, else a new
    // one from the broker (kept for reuse while the pool has room); null when
    // the broker cannot make one. A change of geometry drops the pooled
    // frames (their holders keep theirs).
    std::shared_ptr<qdx_Frame_R_t> acquire(uint8_t matrices, uint32_t rows, uint32_t cols);
    void clear();
    std::size_t size() const;

private:
    IBroker* m_broker;
    std::size_t m_capacity;
    mutable QMutex m_mutex;
    uint8_t m_matrices = 0;
    uint32_t m_rows = 0;
    uint32_t m_cols = 0;
    std::vector<std::shared_ptr<qdx_Frame_R_t>> m_frames;
};
