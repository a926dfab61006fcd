#pragma once
// Resamples a map of values to another size by area: each output value is
// the mean of the source area it covers. An enlarged map keeps its cells as
// blocks (mixed only where an output pixel straddles two cells); a reduced
// one keeps every cell's share instead of dropping cells. A flat map stays
// exactly flat. The buffers are kept from call to call, so an unchanged size
// resamples without allocating.

#include <cstddef>
#include <cstdint>
#include <vector>

class RadarImageResample
{
public:
    // Sizes in values; does nothing when they are unchanged.
    void configure(int sourceWidth, int sourceHeight, int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    // source holds sourceHeight rows of sourceWidth values, stride values
    // apart, the first row at the bottom of the image when bottomUp; out
    // gets height rows of width values, the top row first.
    void apply(const float* source, size_t stride, bool bottomUp, float* out);

private:
    struct Tap
    {
        uint32_t index;
        float weight;
    };
    // Per output value of one axis: its taps are taps[offsets[i], offsets[i + 1]).
    struct Axis
    {
        std::vector<uint32_t> offsets;
        std::vector<Tap> taps;
    };
    static Axis makeAxis(int from, int to);

    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_width = 0;
    int m_height = 0;
    Axis m_columns;
    Axis m_rows;
    // The source resampled to the output's height, at the source's width.
    std::vector<float> m_rowsDone;
};
