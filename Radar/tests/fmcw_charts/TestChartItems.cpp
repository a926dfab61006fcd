// The painted chart items: rendered straight into images, with pixel colours
// checked at positions computed from the chart geometry.

#include <Radar/FMCW/StandardMode/PixmapImage.h>
#include <Radar/FMCW/StandardMode/PolarChart.h>
#include <Radar/FMCW/StandardMode/RadarRangeDopplerChartData.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The item as the scene graph shows it: painted in item coordinates into
// its texture (of the item's size unless it set another), which is then
// drawn over the item, smoothly scaled for a smooth item.
QImage render(QQuickPaintedItem& item)
{
    const QSize size(static_cast<int>(item.width()), static_cast<int>(item.height()));
    const QSize textureSize = item.textureSize().isValid() ? item.textureSize() : size;
    QImage texture(textureSize, QImage::Format_ARGB32);
    texture.fill(Qt::transparent);
    QPainter painter(&texture);
    if (textureSize != size)
        painter.scale(static_cast<double>(textureSize.width()) / size.width(),
                      static_cast<double>(textureSize.height()) / size.height());
    item.paint(&painter);
    painter.end();
    if (textureSize == size)
        return texture;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter shown(&image);
    shown.setRenderHint(QPainter::SmoothPixmapTransform, item.smooth());
    shown.drawImage(QRect(QPoint(0, 0), size), texture);
    shown.end();
    return image;
}

// Geometry of a chart worked out from its fonts and size alone.
struct Geometry
{
    double cx;
    double cy;
    int r;
};

Geometry geometryOf(const PolarChart& chart)
{
    const int t = QFontMetrics(chart.axisTickFont()).height();
    const int l = QFontMetrics(chart.axisLabelFont()).height();
    const int r = std::min(static_cast<int>((chart.width() - 2 * (20 + t)) / 2),
                           static_cast<int>(chart.height() - (20 + t) - (l + 40)));
    return {chart.width() / 2, (20 + t + chart.height() - (l + 40) + r) / 2, r};
}

// Colour at chart angle (degrees, 0 up, positive right) and distance as a
// fraction of the radius.
QColor colourAt(const QImage& image, const Geometry& g, double angle, double fraction)
{
    const double a = angle * pi / 180.0;
    const int x = static_cast<int>(std::lround(g.cx + std::sin(a) * fraction * g.r));
    const int y = static_cast<int>(std::lround(g.cy - std::cos(a) * fraction * g.r));
    return image.pixelColor(x, y);
}

bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

std::string describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha())
        .toStdString();
}

const QColor white(255, 255, 255);
const QColor outside(225, 220, 221);
// The half-transparent segment fill over the white field of view.
const QColor occupied(183, 209, 231);

std::shared_ptr<qdx_Matrix_R_s> makeMatrix(uint32_t rows, uint32_t cols, std::vector<float>& values)
{
    auto matrix = std::make_shared<qdx_Matrix_R_s>();
    matrix->data = values.data();
    matrix->rows = rows;
    matrix->cols = cols;
    matrix->stride = cols;
    return matrix;
}
} // namespace

TEST(PixmapImage, PaintsTheMapStretchedOverTheItem)
{
    RadarRangeDopplerChartData data;
    data.configure(2, 2, 90);
    // Row 0 (nearest range) strongest on the left; row 1 black.
    std::vector<float> values{0.0f, -200.0f, -200.0f, -200.0f};
    data.update(makeMatrix(2, 2, values));

    PixmapImage item;
    item.setSize(QSizeF(60, 40));
    EXPECT_EQ(item.data(), nullptr);
    QImage image = render(item);
    EXPECT_EQ(image.pixelColor(10, 30), QColor(Qt::transparent)) << "nothing is drawn without data";

    ASSERT_TRUE(item.setProperty("data", QVariant::fromValue<IRangeDopplerChartData*>(&data)));
    EXPECT_EQ(item.data(), &data);
    image = render(item);
    const RadarRangeDopplerChartData::Colour strong = data.colourOf(0.0f);
    // The bottom-left quarter shows the strongest cell, the rest black.
    for (const QPoint& p : {QPoint(5, 25), QPoint(25, 35), QPoint(1, 38)})
        EXPECT_EQ(image.pixel(p), qRgb(strong[0], strong[1], strong[2])) << p.x() << "," << p.y();
    for (const QPoint& p : {QPoint(5, 5), QPoint(55, 35), QPoint(45, 10)})
        EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();

    // A matrix of another size keeps the last image on screen.
    std::vector<float> other(6, 0.0f);
    data.update(makeMatrix(3, 2, other));
    image = render(item);
    EXPECT_EQ(image.pixel(55, 35), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(5, 25), qRgb(strong[0], strong[1], strong[2]));
}

