// The segmentation view's range axis in the metric units has the rings of
// metres, whatever size the view has.

#include "PluginWindow.h"

#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>

#include <Workspace.h>

using namespace Window;

namespace
{
class SegmentationAxis : public PluginWindow
{
protected:
    int ticks() const
    {
        QQuickItem* chart = item("segmentationChart");
        return chart ? chart->property("distanceTicks").toInt() : -1;
    }
    // The window lays itself out, and the chart learns its radius, when it
    // is drawn.
    int radius() const
    {
        m_harness->host().window()->grabWindow();
        m_harness->processEvents(20);
        QQuickItem* chart = item("segmentationChart");
        return chart ? chart->property("pixelRadius").toInt() : -1;
    }
    // The rings and the radius in a unit. A loaded machine lays a resized
    // window out over several passes, so the rings of two units are only
    // compared once both were read at one radius.
    struct Rings
    {
        int radius, count;
    };
    Rings ringsIn(const char* unit)
    {
        EXPECT_TRUE(m_harness->triggerAction(QLatin1String(unit)));
        m_harness->processEvents(20);
        const int r = radius();
        return {r, ticks()};
    }
};
} // namespace

TEST_F(SegmentationAxis, MetricUnitsShowTheRingsOfMetres)
{
    QQuickWindow* window = m_harness->host().window();
    ASSERT_NE(window, nullptr);
    window->resize(1400, 900);
    connectBoard();
    m_harness->host().workspace()->requestOpen(QStringLiteral("segmentation"));
    ASSERT_TRUE(runUntil([&] { return applied()->application() == RadarConstants::Segmentation; }));
    ASSERT_TRUE(runFrames(2));
    m_harness->host().workspace()->open(QStringLiteral("segmentation"));
    m_harness->processEvents(100);
    ASSERT_TRUE(m_harness->host().workspace()->isOpen(QStringLiteral("segmentation")));
    ASSERT_TRUE(runUntil([&] { return radius() > 0; }, 5000));
    // Window widths that leave the chart a radius of about 130 to 400 pixels.
    for (int width : {760, 900, 1000, 1100, 1400})
    {
        window->resize(width, 900);
        for (const char* unit : {"rangeUnit1", "rangeUnit2"})
        {
            Rings metres{}, other{};
            ASSERT_TRUE(runUntil(
                [&]
                {
                    other = ringsIn(unit);
                    metres = ringsIn("rangeUnit0");
                    return window->width() == width && metres.radius > 0 && metres.radius == other.radius;
                },
                20000))
                << "width " << width << ", " << unit;
            SCOPED_TRACE(QStringLiteral("radius %1, %2 rings in m")
                             .arg(metres.radius)
                             .arg(metres.count)
                             .toStdString());
            // How many rings fit depends on the radius the layout gives the
            // chart; the other units must show the same ones.
            EXPECT_GE(metres.count, 1);
            EXPECT_EQ(other.count, metres.count) << unit;
        }
    }
}
