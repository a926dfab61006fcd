#pragma once
// Gaussian blur of an RGB888 image in place: two separable passes with
// 8-bit integer weights, edges repeated. The buffers are kept from call to call,
// so an image of an unchanged size is blurred without allocating.

#include <cstdint>
#include <vector>

class RadarImageBlur
{
public:
    // Deviation in pixels and taps on each side, per axis; a radius of 0
    // leaves that axis sharp.
    void configure(float deviationX, int radiusX, float deviationY, int radiusY);
    bool isActive() const { return m_kernelX.size() > 1 || m_kernelY.size() > 1; }
    int radiusX() const { return static_cast<int>(m_kernelX.size() / 2); }
    int radiusY() const { return static_cast<int>(m_kernelY.size() / 2); }
    // rgb holds height rows of width pixels, 3 bytes each, without padding.
    void apply(uint8_t* rgb, int width, int height);

private:
    void blurRows(const uint8_t* rgb, int width, int height);
    void blurColumns(uint8_t* rgb, int width, int height);

    // Weights summing to 256, 2 x radius + 1 of them.
    std::vector<uint16_t> m_kernelX{256};
    std::vector<uint16_t> m_kernelY{256};
    // The image after the horizontal pass.
    std::vector<uint8_t> m_rows;
    std::vector<uint8_t> m_paddedRow;
    std::vector<uint16_t> m_sum;
};