// How a step from the strongest colour to black looks along a line of the
// item: the widest jump between neighbouring pixels and the width of the
// ramp from 90 % to 10 % of the step, in item pixels.
struct Edge
{
    int strong = 0;
    int dark = 0;
    int widestJump = 0;
    int rampWidth = 0;
};

Edge edgeAlong(const std::vector<int>& reds)
{
    Edge edge;
    edge.strong = reds.front();
    edge.dark = reds.back();
    const int high = edge.dark + (edge.strong - edge.dark) * 9 / 10;
    const int low = edge.dark + (edge.strong - edge.dark) / 10;
    int firstBelowHigh = -1;
    int firstBelowLow = -1;
    for (size_t i = 0; i < reds.size(); ++i)
    {
        if (i > 0)
            edge.widestJump = std::max(edge.widestJump, std::abs(reds[i] - reds[i - 1]));
        if (firstBelowHigh < 0 && reds[i] < high)
            firstBelowHigh = static_cast<int>(i);
        if (firstBelowLow < 0 && reds[i] < low)
            firstBelowLow = static_cast<int>(i);
    }
    edge.rampWidth = firstBelowLow - firstBelowHigh;
    return edge;
}

TEST(PixmapImage, TheBlurLooksTheSameAtEveryMapAndItemSize)
{
    struct Case
    {
        int columns; // Doppler bins
        int rows;    // range bins
        int itemWidth;
        int itemHeight;
    };
    // The default map in a large and in a docked window and on screens of
    // 2560 and 3840 pixels, the small maps the options offer, and a map
    // larger than its item.
    const Case cases[] = {{256, 128, 1200, 900},  {256, 128, 490, 540}, {256, 128, 2560, 1400},
                          {256, 128, 3840, 2160}, {64, 64, 490, 540},   {64, 32, 490, 540},
                          {32, 64, 490, 540},     {64, 32, 3840, 2160}, {1024, 512, 490, 540}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.columns << " x " << c.rows << " in " << c.itemWidth << " x " << c.itemHeight);
        // The strongest value in the top-left quarter (far ranges, negative
        // speeds), black elsewhere.
        std::vector<float> values(static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows), -200.0f);
        for (int r = c.rows / 2; r < c.rows; ++r)
            for (int col = 0; col < c.columns / 2; ++col)
                values[static_cast<size_t>(r) * static_cast<size_t>(c.columns) + static_cast<size_t>(col)] =
                    0.0f;
        RadarRangeDopplerChartData data;
        data.configure(c.columns, c.rows, 90);
        data.update(makeMatrix(static_cast<uint32_t>(c.rows), static_cast<uint32_t>(c.columns), values));
        PixmapImage item;
        item.setSize(QSizeF(c.itemWidth, c.itemHeight));
        item.setBlurRadius(8);
        item.setData(&data);
        const QImage image = render(item);

        std::vector<int> across;
        for (int x = 0; x < c.itemWidth; ++x)
            across.push_back(qRed(image.pixel(x, c.itemHeight / 4)));
        std::vector<int> down;
        for (int y = 0; y < c.itemHeight; ++y)
            down.push_back(qRed(image.pixel(c.itemWidth / 4, y)));
        const int strong = data.colourOf(0.0f)[0];
        for (const Edge& edge : {edgeAlong(across), edgeAlong(down)})
        {
            EXPECT_EQ(edge.strong, strong);
            EXPECT_EQ(edge.dark, 0);
            // A Gaussian of deviation 2.7 pixels rises by at most 15 % of
            // the step per pixel and takes about 7 pixels from 90 % to 10 %.
            EXPECT_LE(edge.widestJump, strong / 5) << "a sharp edge";
            EXPECT_GE(edge.rampWidth, 5);
            EXPECT_LE(edge.rampWidth, 10);
        }
    }
}

