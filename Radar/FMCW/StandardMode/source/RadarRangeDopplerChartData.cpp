#include "RadarRangeDopplerChartData.h"

#include <QImage>
#include <QPixmap>
#include <QSize>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Black to yellow, yellow to orange, orange to red, red to dark red.
std::array<RadarRangeDopplerChartData::Colour, 256> makeColourTable()
{
    std::array<RadarRangeDopplerChartData::Colour, 256> table{};
    for (int i = 0; i < 256; ++i)
    {
        int red = 0;
        int green = 0;
        if (i < 16)
        {
            red = i * 255 / 16;
            green = red;
        }
        else if (i < 96)
        {
            red = 255;
            green = 256 - 128 * (i - 15) / 80;
        }
        else if (i < 176)
        {
            red = 255;
            green = 128 - 128 * (i - 95) / 80;
        }
        else
        {
            red = 256 - 128 * (i - 175) / 80;
        }
        table[static_cast<size_t>(i)] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), 0};
    }
    return table;
}
} // namespace

RadarRangeDopplerChartData::RadarRangeDopplerChartData() : m_table(makeColourTable())
{
    configure(0, 0, 90);
}

void RadarRangeDopplerChartData::configure(int width, int height, int dynamicRange)
{
    m_width = width > 0 ? static_cast<uint32_t>(width) : 0u;
    m_height = height > 0 ? static_cast<uint32_t>(height) : 0u;
    setDynamicRange(dynamicRange > 0 ? static_cast<uint32_t>(dynamicRange) : 0u);
    // The image lives in one QByteArray, whose size is an int: a size that
    // does not fit leaves an empty image rather than a wrapped count.
    constexpr uint64_t kMaxPixelBytes = static_cast<uint64_t>(std::numeric_limits<int>::max()) - 64;
    if (static_cast<uint64_t>(m_width) * m_height * 3 > kMaxPixelBytes)
    {
        m_width = 0;
        m_height = 0;
    }

    const QByteArray header =
        QByteArray("P6 ") + QByteArray::number(m_width) + ' ' + QByteArray::number(m_height) + " 255 ";
    const size_t pixelBytes = static_cast<size_t>(m_width) * m_height * 3;
    m_pixelOffset = header.size();
    m_image.resize(m_pixelOffset + static_cast<int>(pixelBytes));
    std::memcpy(m_image.data(), header.constData(), static_cast<size_t>(m_pixelOffset));
    std::memset(m_image.data() + m_pixelOffset, 0, pixelBytes);
    configureBlur();
}

void RadarRangeDopplerChartData::setBlur(int radius, const QSize& displaySize)
{
    const int radiusNow = std::max(0, radius);
    if (radiusNow == m_blurRadius && displaySize.width() == m_displayWidth &&
        displaySize.height() == m_displayHeight)
        return;
    m_blurRadius = radiusNow;
    m_displayWidth = displaySize.width();
    m_displayHeight = displaySize.height();
    configureBlur();
}

// The blur of the display (radius r, 2r + 1 samples, deviation (r + 1) /
// 3.3333 pixels, the usual deviation of such a blur) is made on the map
// resampled to the display's size divided by kBlurScale, with radius and
// deviation divided alike, whatever the map's size: a map enlarged or
// reduced looks the same.
void RadarRangeDopplerChartData::configureBlur()
{
    m_blurred = m_blurRadius > 0 && m_displayWidth > 0 && m_displayHeight > 0 && m_width > 0 && m_height > 0;
    if (!m_blurred)
    {
        m_resample.configure(0, 0, 0, 0);
        m_values.clear();
        m_shown.clear();
        m_blur.configure(0.0f, 0, 0.0f, 0);
        return;
    }
    const int width = std::max(1, (m_displayWidth + kBlurScale - 1) / kBlurScale);
    const int height = std::max(1, (m_displayHeight + kBlurScale - 1) / kBlurScale);
    m_resample.configure(static_cast<int>(m_width), static_cast<int>(m_height), width, height);
    m_values.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    m_shown.resize(m_values.size() * 3);
    const float deviation = (static_cast<float>(m_blurRadius) + 1.0f) / 3.3333f / kBlurScale;
    const int radius = (m_blurRadius + kBlurScale - 1) / kBlurScale;
    m_blur.configure(deviation, radius, deviation, radius);
}

void RadarRangeDopplerChartData::setDynamicRange(uint32_t dB)
{
    m_dynamicRange = dB;
    m_scale = dB == 0 ? 255.0f : 255.0f / static_cast<float>(dB);
}

void RadarRangeDopplerChartData::update(std::shared_ptr<const qdx_Matrix_R_s> matrix)
{
    m_matrix = std::move(matrix);
}

void RadarRangeDopplerChartData::colour(const float* values, size_t count, uint8_t* out) const
{
    for (size_t i = 0; i < count; ++i, out += 3)
    {
        const Colour& c = m_table[indexOf(-values[i])];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
    }
}

void RadarRangeDopplerChartData::updatePixmap(QPixmap* pixmap)
{
    const std::shared_ptr<const qdx_Matrix_R_s> matrix = m_matrix;
    if (!pixmap || !matrix || !matrix->data || matrix->cols != m_width || matrix->rows != m_height)
        return;
    if (m_blurred)
    {
        // Resampled as values, so that only the pixels shown are coloured.
        m_resample.apply(matrix->data, matrix->stride, true, m_values.data());
        const int width = m_resample.width();
        const int height = m_resample.height();
        colour(m_values.data(), m_values.size(), m_shown.data());
        m_blur.apply(m_shown.data(), width, height);
        const QImage view(m_shown.data(), width, height, width * 3, QImage::Format_RGB888);
        pixmap->convertFromImage(view);
        return;
    }
    auto* pixels = reinterpret_cast<uint8_t*>(m_image.data()) + m_pixelOffset;
    uint8_t* out = pixels;
    for (uint32_t row = m_height; row-- > 0; out += static_cast<size_t>(m_width) * 3)
        colour(matrix->data + static_cast<size_t>(row) * matrix->stride, m_width, out);
    // A view of the pixels, no decoding: the pixmap takes its own copy.
    const QImage view(pixels, static_cast<int>(m_width), static_cast<int>(m_height),
                      static_cast<int>(m_width) * 3, QImage::Format_RGB888);
    pixmap->convertFromImage(view);
}
