/*
 * Checks how a bounded line of points is stored and read back. The tests size the ring with reset,
 * fill it with add, and read it through the iterator from iterator(0), oldest point first. The
 * latest point is also checked on its own, since it is known even when no ring exists. The last
 * test shares one data object between a writing thread and a reading one.
 */
#include <Radar/FMCW/StandardMode/RadarPresenceSensingChartData.h>

#include "ChartsTestPrinting.h"
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The caller owns the iterator, so it is held in a unique_ptr. A null iterator means there is
// nothing to draw and comes back as an empty vector.
std::vector<QPointF> walk(ISeriesChartData& data)
{
    std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(0));
    std::vector<QPointF> points;
    if (!it)
        return points;
    while (it->hasNext())
        points.push_back(it->next());
    return points;
}

// A braced list cannot be an operand of the == inside EXPECT_EQ, so this turns it into a vector.
std::vector<QPointF> pointsOf(std::initializer_list<QPointF> list)
{
    return std::vector<QPointF>(list);
}
} // namespace

TEST(RadarPresenceSensingChart, EmptyRingGivesNoIterator)
{
    RadarPresenceSensingChartData data;
    EXPECT_TRUE(data.isValid());
    EXPECT_EQ(data.seriesCount(), 1);
    EXPECT_EQ(data.iterator(0), nullptr) << "no ring yet";
    data.reset(10);
    EXPECT_EQ(data.iterator(0), nullptr) << "ring without points";
    EXPECT_EQ(data.seriesCount(), 1);
}

TEST(RadarPresenceSensingChart, FirstPointIsPrecededByAStartAtTimeZero)
{
    RadarPresenceSensingChartData data;
    data.reset(10);
    data.add(QPointF(0.5, 1.0));
    EXPECT_EQ(walk(data), pointsOf({{0.0, 1.0}, {0.5, 1.0}}));
    data.add(QPointF(0.6, 0.0));
    EXPECT_EQ(walk(data), pointsOf({{0.0, 1.0}, {0.5, 1.0}, {0.6, 0.0}}));

    // A reset starts a new line, again from time 0.
    data.reset(10);
    EXPECT_EQ(data.iterator(0), nullptr);
    // The start takes its y from the first point of the new line: (0, 0) here, although the line
    // before the reset started at (0, 1).
    data.add(QPointF(3.0, 0.0));
    EXPECT_EQ(walk(data), pointsOf({{0.0, 0.0}, {3.0, 0.0}}));
}

TEST(RadarPresenceSensingChart, FullRingShowsTheLastPointsOldestFirst)
{
    RadarPresenceSensingChartData data;
    data.reset(301);
    // 305 adds plus the start make 306 points for 301 places, so the five oldest drop out and x =
    // 5 leads, with y = 5 % 2 = 1.
    for (int i = 1; i <= 305; ++i)
        data.add(QPointF(i, i % 2));
    const std::vector<QPointF> points = walk(data);
    ASSERT_EQ(points.size(), 301u);
    // The start point and the first four adds were overwritten.
    EXPECT_EQ(points.front(), QPointF(5, 1));
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(points[i].x(), 5.0 + static_cast<double>(i)) << i;
    EXPECT_EQ(points.back(), QPointF(305, 1));
}

TEST(RadarPresenceSensingChart, RingOfOneHoldsOnlyTheLatestPoint)
{
    RadarPresenceSensingChartData data;
    data.reset(1);
    // The start (0, 1) goes in first and is at once overwritten by this point, as the ring has a
    // single place.
    data.add(QPointF(0.1, 1.0));
    EXPECT_EQ(walk(data), pointsOf({{0.1, 1.0}}));
    data.add(QPointF(0.2, 0.0));
    EXPECT_EQ(walk(data), pointsOf({{0.2, 0.0}}));
}

TEST(RadarPresenceSensingChart, IteratorIsASnapshot)
{
    RadarPresenceSensingChartData data;
    data.reset(4);
    data.add(QPointF(1, 1));
    std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(0));
    ASSERT_TRUE(it);
    // None of these three changes may reach the iterator taken above, which still yields the start
    // and the first point.
    data.add(QPointF(2, 1));
    data.reset(4);
    data.clear();
    std::vector<QPointF> seen;
    while (it->hasNext())
        seen.push_back(it->next());
    EXPECT_EQ(seen, pointsOf({{0, 1}, {1, 1}}));
}

TEST(RadarPresenceSensingChart, LastPointFollowsAddsAndClear)
{
    RadarPresenceSensingChartData data;
    // Without a ring nothing is stored, but the latest state is still known.
    data.add(QPointF(1, 1));
    EXPECT_EQ(data.lastPoint(), QPointF(1, 1));
    EXPECT_EQ(data.iterator(0), nullptr);

    data.reset(5);
    data.add(QPointF(2, 0));
    EXPECT_EQ(data.lastPoint(), QPointF(2, 0));
    EXPECT_EQ(data.property("lastPoint").toPointF(), QPointF(2, 0));
    EXPECT_TRUE(data.setProperty("lastPoint", QPointF(7, 1)));
    EXPECT_EQ(data.lastPoint(), QPointF(7, 1));

    data.clear();
    EXPECT_EQ(data.lastPoint(), QPointF(0, 0));
    EXPECT_EQ(data.iterator(0), nullptr);
    EXPECT_EQ(data.seriesCount(), 1);
}

// The worker adds and resets while the GUI thread iterates; every snapshot
// must be a run of consecutive points in time order (run under the
// sanitizers this also checks the locking).
TEST(RadarPresenceSensingChart, SnapshotsStayOrderedWhileAnotherThreadWrites)
{
    RadarPresenceSensingChartData data;
    data.reset(50);
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            int x = 1;
            while (!stop.load())
            {
                data.add(QPointF(x, 1));
                // x keeps counting across a reset, so the line after the first one starts at (0,
                // 1) and jumps to 997.
                if (++x % 997 == 0)
                    data.reset(50);
            }
        });
    int snapshots = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends after 500 non-empty snapshots, or at the deadline on a slow machine. Snapshots caught
    // between a reset and the next add are empty and don't count.
    for (int round = 0; snapshots < 500 && std::chrono::steady_clock::now() < deadline; ++round)
    {
        const std::vector<QPointF> points = walk(data);
        if (points.empty())
            continue;
        ++snapshots;
        ASSERT_LE(points.size(), 50u);
        for (size_t i = 1; i < points.size(); ++i)
        {
            // A start point (0, y) may only lead the line.
            ASSERT_LT(points[i - 1].x(), points[i].x()) << "round " << round << " index " << i;
            // The step from the start to the first real point can be any size, so only later pairs
            // must be exactly 1 apart.
            if (points[i - 1].x() > 0.0)
            {
                ASSERT_EQ(points[i].x(), points[i - 1].x() + 1.0) << "round " << round << " index " << i;
            }
        }
        (void)data.lastPoint();
    }
    // The writer loops until it sees this flag, so it must be set before join.
    stop = true;
    writer.join();
    EXPECT_GT(snapshots, 0);
}
