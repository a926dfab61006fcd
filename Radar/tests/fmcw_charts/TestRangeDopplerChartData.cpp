#include <Radar/FMCW/StandardMode/RadarRangeDopplerChartData.h>

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Colour = RadarRangeDopplerChartData::Colour;

// A matrix with a row stride larger than its width, so that reading by
// width instead of stride shows.
std::shared_ptr<qdx_Matrix_R_s> makeMatrix(uint32_t rows, uint32_t cols, float fill = -200.0f)
{
    struct Owned
    {
        qdx_Matrix_R_s matrix{};
        std::vector<float> values;
    };
    auto owned = std::make_shared<Owned>();
    const uint32_t stride = cols + 3;
    owned->values.assign(static_cast<size_t>(rows) * stride, 12345.0f);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            owned->values[static_cast<size_t>(r) * stride + c] = fill;
    owned->matrix.data = owned->values.data();
    owned->matrix.rows = rows;
    owned->matrix.cols = cols;
    owned->matrix.stride = stride;
    return std::shared_ptr<qdx_Matrix_R_s>(owned, &owned->matrix);
}

void set(qdx_Matrix_R_s& m, uint32_t row, uint32_t col, float value)
{
    m.data[static_cast<size_t>(row) * m.stride + col] = value;
}

QRgb rgb(const Colour& c)
{
    return qRgb(c[0], c[1], c[2]);
}
} // namespace

