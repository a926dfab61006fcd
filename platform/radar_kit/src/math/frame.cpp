// Frames: the record, its matrix array and all samples live in one block,
// with the matrices one after the other so the frame can be seen as a cube.
#include "qdx/frame.h"

#include <cstring>

#include "check.h"
#include "qdx/memory.h"

namespace
{

constexpr size_t kAlign = 64;

// Rounds up to a multiple of kAlign: 100 becomes 128, and 128 stays.
size_t alignUp(size_t n)
{
    return (n + kAlign - 1) / kAlign * kAlign;
}

// The frame pointer is the start of the block, so freeing it releases the matrices and samples
// too. The count field has a different name in each frame type, so the caller fills it in.
template <class F, class M, class T> F* createFrame(uint8_t count, uint32_t rows, uint32_t cols)
{
    QDX_REQUIRE_OR(count > 0 && rows > 0 && cols > 0, QDX_ERROR_INVALID_CONFIG, nullptr);
    const size_t perMatrix = size_t(rows) * cols;
    const size_t headerBytes = alignUp(sizeof(F) + count * sizeof(M));
    // The extra kAlign bytes leave room to move the samples up to an aligned address without
    // running past the end.
    auto* block =
        static_cast<unsigned char*>(qdx_mem_calloc(1, headerBytes + kAlign + count * perMatrix * sizeof(T)));
    if (block == nullptr)
        return nullptr;
    auto* frame = reinterpret_cast<F*>(block);
    auto* matrices = reinterpret_cast<M*>(block + sizeof(F));
    // The block is only guaranteed scalar alignment; align the samples.
    const auto base = reinterpret_cast<uintptr_t>(block + headerBytes);
    // A base ending in 0x10 moves up 48 bytes to one ending in 0x40. Only the first matrix is sure
    // to be aligned, since the others follow without gaps.
    auto* data = reinterpret_cast<T*>((base + kAlign - 1) / kAlign * kAlign);
    for (uint8_t i = 0; i < count; ++i)
    {
        matrices[i].data = data + i * perMatrix;
        matrices[i].rows = rows;
        matrices[i].cols = cols;
        matrices[i].stride = cols;
        // The samples belong to the block, so no matrix may free them on its own.
        matrices[i].owns = 0;
    }
    frame->mat = matrices;
    return frame;
}

template <class M, class T> void clearMatrices(M* matrices, uint8_t count)
{
    for (uint8_t i = 0; i < count; ++i)
    {
        M& m = matrices[i];
        // A matrix without storage is skipped, not treated as an error.
        if (m.data == nullptr)
            continue;
        // Clearing row by row leaves any padding between rows untouched when stride exceeds cols.
        // All-zero bytes are 0.0f.
        for (size_t r = 0; r < m.rows; ++r)
            std::memset(static_cast<void*>(m.data + r * m.stride), 0, m.cols * sizeof(T));
    }
}

} // namespace

extern "C"
{

    qdx_Frame_R_t* qdx_frame_create_r(uint8_t num_rx, uint32_t rows, uint32_t cols)
    {
        auto* frame = createFrame<qdx_Frame_R_t, qdx_Matrix_R_s, float>(num_rx, rows, cols);
        if (frame != nullptr)
            frame->num_rx = num_rx;
        return frame;
    }

    void qdx_frame_destroy_r(qdx_Frame_R_t* frame)
    {
        qdx_mem_free(frame);
    }

    void qdx_frame_clear_r(qdx_Frame_R_t* frame)
    {
        QDX_REQUIRE(frame != nullptr && (frame->num_rx == 0 || frame->mat != nullptr),
                    QDX_ERROR_NULL_POINTER);
        clearMatrices<qdx_Matrix_R_s, float>(frame->mat, frame->num_rx);
    }

    // Returns a view that shares the frame's samples and is valid only while they are. The
    // matrices are checked instead of assumed packed, because their records are open to the caller
    // and may have been pointed elsewhere.
    qdx_Cube_R_s qdx_frame_get_cube_r(const qdx_Frame_R_t* frame)
    {
        QDX_REQUIRE_OR(frame != nullptr && frame->mat != nullptr && frame->num_rx > 0, QDX_ERROR_NULL_POINTER,
                       qdx_Cube_R_s{});
        const qdx_Matrix_R_s& first = frame->mat[0];
        QDX_REQUIRE_OR(first.data != nullptr, QDX_ERROR_NULL_POINTER, qdx_Cube_R_s{});
        // The distance between the first two matrices becomes the slice stride. A single matrix
        // has no second to measure against, so its own extent is used.
        const ptrdiff_t spacing =
            frame->num_rx > 1 ? frame->mat[1].data - first.data : ptrdiff_t(first.rows) * first.stride;
        // The lower bound refuses matrices that overlap or run backwards in memory; the upper one
        // keeps the spacing within the 32 bits of slice_stride.
        bool even = spacing >= ptrdiff_t(first.rows) * first.stride && spacing <= ptrdiff_t(UINT32_MAX);
        // Each matrix must have the first one's shape and sit at an exact multiple of the spacing.
        // Three packed 2 x 4 matrices start at 0, 8 and 16 and pass; starts of 0, 8 and 20 fail.
        for (uint8_t i = 1; even && i < frame->num_rx; ++i)
        {
            const qdx_Matrix_R_s& m = frame->mat[i];
            even = m.rows == first.rows && m.cols == first.cols && m.stride == first.stride &&
                   m.data == first.data + i * spacing;
        }
        QDX_REQUIRE_OR(even, QDX_ERROR_NUMERICAL, qdx_Cube_R_s{});
        qdx_Cube_R_s cube{};
        cube.data = first.data;
        cube.rows = first.rows;
        cube.cols = first.cols;
        cube.slices = frame->num_rx;
        cube.stride = first.stride;
        cube.slice_stride = static_cast<uint32_t>(spacing);
        return cube;
    }

    // Uses the same single-block layout as the real frames, with one complex matrix per pulse. A
    // zero count or dimension is refused with QDX_ERROR_INVALID_CONFIG.
    qdx_Velume_Frame_C_t* qdx_velume_frame_create_c(uint8_t num_pulses, uint32_t rows, uint32_t cols)
    {
        auto* frame =
            createFrame<qdx_Velume_Frame_C_t, qdx_Matrix_C_s, qdx_Complex_t>(num_pulses, rows, cols);
        if (frame != nullptr)
            frame->num_pulses = num_pulses;
        return frame;
    }

    void qdx_velume_frame_destroy_c(qdx_Velume_Frame_C_t* frame)
    {
        qdx_mem_free(frame);
    }

    void qdx_velume_frame_clear_c(qdx_Velume_Frame_C_t* frame)
    {
        QDX_REQUIRE(frame != nullptr && (frame->num_pulses == 0 || frame->mat != nullptr),
                    QDX_ERROR_NULL_POINTER);
        clearMatrices<qdx_Matrix_C_s, qdx_Complex_t>(frame->mat, frame->num_pulses);
    }

} // extern "C"