TEST(PolarChart, DefaultsAndPropertyWrites)
{
    PolarChart chart;
    EXPECT_EQ(chart.property("angleTick").toDouble(), 15.0);
    EXPECT_EQ(chart.angleLeftTickCount(), -6);
    EXPECT_EQ(chart.angleRightTickCount(), 6);
    EXPECT_EQ(chart.property("distanceMax").toDouble(), 5.0);
    EXPECT_EQ(chart.property("distanceTicks").toInt(), 10);
    EXPECT_EQ(chart.property("axisLabel").toString(), QStringLiteral("Range"));
    EXPECT_TRUE(chart.axisTickFont().bold());
    EXPECT_TRUE(chart.axisLabelFont().bold());
    EXPECT_TRUE(chart.legendFont().bold());
    EXPECT_EQ(chart.segmentLabelFont().pixelSize(), 24);
    EXPECT_EQ(chart.targetFont().pixelSize(), 22);
    EXPECT_FALSE(chart.targetsVisible());
    EXPECT_EQ(chart.unitFactor(), 1.0);
    EXPECT_EQ(chart.unitPrecision(), 1);
    EXPECT_EQ(chart.pixelRadius(), 0);
    EXPECT_TRUE(chart.segments().empty());

    EXPECT_TRUE(chart.setProperty("angleLeftTickCount", -3));
    EXPECT_TRUE(chart.setProperty("angleRightTickCount", 4));
    EXPECT_TRUE(chart.setProperty("unitFactor", 100.0));
    EXPECT_TRUE(chart.setProperty("axisLabel", QStringLiteral("Distance")));
    EXPECT_EQ(chart.angleLeftTickCount(), -3);
    EXPECT_EQ(chart.property("angleRightTickCount").toInt(), 4);
    EXPECT_EQ(chart.unitFactor(), 100.0);
    EXPECT_EQ(chart.axisLabel(), QStringLiteral("Distance"));
    EXPECT_TRUE(chart.setProperty("angleLeftTickCount", -300));
    EXPECT_EQ(chart.angleLeftTickCount(), -128);
    // pixelRadius follows the painted size only.
    EXPECT_FALSE(chart.setProperty("pixelRadius", 5));
    EXPECT_EQ(chart.pixelRadius(), 0);
}

TEST(PolarChart, SegmentsActivityAndTargetsAreKept)
{
    PolarChart chart;
    chart.setSegments({40.9f, 40.0f, 39.2f});
    ASSERT_EQ(chart.segments().size(), 3u);
    const char* labels[] = {"S1", "S2", "S3"};
    const int widths[] = {40, 40, 39};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(chart.segments()[i].label, QString::fromLatin1(labels[i]));
        EXPECT_EQ(chart.segments()[i].width, widths[i]);
        EXPECT_FALSE(chart.segments()[i].active);
    }
    chart.setSegmentActivity(std::make_shared<QVector<int>>(QVector<int>{0, 2, 0}));
    EXPECT_FALSE(chart.segments()[0].active);
    EXPECT_TRUE(chart.segments()[1].active);
    // Extra entries belong to no segment; a shorter list leaves the rest.
    chart.setSegmentActivity(std::make_shared<QVector<int>>(QVector<int>{1, 1, 1, 1, 1}));
    chart.setSegmentActivity(std::make_shared<QVector<int>>(QVector<int>{0}));
    EXPECT_FALSE(chart.segments()[0].active);
    EXPECT_TRUE(chart.segments()[2].active);
    chart.setSegmentActivity(nullptr);

    // New segments start inactive.
    chart.setSegments({60.0f});
    ASSERT_EQ(chart.segments().size(), 1u);
    EXPECT_FALSE(chart.segments()[0].active);
}

