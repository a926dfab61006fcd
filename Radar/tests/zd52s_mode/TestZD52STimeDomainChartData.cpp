// I and Q of the first pulse of a Doppler frame as two chart series.

#include <Radar/Doppler/ZD52/StandardMode/ZD52STimeDomainChartData.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A frame of `pulses` pulses of `samples` samples; sample k of pulse p holds
// (p * 1000 + k, -(p * 1000 + k) - 0.5), so I and Q and the pulse can be
// told apart.
std::shared_ptr<qdx_Velume_Frame_C_t> makeFrame(uint8_t pulses, uint32_t samples)
{
    // The frame comes from the C library and goes back through its own destroy function, which the
    // shared pointer calls when the last holder lets go. If creation fails, the pointer is null
    // and the loop is skipped.
    std::shared_ptr<qdx_Velume_Frame_C_t> frame(qdx_velume_frame_create_c(pulses, 1, samples),
                                                qdx_velume_frame_destroy_c);
    for (uint8_t p = 0; frame && p < pulses; ++p)
        for (uint32_t k = 0; k < samples; ++k)
            frame->mat[p].data[k] = qdx_Complex_t{float(p * 1000 + k), -float(p * 1000 + k) - 0.5f};
    return frame;
}

std::vector<QPointF> points(ISeriesChartData& data, int series)
{
    std::vector<QPointF> result;
    // The caller owns the iterator. A null one, for a series without data, gives an empty vector.
    std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(series));
    while (it && it->hasNext())
        result.push_back(it->next());
    return result;
}
} // namespace

TEST(ZD52STimeDomainChartData, SeriesAreIAndQOfTheFirstPulse)
{
    ZD52STimeDomainChartData data;
    data.reset(2);
    EXPECT_TRUE(data.isValid());
    EXPECT_EQ(data.seriesCount(), 2);
    // Three pulses, so that values taken from pulse 1 or 2 would stand out.
    data.setFrame(makeFrame(3, 128));

    const std::vector<QPointF> i = points(data, 0);
    const std::vector<QPointF> q = points(data, 1);
    ASSERT_EQ(i.size(), 128u);
    ASSERT_EQ(q.size(), 128u);
    for (size_t k = 0; k < 128; ++k)
    {
        // The x values count samples from 1: sample 3 is drawn at x = 4, with I = 3 and Q = -3.5.
        EXPECT_DOUBLE_EQ(i[k].x(), double(k + 1));
        EXPECT_DOUBLE_EQ(q[k].x(), double(k + 1));
        // Pulse 0 only: values below 1000.
        EXPECT_DOUBLE_EQ(i[k].y(), double(k));
        EXPECT_DOUBLE_EQ(q[k].y(), -double(k) - 0.5);
    }
}

TEST(ZD52STimeDomainChartData, NoIteratorWithoutDataOrForOtherSeries)
{
    struct Case
    {
        const char* what;
        std::shared_ptr<const qdx_Velume_Frame_C_t> frame;
        int series;
    };
    // Has no pulses and a null matrix, so it needs no destroy function.
    auto noPulses = std::make_shared<qdx_Velume_Frame_C_t>(qdx_Velume_Frame_C_t{0, nullptr});
    const std::vector<Case> cases{
        {"no frame", nullptr, 0},
        {"no pulse", noPulses, 0},
        {"series 2", makeFrame(1, 8), 2},
        {"series -1", makeFrame(1, 8), -1},
        {"presence chart series", makeFrame(1, 8), 4},
    };
    for (const Case& c : cases)
    {
        ZD52STimeDomainChartData data;
        data.reset(2);
        data.setFrame(c.frame);
        std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(c.series));
        EXPECT_FALSE(it) << c.what;
    }
}

TEST(ZD52STimeDomainChartData, IteratorOutlivesANewFrameAndClear)
{
    ZD52STimeDomainChartData data;
    data.reset(2);
    data.setFrame(makeFrame(1, 4));
    // Opened on the four-sample frame, before that frame is replaced and the data cleared.
    std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(1));
    ASSERT_NE(it, nullptr);
    data.setFrame(makeFrame(1, 16));
    data.clear();
    EXPECT_EQ(data.seriesCount(), 0);
    // After clearing, even series 0 has no iterator.
    EXPECT_EQ(data.iterator(0), nullptr);

    int count = 0;
    while (it->hasNext())
    {
        EXPECT_DOUBLE_EQ(it->next().y(), -double(count) - 0.5);
        ++count;
    }
    // Four points, not 16: the iterator still reads the frame it was opened on, so it must keep
    // that frame alive itself.
    EXPECT_EQ(count, 4);
}
