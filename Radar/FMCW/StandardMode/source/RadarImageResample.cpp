/*
 * Resizes a map of floats by area averaging: an output value is the mean of the source cells under
 * it, weighted by overlap. configure turns the sizes into a table of taps per axis; apply first
 * combines source rows into m_rowsDone, then combines columns of that buffer into the output.
 * configure has to come first, because apply takes its dimensions and weights from it.
 */
#include <Radar/FMCW/StandardMode/RadarImageResample.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The taps of output i lie between offsets[i] and offsets[i + 1]. From 5 to 2 the step is 2.5:
// output 0 takes cells 0, 1, 2 with weights 0.4, 0.4, 0.2, output 1 takes cells 2, 3, 4 with 0.2,
// 0.4, 0.4, and the offsets are 0, 3, 6.
RadarImageResample::Axis RadarImageResample::makeAxis(int from, int to)
{
    Axis axis;
    axis.offsets.reserve(static_cast<size_t>(to) + 1);
    axis.offsets.push_back(0);
    // Output value i covers [i * from / to, (i + 1) * from / to) of the source.
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i)
    {
        const double begin = i * step;
        const double end = std::min(static_cast<double>(from), (i + 1) * step);
        const size_t first = axis.taps.size();
        for (int j = static_cast<int>(std::floor(begin)); j < from && j < end; ++j)
        {
            const double overlap = std::min(end, j + 1.0) - std::max(begin, static_cast<double>(j));
            // Drops slivers that come from rounding where a boundary should fall exactly on a cell
            // edge.
            if (overlap > 1e-9)
                axis.taps.push_back({static_cast<uint32_t>(j), static_cast<float>(overlap / step)});
        }
        // Every output needs at least one tap, since apply reads the first one without checking.
        if (axis.taps.size() == first)
            axis.taps.push_back({static_cast<uint32_t>(std::min(from - 1, static_cast<int>(begin))), 1.0f});
        axis.offsets.push_back(static_cast<uint32_t>(axis.taps.size()));
    }
    return axis;
}

void RadarImageResample::configure(int sourceWidth, int sourceHeight, int width, int height)
{
    sourceWidth = std::max(0, sourceWidth);
    sourceHeight = std::max(0, sourceHeight);
    width = std::max(0, width);
    height = std::max(0, height);
    if (sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && width == m_width &&
        height == m_height)
        return;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_width = width;
    m_height = height;
    const bool empty = sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0;
    m_columns = empty ? Axis{} : makeAxis(sourceWidth, width);
    m_rows = empty ? Axis{} : makeAxis(sourceHeight, height);
    // Between the passes the map has its new height but still its source width.
    m_rowsDone.assign(empty ? 0 : static_cast<size_t>(sourceWidth) * static_cast<size_t>(height), 0.0f);
}

// Each output is its first tap's value plus the weighted differences of the
// others from it: the weights need not sum to exactly 1 in floating point
// for a flat map to stay flat.
void RadarImageResample::apply(const float* source, size_t stride, bool bottomUp, float* out)
{
    if (!source || !out || m_rows.taps.empty() || m_columns.taps.empty())
        return;
    const auto width = static_cast<size_t>(m_sourceWidth);
    auto sourceRow = [&](uint32_t imageRow)
    {
        // With 4 source rows and bottomUp set, image row 0 reads source row 3. The stride counts
        // floats, not bytes.
        const size_t row = bottomUp ? static_cast<size_t>(m_sourceHeight) - 1 - imageRow : imageRow;
        return source + row * stride;
    };
    // Rows first, as whole rows of contiguous values, which the compiler
    // vectorises; then each row's values.
    for (int y = 0; y < m_height; ++y)
    {
        float* const row = m_rowsDone.data() + width * static_cast<size_t>(y);
        const uint32_t first = m_rows.offsets[static_cast<size_t>(y)];
        const uint32_t last = m_rows.offsets[static_cast<size_t>(y) + 1];
        const float* const base = sourceRow(m_rows.taps[first].index);
        std::memcpy(row, base, width * sizeof(float));
        // The first tap's weight is never used; it is implied as whatever the others leave of 1.
        for (uint32_t t = first + 1; t < last; ++t)
        {
            const float* const from = sourceRow(m_rows.taps[t].index);
            const float w = m_rows.taps[t].weight;
            for (size_t i = 0; i < width; ++i)
                row[i] += w * (from[i] - base[i]);
        }
    }
    for (int y = 0; y < m_height; ++y)
    {
        const float* const row = m_rowsDone.data() + width * static_cast<size_t>(y);
        // Output rows are packed, m_width floats each, whatever the source stride is.
        float* const target = out + static_cast<size_t>(m_width) * static_cast<size_t>(y);
        for (int x = 0; x < m_width; ++x)
        {
            const uint32_t first = m_columns.offsets[static_cast<size_t>(x)];
            const uint32_t last = m_columns.offsets[static_cast<size_t>(x) + 1];
            const float base = row[m_columns.taps[first].index];
            float value = base;
            for (uint32_t t = first + 1; t < last; ++t)
                value += m_columns.taps[t].weight * (row[m_columns.taps[t].index] - base);
            target[x] = value;
        }
    }
}