TEST(PolarChart, RadiusFollowsTheSizeAndIsSignalledOnChange)
{
    PolarChart chart;
    QFont font = chart.axisTickFont();
    font.setPixelSize(12);
    chart.setAxisTickFont(font);
    chart.setAxisLabelFont(font);
    QSignalSpy spy(&chart, &PolarChart::pixelRadiusChanged);

    struct Case
    {
        QSizeF size;
        int emitted;
    };
    const Case cases[] = {
        {{600, 400}, 1}, // limited by the width
        {{600, 400}, 0}, // same size, same radius
        {{600, 200}, 1}, // limited by the height
        {{700, 200}, 0}, // wider, but still limited by the height
        {{60, 60}, 1},   // too small for a chart: radius 0, never negative
    };
    for (const Case& c : cases)
    {
        spy.clear();
        chart.setSize(c.size);
        render(chart);
        const Geometry g = geometryOf(chart);
        EXPECT_EQ(chart.pixelRadius(), std::max(0, g.r)) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(spy.count(), c.emitted) << c.size.width() << "x" << c.size.height();
    }
    const int t = QFontMetrics(font).height();
    chart.setSize(QSizeF(600, 400));
    render(chart);
    EXPECT_EQ(chart.pixelRadius(), (600 - 2 * (20 + t)) / 2);
}

TEST(PolarChart, FieldOfViewSegmentsAndSpokesLandWhereTheyShould)
{
    PolarChart chart;
    chart.setSize(QSizeF(600, 400));
    chart.setSegments({40.0f, 40.0f, 40.0f});
    // The leftmost segment (-60 to -20 degrees) is occupied.
    chart.setSegmentActivity(std::make_shared<QVector<int>>(QVector<int>{1, 0, 0}));
    const QImage image = render(chart);
    const Geometry g = geometryOf(chart);
    ASSERT_EQ(chart.pixelRadius(), g.r);
    ASSERT_GT(g.r, 100);

    struct Probe
    {
        double angle;
        double fraction;
        QColor expected;
        const char* what;
    };
    // Between the rings (multiples of 0.1) and away from spokes and labels.
    const Probe probes[] = {
        {-75, 0.45, outside, "left of the field of view"},
        {75, 0.45, outside, "right of the field of view"},
        {-52, 0.45, occupied, "occupied S1"},
        {-28, 0.45, occupied, "occupied S1"},
        {-8, 0.45, white, "free S2"},
        {8, 0.45, white, "free S2"},
        {52, 0.45, white, "free S3"},
        {-20, 0.45, Qt::black, "border S1/S2"},
        {20, 0.45, Qt::black, "border S2/S3"},
        {-60, 0.35, Qt::black, "left border of the field of view"},
        {180, 0.3, Qt::transparent, "below the centre nothing is drawn"},
        {8, 1.2, Qt::transparent, "outside the circle"},
    };
    for (const Probe& p : probes)
    {
        const QColor actual = colourAt(image, g, p.angle, p.fraction);
        EXPECT_TRUE(near(actual, p.expected, 4))
            << p.what << " at " << p.angle << " deg: " << describe(actual) << " expected "
            << describe(p.expected);
    }

    // The outer spoke at -90 degrees is a solid black line through the centre row.
    int black = 0;
    for (int x = static_cast<int>(g.cx - 0.9 * g.r); x < g.cx - 0.1 * g.r; ++x)
        for (int dy = -1; dy <= 1; ++dy)
            if (near(image.pixelColor(x, static_cast<int>(g.cy) + dy), Qt::black, 40))
            {
                ++black;
                break;
            }
    EXPECT_GT(black, static_cast<int>(0.75 * g.r));

    // A dashed grey ring at half the radius, nothing at 0.55.
    int grey = 0;
    int greyBetween = 0;
    for (int angle = -85; angle <= -65; ++angle)
    {
        for (double f : {0.5 - 1.0 / g.r, 0.5, 0.5 + 1.0 / g.r})
            grey += near(colourAt(image, g, angle + 0.5, f), QColor(192, 192, 192), 30) ? 1 : 0;
        greyBetween += near(colourAt(image, g, angle + 0.5, 0.55), QColor(192, 192, 192), 30) ? 1 : 0;
    }
    EXPECT_GT(grey, 3);
    EXPECT_EQ(greyBetween, 0);

    // Distance ticks hang below the rightmost spoke at every tenth of the radius.
    auto darkNear = [&](double x, int y)
    {
        for (int dx = -1; dx <= 1; ++dx)
            if (near(image.pixelColor(static_cast<int>(std::floor(x)) + dx, y), Qt::black, 60))
                return true;
        return false;
    };
    for (int k = 1; k <= 10; ++k)
        EXPECT_TRUE(darkNear(g.cx + k * g.r / 10.0, static_cast<int>(g.cy) + 3)) << "tick " << k;
    EXPECT_FALSE(darkNear(g.cx + 0.55 * g.r, static_cast<int>(g.cy) + 3)) << "no tick between";

    // One legend line per segment in the top-left corner, and no fourth.
    const int h = QFontMetrics(chart.legendFont()).height();
    auto inkInLine = [&](int line)
    {
        int ink = 0;
        for (int y = 20 + line * h; y < 20 + (line + 1) * h; ++y)
            for (int x = 20; x < 120; ++x)
                ink += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        return ink;
    };
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(inkInLine(line), 10) << "legend line " << line;
    EXPECT_EQ(inkInLine(3), 0);
}

