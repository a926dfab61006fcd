// Mean removal, the check for impossible samples, and the level of a frame.
#include "FrameLevel.h"

#include <algorithm>
#include <cmath>

#include "ErrorReport.h"
#include "qdx/memory.h"

namespace segtrack
{

namespace
{

// A sample more than this many times its frame's spread away from its
// chirp's mean is refused. Real frames stay below 6 (receiver noise alone
// reaches about 5 over a frame, a person's echo about 2); a sample this far
// out would enter the range-angle stage's clutter estimate, which keeps 70 %
// of itself per frame, and blind the handle for many frames.
constexpr float kOutlierSpreads = 64.0f;

// The frame's gain changes only when its spread (a median over its rows)
// leaves this band, 2^-40 to 2^20, where the stages work in float without
// overflow or loss; it is then set to bring the spread to 2^-7, about that
// of the normalised frames. Every normalised frame lies well inside.
constexpr int kLowestSpreadExp = -40;
constexpr int kHighestSpreadExp = 20;
constexpr int kTypicalSpreadExp = -7;

// The detection floor of the OS-CFAR stage is fixed in map power; on the
// simulated board's normalised frames the maps' median cell (the noise
// floor) is about 0.05. The maps' gain changes only when their floor leaves
// 1/16 to 256 times that (a quarter to 16 times the receiver noise in
// amplitude) and is then set to bring it there.
constexpr float kNormalFloor = 0.05f;
constexpr float kLowestFloor = kNormalFloor / 16.0f;
constexpr float kHighestFloor = kNormalFloor * 256.0f;

template <typename T> T median(T* values, uint32_t count)
{
    std::nth_element(values, values + count / 2, values + count);
    return values[count / 2];
}

int32_t clamp_exp(double exp)
{
    return static_cast<int32_t>(std::clamp(std::lround(exp), -120L, 120L));
}

} // namespace

bool frame_level_create(FrameLevel& level, uint32_t rows, uint32_t cells)
{
    level.rows = rows;
    level.cells = cells;
    return SEGTRACK_CREATE(level.spreads,
                           static_cast<double*>(qdx_mem_alloc(size_t(rows) * sizeof(double)))) &&
           SEGTRACK_CREATE(level.peaks, static_cast<double*>(qdx_mem_alloc(size_t(rows) * sizeof(double)))) &&
           SEGTRACK_CREATE(level.floor_cells,
                           static_cast<float*>(qdx_mem_alloc(size_t(cells) * sizeof(float))));
}

void frame_level_destroy(FrameLevel& level)
{
    qdx_mem_free(level.spreads);
    qdx_mem_free(level.peaks);
    qdx_mem_free(level.floor_cells);
    level = FrameLevel{};
}

bool frame_level_copy(FrameLevel& level, const qdx_Cube_R_s* frame, qdx_Cube_R_s* copy)
{
    const uint32_t n = frame->cols;
    uint32_t k = 0;
    for (uint32_t s = 0; s < frame->slices; ++s)
    {
        for (uint32_t m = 0; m < frame->rows; ++m, ++k)
        {
            const float* in = frame->data + size_t(s) * frame->slice_stride + size_t(m) * frame->stride;
            float* out = copy->data + size_t(s) * copy->slice_stride + size_t(m) * copy->stride;
            double sum = 0.0;
            for (uint32_t i = 0; i < n; ++i)
                sum += in[i];
            // A sum of finite floats is finite in double.
            if (!std::isfinite(sum))
                return false;
            const float mean = static_cast<float>(sum / n);
            // Judged in double: a deviation beyond float range is rewritten
            // below with the frame's gain, or refused.
            double deviation = 0.0, peak = 0.0;
            for (uint32_t i = 0; i < n; ++i)
            {
                out[i] = in[i] - mean;
                const double d = std::fabs(double(in[i]) - double(mean));
                deviation += d;
                peak = std::max(peak, d);
            }
            level.spreads[k] = deviation / n;
            level.peaks[k] = peak;
        }
    }
    // The median over the rows: one corrupt row cannot move it.
    const double spread = median(level.spreads, k);
    for (uint32_t r = 0; r < k; ++r)
    {
        if (!(level.peaks[r] <= kOutlierSpreads * spread))
            return false;
    }
    if (spread > 0.0)
    {
        const int e = std::ilogb(spread) + level.frame_exp;
        if (e < kLowestSpreadExp || e > kHighestSpreadExp)
            level.frame_exp = kTypicalSpreadExp - std::ilogb(spread);
    }
    if (level.frame_exp == 0)
        return true;
    for (uint32_t s = 0; s < frame->slices; ++s)
    {
        for (uint32_t m = 0; m < frame->rows; ++m)
        {
            const float* in = frame->data + size_t(s) * frame->slice_stride + size_t(m) * frame->stride;
            float* out = copy->data + size_t(s) * copy->slice_stride + size_t(m) * copy->stride;
            double sum = 0.0;
            for (uint32_t i = 0; i < n; ++i)
                sum += in[i];
            const double mean = sum / n;
            for (uint32_t i = 0; i < n; ++i)
                out[i] = static_cast<float>(std::ldexp(in[i] - mean, level.frame_exp));
        }
    }
    return true;
}

void frame_level_maps(FrameLevel& level, qdx_Cube_R_s* maps)
{
    const uint32_t cells = std::min(level.cells, maps->rows * maps->cols);
    uint32_t c = 0;
    for (uint32_t r = 0; r < maps->rows && c < cells; ++r)
    {
        const float* row = maps->data + size_t(r) * maps->stride;
        for (uint32_t b = 0; b < maps->cols && c < cells; ++b)
            level.floor_cells[c++] = row[b];
    }
    const float floor = cells > 0 ? median(level.floor_cells, cells) * std::ldexp(1.0f, level.map_exp) : 0.0f;
    if (std::isfinite(floor) && floor > 0.0f && (floor < kLowestFloor || floor > kHighestFloor))
        level.map_exp = clamp_exp(level.map_exp + std::log2(kNormalFloor / floor));
    if (level.map_exp == 0)
        return;
    const float gain = std::ldexp(1.0f, level.map_exp);
    for (uint32_t s = 0; s < maps->slices; ++s)
    {
        for (uint32_t r = 0; r < maps->rows; ++r)
        {
            float* row = maps->data + size_t(s) * maps->slice_stride + size_t(r) * maps->stride;
            for (uint32_t b = 0; b < maps->cols; ++b)
                row[b] *= gain;
        }
    }
}

} // namespace segtrack
