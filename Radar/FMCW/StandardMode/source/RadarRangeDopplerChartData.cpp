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

    const QByteArray header = QByteArray("P6 ") + QByteArray::number(m_width) + ' ' + QByteArray::number(m_height) +
                              " 255 ";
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
    if (radiusNow == m_blurRadius && displaySize.width() == m_displayWidth && displaySize.height() == m_displayHeight)
        return;
    m_blurRadius = radiusNow;
    m_displayWidth = displaySize.width();
    m_displayHeight = displaySize.height();
    configureBlur();
}

// The blur of the display (radius r, 2r + 1 samples, deviation (r + 1) /
// 3.3333 pixels) scaled to map pixels along each axis.
void RadarRangeDopplerChartData::configureBlur()
{
    constexpr int kMaxMapRadius = 64;
    const float deviation = (static_cast<float>(m_blurRadius) + 1.0f) / 3.3333f;
    auto scaled = [&](uint32_t mapPixels, int displayPixels, float& mapDeviation)
    {
        if (m_blurRadius == 0 || displayPixels <= 0 || mapPixels == 0)
            return 0;
        const float scale = static_cast<float>(mapPixels) / static_cast<float>(displayPixels);
        mapDeviation = deviation * scale;
        return std::min(kMaxMapRadius, static_cast<int>(std::lround(static_cast<float>(m_blurRadius) * scale)));
    };
    float deviationX = 0.0f;
    float deviationY = 0.0f;
    const int radiusX = scaled(m_width, m_displayWidth, deviationX);
    const int radiusY = scaled(m_height, m_displayHeight, deviationY);
    m_blur.configure(deviationX, radiusX, deviationY, radiusY);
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

RadarRangeDopplerChartData::Colour RadarRangeDopplerChartData::colourOf(float value) const
{
    const float t = value > static_cast<float>(m_dynamicRange) ? 255.0f : value * m_scale;
    size_t index = 0;
    if (std::isnan(t) || t > 255.0f)
        index = 0;
    else if (t < 0.0f)
        index = 255; // stronger than the strongest expected value
    else
        index = static_cast<size_t>(~static_cast<uint32_t>(t) & 0xFFu);
    return m_table[index];
}

void RadarRangeDopplerChartData::updatePixmap(QPixmap* pixmap)
{
    const std::shared_ptr<const qdx_Matrix_R_s> matrix = m_matrix;
    if (!pixmap || !matrix || !matrix->data || matrix->cols != m_width || matrix->rows != m_height)
        return;
    auto* out = reinterpret_cast<uint8_t*>(m_image.data()) + m_pixelOffset;
    for (uint32_t row = m_height; row-- > 0;)
    {
        const float* values = matrix->data + static_cast<size_t>(row) * matrix->stride;
        for (uint32_t column = 0; column < m_width; ++column)
        {
            const Colour colour = colourOf(-values[column]);
            *out++ = colour[0];
            *out++ = colour[1];
            *out++ = colour[2];
        }
    }
    auto* pixels = reinterpret_cast<uint8_t*>(m_image.data()) + m_pixelOffset;
    m_blur.apply(pixels, static_cast<int>(m_width), static_cast<int>(m_height));
    // A view of the pixels, no decoding: the pixmap takes its own copy.
    const QImage view(pixels, static_cast<int>(m_width), static_cast<int>(m_height), static_cast<int>(m_width) * 3,
                      QImage::Format_RGB888);
    pixmap->convertFromImage(view);
}