TEST(PolarChart, WithoutSegmentsTheWholeHalfDiscIsOpen)
{
    PolarChart chart;
    chart.setSize(QSizeF(500, 400));
    const QImage image = render(chart);
    const Geometry g = geometryOf(chart);
    for (double angle : {-82.0, -37.0, 8.0, 52.0, 82.0})
        EXPECT_TRUE(near(colourAt(image, g, angle, 0.45), white)) << angle;

    // Spokes from -45 to 45 degrees: the open area is the chord over that arc.
    chart.setAngleLeftTickCount(-3);
    chart.setAngleRightTickCount(3);
    const QImage narrow = render(chart);
    struct Probe
    {
        double angle;
        double fraction;
        QColor expected;
    };
    const Probe probes[] = {
        {8, 0.85, white}, // beyond the chord line at 0.71 of the radius
        {-8, 0.85, white},
        {8, 0.45, Qt::transparent},   // between the centre and the chord line
        {-75, 0.45, Qt::transparent}, // outside the spokes
        {75, 0.85, Qt::transparent},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(colourAt(narrow, g, p.angle, p.fraction), p.expected))
            << p.angle << " deg at " << p.fraction << ": "
            << describe(colourAt(narrow, g, p.angle, p.fraction));
}

TEST(PolarChart, TargetsAreDrawnInTheColourOfTheirIdWhenVisible)
{
    PolarChart chart;
    chart.setSize(QSizeF(600, 400));
    chart.setSegments({40.0f, 40.0f, 40.0f});
    using Target = PolarChart::TrackedObject;
    auto targets = std::make_shared<QVector<Target>>();
    targets->append(Target{3, 2.5f, 30.0f, 0.0f});  // half the radius, right
    targets->append(Target{8, 1.5f, -45.0f, 0.0f}); // 0.3 of the radius, left
    targets->append(Target{5, 4.0f, 0.0f, 0.0f});   // straight ahead
    chart.setTargets(targets);
    const Geometry g = geometryOf(chart);

    // Beside the id text, inside the marker of radius 17.
    auto markerPixel = [&](const QImage& image, double angle, double fraction)
    {
        const double a = angle * pi / 180.0;
        const int x = static_cast<int>(std::lround(g.cx + std::sin(a) * fraction * g.r)) + 13;
        const int y = static_cast<int>(std::lround(g.cy - std::cos(a) * fraction * g.r)) + 3;
        return image.pixelColor(x, y);
    };

    QImage image = render(chart);
    EXPECT_TRUE(near(markerPixel(image, 30, 0.5), white)) << "hidden by default";

    chart.setTargetsVisible(true);
    image = render(chart);
    EXPECT_TRUE(near(markerPixel(image, 30, 0.5), QColor(150, 150, 0)))
        << describe(markerPixel(image, 30, 0.5));
    EXPECT_TRUE(near(markerPixel(image, -45, 0.3), QColor(0, 0, 0)))
        << describe(markerPixel(image, -45, 0.3));
    EXPECT_TRUE(near(markerPixel(image, 0, 0.8), QColor(150, 0, 150)))
        << describe(markerPixel(image, 0, 0.8));

    // The list is shared with the pipeline: a change there shows on the next paint.
    (*targets)[0].range = 1.0f;
    image = render(chart);
    EXPECT_TRUE(near(markerPixel(image, 30, 0.2), QColor(150, 150, 0)));
    EXPECT_FALSE(near(markerPixel(image, 30, 0.5), QColor(150, 150, 0)));

    // Without a range scale there is no position; nothing is drawn and nothing breaks.
    chart.setDistanceMax(0.0);
    render(chart);
}

