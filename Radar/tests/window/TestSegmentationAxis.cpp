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
        m_harness->processEvents(50);
        radius();
        ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("rangeUnit0")));
        m_harness->processEvents(20);
        const int metres = ticks();
        SCOPED_TRACE(QStringLiteral("radius %1, %2 rings in m").arg(radius()).arg(metres).toStdString());
        // How many rings fit depends on the radius the layout gives the chart;
        // the other units must show the same ones.
        EXPECT_GE(metres, 1);
        for (const char* unit : {"rangeUnit1", "rangeUnit2"})
        {
            ASSERT_TRUE(m_harness->triggerAction(QLatin1String(unit)));
            m_harness->processEvents(20);
            EXPECT_EQ(ticks(), metres) << unit;
        }
    }
}