TEST(RadarRangeDopplerChart, ColourTableAtItsEndsAndBandEdges)
{
    RadarRangeDopplerChartData data;
    EXPECT_EQ(data.dynamicRange(), 90u);
    EXPECT_FLOAT_EQ(data.scale(), 255.0f / 90.0f);
    // With scale 1 the value v picks index 255 - v directly.
    data.setDynamicRange(255);
    struct Case
    {
        int index;
        Colour colour;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},      {1, {15, 15, 0}},    {15, {239, 239, 0}}, {16, {255, 255, 0}},
        {17, {255, 253, 0}}, {95, {255, 128, 0}}, {96, {255, 127, 0}}, {175, {255, 0, 0}},
        {176, {255, 0, 0}},  {177, {253, 0, 0}},  {255, {128, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data.colourOf(static_cast<float>(255 - c.index)), c.colour) << "index " << c.index;
}

TEST(RadarRangeDopplerChart, ColourOfFollowsTheDynamicRange)
{
    RadarRangeDopplerChartData data;
    const Colour black{0, 0, 0};
    const Colour darkRed{128, 0, 0};
    // Attenuations (the negated dB value) with dynamic range 90.
    EXPECT_EQ(data.colourOf(0.0f), darkRed);
    EXPECT_EQ(data.colourOf(-0.0f), darkRed);
    data.setDynamicRange(255);
    const Colour index128 = data.colourOf(127.0f);
    data.setDynamicRange(90);
    EXPECT_EQ(data.colourOf(45.0f), index128);
    EXPECT_EQ(data.colourOf(90.0f), black);
    EXPECT_EQ(data.colourOf(100.0f), black);
    EXPECT_EQ(data.colourOf(1e9f), black);
    // Above the strongest expected value the colour saturates instead of
    // wrapping around to black; a missing value shows as nothing.
    EXPECT_EQ(data.colourOf(-3.0f), darkRed);
    EXPECT_EQ(data.colourOf(-std::numeric_limits<float>::infinity()), darkRed);
    EXPECT_EQ(data.colourOf(std::numeric_limits<float>::quiet_NaN()), black);

    // A narrower range stretches the colours: 30 dB down is already black.
    data.setDynamicRange(30);
    EXPECT_FLOAT_EQ(data.scale(), 8.5f);
    EXPECT_EQ(data.colourOf(30.0f), black);
    EXPECT_NE(data.colourOf(15.0f), black);
    // Dynamic range 0 keeps a usable scale.
    data.setDynamicRange(0);
    EXPECT_FLOAT_EQ(data.scale(), 255.0f);
    EXPECT_EQ(data.colourOf(0.0f), darkRed);
    EXPECT_EQ(data.colourOf(0.5f), black);
}

TEST(RadarRangeDopplerChart, ImageIsABinaryPpmWithTheFarthestRangeAtTheTop)
{
    RadarRangeDopplerChartData data;
    data.configure(3, 2, 90);
    auto matrix = makeMatrix(2, 3);
    set(*matrix, 0, 0, 0.0f);   // nearest range, first Doppler bin: strongest
    set(*matrix, 1, 2, -45.0f); // farthest range, last Doppler bin
    data.update(matrix);
    QPixmap pixmap;
    data.updatePixmap(&pixmap);

    const QByteArray header("P6 3 2 255 ");
    const QByteArray& ppm = data.image();
    ASSERT_EQ(ppm.size(), header.size() + 3 * 2 * 3);
    EXPECT_EQ(ppm.left(header.size()), header);
    const Colour strong = data.colourOf(0.0f);
    const Colour middle = data.colourOf(45.0f);
    const std::vector<uint8_t> expected{
        0,         0,         0,         0, 0, 0, middle[0], middle[1], middle[2], // top row = matrix row 1
        strong[0], strong[1], strong[2], 0, 0, 0, 0,         0,         0, // bottom row = matrix row 0
    };
    EXPECT_EQ(std::vector<uint8_t>(ppm.begin() + header.size(), ppm.end()), expected);

    ASSERT_EQ(pixmap.size(), QSize(3, 2));
    const QImage image = pixmap.toImage();
    EXPECT_EQ(image.pixel(0, 1), rgb(strong));
    EXPECT_EQ(image.pixel(2, 0), rgb(middle));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(RadarRangeDopplerChart, HeaderAndSizeOfALargerMap)
{
    RadarRangeDopplerChartData data;
    data.configure(128, 64, 90);
    data.update(makeMatrix(64, 128, -10.0f));
    QPixmap pixmap;
    data.updatePixmap(&pixmap);
    const QByteArray header("P6 128 64 255 ");
    EXPECT_EQ(data.image().left(header.size()), header);
    EXPECT_EQ(data.image().size() - header.size(), 24576);
    EXPECT_EQ(pixmap.size(), QSize(128, 64));
    EXPECT_EQ(pixmap.toImage().pixel(127, 63), rgb(data.colourOf(10.0f)));
}

TEST(RadarRangeDopplerChart, PixmapIsKeptWhenThereIsNothingCurrentToShow)
{
    RadarRangeDopplerChartData data;
    QPixmap pixmap(5, 5);
    pixmap.fill(Qt::blue);
    const qint64 key = pixmap.cacheKey();

    data.configure(128, 64, 90);
    data.updatePixmap(&pixmap); // no matrix yet
    EXPECT_EQ(pixmap.cacheKey(), key);

    data.update(makeMatrix(128, 64)); // rows and columns swapped: an older size
    data.updatePixmap(&pixmap);
    EXPECT_EQ(pixmap.cacheKey(), key);
    EXPECT_EQ(pixmap.toImage().pixel(0, 0), qRgb(0, 0, 255));

    data.updatePixmap(nullptr);

    // After a reconfiguration to the matrix's size it is drawn.
    data.configure(64, 128, 60);
    EXPECT_EQ(data.dynamicRange(), 60u);
    data.updatePixmap(&pixmap);
    EXPECT_EQ(pixmap.size(), QSize(64, 128));
    EXPECT_EQ(pixmap.toImage().pixel(0, 0), qRgb(0, 0, 0));
}

TEST(RadarRangeDopplerChart, ConfigureResizesToBlackAndRejectsNegativeSizes)
{
    RadarRangeDopplerChartData data;
    data.configure(2, 2, 90);
    const QByteArray header("P6 2 2 255 ");
    EXPECT_EQ(data.image(), header + QByteArray(12, '\0'));

    data.configure(-4, 3, -10);
    EXPECT_EQ(data.width(), 0u);
    EXPECT_EQ(data.height(), 3u);
    EXPECT_EQ(data.dynamicRange(), 0u);
    EXPECT_EQ(data.image(), QByteArray("P6 0 3 255 "));
}

TEST(RadarRangeDopplerChart, TheBlurSpreadsACellEvenlyAndKeepsAFlatMapFlat)
{
    // Shown 36 display pixels large, the blurred image is made at 18 x 18,
    // where the display's radius 8 is 4 pixels on each side of the cell's
    // two pixels (8 and 9).
    RadarRangeDopplerChartData data;
    data.configure(9, 9, 90);
    auto matrix = makeMatrix(9, 9);
    set(*matrix, 4, 4, 0.0f);
    data.update(matrix);
    data.setBlur(8, QSize(36, 36));
    QPixmap pixmap;
    data.updatePixmap(&pixmap);
    EXPECT_TRUE(data.isBlurred());
    ASSERT_EQ(pixmap.size(), QSize(18, 18));
    const QImage image = pixmap.toImage();
    const int peak = qRed(image.pixel(8, 8));
    const int strong = data.colourOf(0.0f)[0];
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, strong) << "the cell is spread";
    // Symmetric about the cell, falling off with distance, nothing beyond
    // the radius.
    for (int d = 0; d <= 5; ++d)
    {
        EXPECT_EQ(image.pixel(8 - d, 8), image.pixel(9 + d, 8)) << d;
        EXPECT_EQ(image.pixel(8, 8 - d), image.pixel(8, 9 + d)) << d;
        // Alike across and down, but for the rounding of the two passes.
        EXPECT_NEAR(qRed(image.pixel(8 - d, 8)), qRed(image.pixel(8, 8 - d)), 1) << d;
    }
    for (int d = 0; d < 4; ++d)
        EXPECT_GT(qRed(image.pixel(8 - d, 8)), qRed(image.pixel(7 - d, 8))) << d;
    EXPECT_EQ(image.pixel(3, 8), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(8, 14), qRgb(0, 0, 0));

    // A map of one value keeps its colour exactly, edges included.
    data.update(makeMatrix(9, 9, -30.0f));
    data.updatePixmap(&pixmap);
    const QRgb flat = rgb(data.colourOf(30.0f));
    const QImage flatImage = pixmap.toImage();
    for (const QPoint& p : {QPoint(0, 0), QPoint(8, 8), QPoint(17, 17), QPoint(0, 17)})
        EXPECT_EQ(flatImage.pixel(p), flat) << p.x() << "," << p.y();

    // Radius 0 shows the map sharp, at its own size.
    data.update(matrix);
    data.setBlur(0, QSize(36, 36));
    data.updatePixmap(&pixmap);
    EXPECT_FALSE(data.isBlurred());
    ASSERT_EQ(pixmap.size(), QSize(9, 9));
    EXPECT_EQ(pixmap.toImage().pixel(4, 4), rgb(data.colourOf(0.0f)));
    EXPECT_EQ(pixmap.toImage().pixel(3, 4), qRgb(0, 0, 0));
}