TEST(ChartItemsQml, ItemsLoadAndTakeTheirPropertiesFromQml)
{
    qmlRegisterType<PixmapImage>("Radar", 1, 0, "PixmapImage");
    qmlRegisterType<PolarChart>("PolarChart", 1, 0, "PolarChart");
    qRegisterMetaType<IRangeDopplerChartData*>("IRangeDopplerChartData*");

    QQmlEngine engine;
    QList<QQmlError> warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& w) { warnings << w; });
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick 2.12
import Radar 1.0
import PolarChart 1.0
Item {
    width: 400; height: 300
    PixmapImage { objectName: "image"; anchors.fill: parent }
    PolarChart {
        objectName: "polar"
        anchors.fill: parent
        angleTick: 10
        angleLeftTickCount: -9
        angleRightTickCount: 9
        distanceMax: 7.5
        distanceTicks: 5
        axisLabel: "Distance"
        axisTickFont.pixelSize: 13
        targetsVisible: true
        unitFactor: 100
        unitPrecision: 0
    }
}
)",
                      QUrl(QStringLiteral("qrc:/ChartItemsTest.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    for (const QQmlError& w : warnings)
        ADD_FAILURE() << w.toString().toStdString();

    auto* polar = root->findChild<PolarChart*>(QStringLiteral("polar"));
    ASSERT_NE(polar, nullptr);
    EXPECT_EQ(polar->angleTick(), 10.0);
    EXPECT_EQ(polar->angleLeftTickCount(), -9);
    EXPECT_EQ(polar->angleRightTickCount(), 9);
    EXPECT_EQ(polar->distanceMax(), 7.5);
    EXPECT_EQ(polar->distanceTicks(), 5);
    EXPECT_EQ(polar->axisLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(polar->axisTickFont().pixelSize(), 13);
    EXPECT_TRUE(polar->axisTickFont().bold());
    EXPECT_TRUE(polar->targetsVisible());
    EXPECT_EQ(polar->unitFactor(), 100.0);
    EXPECT_EQ(polar->unitPrecision(), 0);
    EXPECT_EQ(polar->width(), 400.0);

    auto* image = root->findChild<PixmapImage*>(QStringLiteral("image"));
    ASSERT_NE(image, nullptr);
    RadarRangeDopplerChartData data;
    ASSERT_TRUE(image->setProperty("data", QVariant::fromValue<IRangeDopplerChartData*>(&data)));
    EXPECT_EQ(image->data(), &data);
    image->setData(nullptr);
}
