/*
 * Blurs an RGB image with a separable Gaussian in integer arithmetic. configure builds one weight
 * table per axis; apply then runs the horizontal pass from the image into m_rows and the vertical
 * pass from m_rows back into the image. Both passes add weighted bytes into 16-bit sums and divide
 * by 256, which relies on each table summing to exactly 256.
 */
#include <Radar/FMCW/StandardMode/RadarImageBlur.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kWeightSum = 256;

std::vector<uint16_t> gaussianKernel(float deviation, int radius)
{
    // Written as a negated comparison so that a NaN deviation also ends here. The single weight
    // 256 reproduces each byte: (256 * v + 128) >> 8 is v.
    if (radius <= 0 || !(deviation > 0.0f))
        return {kWeightSum};
    std::vector<double> exact(static_cast<size_t>(2 * radius + 1));
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i)
    {
        const double w = std::exp(-0.5 * (i * i) / (static_cast<double>(deviation) * deviation));
        exact[static_cast<size_t>(i + radius)] = w;
        total += w;
    }
    std::vector<uint16_t> kernel(exact.size());
    int sum = 0;
    for (size_t i = 0; i < exact.size(); ++i)
    {
        // With deviation 1 and radius 2 the rounded weights are 14, 63, 103, 63, 14. They add up
        // to 257, so the centre drops to 102.
        kernel[i] = static_cast<uint16_t>(std::lround(exact[i] / total * kWeightSum));
        sum += kernel[i];
    }
    // Rounding is settled in the centre, so that a flat image stays flat.
    kernel[static_cast<size_t>(radius)] =
        static_cast<uint16_t>(kernel[static_cast<size_t>(radius)] + kWeightSum - sum);
    return kernel;
}
} // namespace

void RadarImageBlur::configure(float deviationX, int radiusX, float deviationY, int radiusY)
{
    m_kernelX = gaussianKernel(deviationX, radiusX);
    m_kernelY = gaussianKernel(deviationY, radiusY);
}

void RadarImageBlur::apply(uint8_t* rgb, int width, int height)
{
    if (!rgb || width <= 0 || height <= 0 || !isActive())
        return;
    // The order is fixed: the column pass reads what the row pass left in m_rows. An axis with
    // radius 0 still runs its pass, as a plain copy.
    blurRows(rgb, width, height);
    blurColumns(rgb, width, height);
}

namespace
{
// sum[i] += w * source[i]: 8-bit samples, 16-bit sums (at most 255 x 256).
void addWeighted(uint16_t* __restrict sum, const uint8_t* __restrict source, uint16_t w, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        sum[i] = static_cast<uint16_t>(sum[i] + w * source[i]);
}

// The weights' sum (256) divided out, rounded.
void narrow(uint8_t* __restrict out, const uint16_t* __restrict sum, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((sum[i] + kWeightSum / 2) >> 8);
}
} // namespace

// Each row, padded with copies of its end pixels, is summed as shifted
// copies of itself; the columns are summed as whole rows. Every loop runs
// over contiguous bytes, which the compiler vectorises.
void RadarImageBlur::blurRows(const uint8_t* rgb, int width, int height)
{
    const int radius = radiusX();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    m_rows.resize(rowBytes * static_cast<size_t>(height));
    // Room for radius extra pixels of 3 bytes at both ends.
    m_paddedRow.resize(rowBytes + static_cast<size_t>(radius) * 6);
    m_sum.resize(rowBytes);
    uint16_t* sum = m_sum.data();
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = rgb + rowBytes * static_cast<size_t>(y);
        uint8_t* padded = m_paddedRow.data();
        for (int i = 0; i < radius; ++i)
        {
            std::memcpy(padded + 3 * i, row, 3);
            std::memcpy(padded + 3 * (radius + width + i), row + rowBytes - 3, 3);
        }
        std::memcpy(padded + 3 * radius, row, rowBytes);
        std::fill(sum, sum + rowBytes, uint16_t{0});
        // Tap k reads from k pixels into the padded row, so each output pixel x gets source pixel
        // x + k - radius, and k = radius is the pixel itself.
        for (size_t k = 0; k < m_kernelX.size(); ++k)
            addWeighted(sum, padded + 3 * k, m_kernelX[k], rowBytes);
        narrow(m_rows.data() + rowBytes * static_cast<size_t>(y), sum, rowBytes);
    }
}

void RadarImageBlur::blurColumns(uint8_t* rgb, int width, int height)
{
    const int radius = radiusY();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    m_sum.resize(rowBytes);
    uint16_t* sum = m_sum.data();
    for (int y = 0; y < height; ++y)
    {
        std::fill(sum, sum + rowBytes, uint16_t{0});
        for (size_t k = 0; k < m_kernelY.size(); ++k)
        {
            // Clamping repeats the edge rows without a padded copy: for y = 0 and radius 2 in a
            // tall enough image, the taps read rows 0, 0, 0, 1, 2.
            const int source = std::clamp(y + static_cast<int>(k) - radius, 0, height - 1);
            addWeighted(sum, m_rows.data() + rowBytes * static_cast<size_t>(source), m_kernelY[k], rowBytes);
        }
        narrow(rgb + rowBytes * static_cast<size_t>(y), sum, rowBytes);
    }
}
