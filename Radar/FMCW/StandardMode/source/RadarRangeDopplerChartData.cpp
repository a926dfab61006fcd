#include <Radar/FMCW/StandardMode/RadarRangeDopplerChartData.h>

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
// Display pixels from 90 % to 10 % of a step between two blocks of whole
// pixels of an image blurred with the given deviation (in its pixels) and
// drawn smoothly scaled by scale: linear between the pixels' centres.
double rampWidth(double scale, double deviation)
{
    constexpr int kReach = 16;
    double weights[2 * kReach + 1];
    double total = 0.0;
    for (int j = -kReach; j <= kReach; ++j)
    {
        weights[j + kReach] = deviation > 0.0 ? std::exp(-0.5 * j * j / (deviation * deviation)) : (j == 0);
        total += weights[j + kReach];
    }
    // The blurred pixel i of a step from 1 (pixels below 0) to 0.
    const auto level = [&](int i)
    {
        double v = 0.0;
        for (int j = -kReach; j <= kReach; ++j)
            v += i - j < 0 ? weights[j + kReach] / total : 0.0;
        return v;
    };
    // Where the level falls through v, in display pixels.
    const auto crossing = [&](double v)
    {
        for (int i = -kReach - 1; i <= kReach; ++i)
        {
            const double a = level(i);
            const double b = level(i + 1);
            if (a >= v && b < v)
                return (i + 0.5 + (a - v) / (a - b)) * scale;
        }
        return 0.0;
    };
    return crossing(0.1) - crossing(0.9);
}

// The deviation, in blurred pixels, that gives a step drawn scaled by scale
// the ramp of a Gaussian blur of the display's deviation: none when the
// smooth draw alone spreads it as far.
double blurForRamp(double scale, double displayDeviation)
{
    // 90 % to 10 % of a Gaussian: 2 x 1.2816 deviations.
    const double target = 2.5631 * displayDeviation;
    double low = 0.0;
    double high = 4.0;
    if (rampWidth(scale, low) >= target)
        return 0.0;
    for (int i = 0; i < 30; ++i)
    {
        const double middle = 0.5 * (low + high);
        (rampWidth(scale, middle) < target ? low : high) = middle;
    }
    return 0.5 * (low + high);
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
// reduced looks the same. A display whose blur would take more than
// kMaxBlurPixels is blurred at a bounded size instead (see there).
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
    int width = std::max(1, (m_displayWidth + kBlurScale - 1) / kBlurScale);
    int height = std::max(1, (m_displayHeight + kBlurScale - 1) / kBlurScale);
    const float deviation = (static_cast<float>(m_blurRadius) + 1.0f) / 3.3333f;
    float deviationX = deviation / kBlurScale;
    float deviationY = deviationX;
    int radiusX = (m_blurRadius + kBlurScale - 1) / kBlurScale;
    int radiusY = radiusX;
    if (static_cast<int64_t>(width) * height > kMaxBlurPixels)
    {
        const double mapPixels = static_cast<double>(m_width) * m_height;
        if (mapPixels <= kMaxBlurPixels)
        {
            const int factor = std::max(1, static_cast<int>(std::sqrt(kMaxBlurPixels / mapPixels)));
            width = static_cast<int>(m_width) * factor;
            height = static_cast<int>(m_height) * factor;
        }
        else
        {
            const double reduce = std::sqrt(mapPixels / kMaxBlurPixels);
            width = std::max(1, static_cast<int>(m_width / reduce));
            height = std::max(1, static_cast<int>(m_height / reduce));
        }
        const auto share = [&](int display, int blurred, float& axisDeviation, int& axisRadius)
        {
            const double scale = static_cast<double>(display) / static_cast<double>(blurred);
            axisDeviation = static_cast<float>(blurForRamp(scale, deviation));
            axisRadius = static_cast<int>(std::ceil(3.0f * axisDeviation));
        };
        share(m_displayWidth, width, deviationX, radiusX);
        share(m_displayHeight, height, deviationY, radiusY);
    }
    m_resample.configure(static_cast<int>(m_width), static_cast<int>(m_height), width, height);
    m_values.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    m_shown.resize(m_values.size() * 3);
    m_blur.configure(deviationX, radiusX, deviationY, radiusY);
}

QSize RadarRangeDopplerChartData::blurredSize() const
{
    return m_blurred ? QSize(m_resample.width(), m_resample.height()) : QSize();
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
