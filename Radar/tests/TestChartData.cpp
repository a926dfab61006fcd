/*
 * Checks which points the time-domain and frequency-domain chart data hand out through their
 * iterators. The tests fill a data object, collect a series with walk() and compare points with
 * values worked out from the input. Samples encode their antenna, row and position, so a wrong
 * value shows which sample was read instead.
 */
#include <Radar/Common/RadarFrequencyDomainChartData.h>
#include <Radar/Common/RadarTimeDomainChartData.h>

#include <qdx/vector.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A frame whose sample (antenna a, chirp row r, sample s) is a*10000 + r*100 + s.
std::shared_ptr<const qdx_Frame_R_t> makeFrame(uint8_t antennas, uint32_t chirps, uint32_t samples)
{
    // The library's destroy function is the deleter, so the frame is freed with its last owner.
    std::shared_ptr<qdx_Frame_R_t> frame(qdx_frame_create_r(antennas, chirps, samples), qdx_frame_destroy_r);
    // Rows are addressed through the stride, which need not equal the sample count. Antenna 2, row
    // 4, sample 63 holds 20463.
    for (uint8_t a = 0; a < antennas; ++a)
        for (uint32_t r = 0; r < chirps; ++r)
            for (uint32_t s = 0; s < samples; ++s)
                frame->mat[a].data[r * frame->mat[a].stride + s] =
                    static_cast<float>(a * 10000 + r * 100 + s);
    return frame;
}

// Takes ownership of the iterator. A null iterator gives an empty vector, just as a series without
// points does.
std::vector<QPointF> walk(ISeriesChartData& data, int series)
{
    std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(series));
    std::vector<QPointF> points;
    if (!it)
        return points;
    while (it->hasNext())
        points.push_back(it->next());
    return points;
}
} // namespace

TEST(RadarTimeDomainChart, ListedChirpsAreConcatenatedWithMarkersBetween)
{
    RadarTimeDomainChartData data(true);
    const QVector<int> chirps{1, 5};
    data.setChirps(&chirps);
    data.reset(3);
    data.setFrame(makeFrame(3, 8, 64));

    // Three antennas plus the marker series, which comes last.
    EXPECT_EQ(data.seriesCount(), 4);
    for (int antenna = 0; antenna < 3; ++antenna)
    {
        const auto points = walk(data, antenna);
        // Two chirps of 64 samples; x runs on from 1 to 128 across both instead of starting again.
        ASSERT_EQ(points.size(), 128u);
        EXPECT_EQ(points.front(), QPointF(1, antenna * 10000));
        EXPECT_EQ(points[63], QPointF(64, antenna * 10000 + 63));
        EXPECT_EQ(points[64], QPointF(65, antenna * 10000 + 400)); // chirp 5 is row 4
        EXPECT_EQ(points.back(), QPointF(128, antenna * 10000 + 463));
    }
    // Two chirps have one boundary, marked at x = 64, the last sample of the first chirp.
    const auto markers = walk(data, 3);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0], QPointF(64, 0));
    EXPECT_EQ(data.iterator(4), nullptr);
    EXPECT_EQ(data.iterator(-1), nullptr);
}

TEST(RadarTimeDomainChart, WithoutChirpListShowsFirstChirpOnlyWhenMarkersAreOff)
{
    const QVector<int> empty;
    // A null list and an empty one must behave alike.
    for (const QVector<int>* list : {static_cast<const QVector<int>*>(nullptr), &empty})
    {
        RadarTimeDomainChartData plain(false);
        plain.setChirps(list);
        plain.reset(3);
        plain.setFrame(makeFrame(3, 4, 64));
        EXPECT_EQ(plain.seriesCount(), 3);
        for (int antenna = 0; antenna < 3; ++antenna)
        {
            const auto points = walk(plain, antenna);
            ASSERT_EQ(points.size(), 64u);
            EXPECT_EQ(points.back(), QPointF(64, antenna * 10000 + 63));
        }
        EXPECT_EQ(plain.iterator(3), nullptr);

        // With markers on, a missing list leaves all four series without an iterator, the antennas
        // included.
        RadarTimeDomainChartData marked(true);
        marked.setChirps(list);
        marked.reset(3);
        marked.setFrame(makeFrame(3, 4, 64));
        for (int series = 0; series < 4; ++series)
            EXPECT_EQ(marked.iterator(series), nullptr) << series;
    }
}

TEST(RadarTimeDomainChart, ChirpsOutsideTheFrameAreNeverRead)
{
    struct Case
    {
        QVector<int> chirps;
        size_t points;
    };
    // The frame has 4 rows of 16 samples, so a readable chirp adds 16 points. In {2, 9, 3} chirp 3
    // is valid but no longer reached; {4, 1} shows that the list need not ascend.
    const std::vector<Case> cases{
        {{9}, 0},        // first chirp beyond the 4 rows of the frame
        {{0, 2}, 0},     // chirp numbers start at 1
        {{2, 9, 3}, 16}, // the series ends before the missing chirp
        {{4, 1}, 32},
    };
    for (const Case& c : cases)
    {
        RadarTimeDomainChartData data(false);
        data.setChirps(&c.chirps);
        data.reset(1);
        data.setFrame(makeFrame(1, 4, 16));
        EXPECT_EQ(walk(data, 0).size(), c.points) << c.chirps.size();
    }
}

TEST(RadarTimeDomainChart, IteratorOutlivesClearAndNewFrames)
{
    RadarTimeDomainChartData data(false);
    data.reset(1);
    data.setFrame(makeFrame(1, 2, 8));
    std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(0));
    ASSERT_TRUE(it);
    // The test holds no pointer to the first frame, so after this call and clear() the iterator
    // itself must keep it alive.
    data.setFrame(makeFrame(1, 2, 8));
    data.clear();
    EXPECT_EQ(data.iterator(0), nullptr);
    int count = 0;
    while (it->hasNext())
    {
        // Row 0 of antenna 0 holds 0 to 7, so y equals the running count. Values alone cannot tell
        // the two frames apart.
        EXPECT_EQ(it->next().y(), count);
        ++count;
    }
    EXPECT_EQ(count, 8);
}

TEST(RadarFrequencyDomainChart, PointsFollowTheAxisAndStride)
{
    RadarFrequencyDomainChartData data;
    data.reset(2);
    std::shared_ptr<qdx_Vector_R_s> spectrum(qdx_vec_create_r(128), qdx_vec_destroy_r);
    for (uint32_t i = 0; i < 128; ++i)
        spectrum->data[i] = static_cast<float>(i) * 2.0f;
    // A strided view over every second element of the same data.
    auto strided = std::make_shared<qdx_Vector_R_s>(qdx_Vector_R_s{spectrum->data, 64, 2, 0});
    std::shared_ptr<const qdx_Vector_R_s> keepAlive = spectrum;
    // The second pointer refers to the view but shares ownership of the spectrum. The view itself
    // lives in the local variable strided, which must last as long as data uses it.
    data.setData({spectrum, std::shared_ptr<const qdx_Vector_R_s>(keepAlive, strided.get())});
    data.setAxis({0.0f, 63.5f, 0.5f});

    EXPECT_EQ(data.seriesCount(), 2);
    const auto points = walk(data, 0);
    // Point i lies at x = i * 0.5 with y = i * 2, so the last one, i = 127, is (63.5, 254).
    ASSERT_EQ(points.size(), 128u);
    EXPECT_EQ(points[1], QPointF(0.5, 2.0));
    EXPECT_EQ(points.back(), QPointF(63.5, 254.0));
    const auto every2nd = walk(data, 1);
    ASSERT_EQ(every2nd.size(), 64u);
    // Point 3 of the view is element 6 of the spectrum, hence y = 12, while x still counts points:
    // 3 * 0.5.
    EXPECT_EQ(every2nd[3], QPointF(1.5, 12.0));
    EXPECT_EQ(data.iterator(2), nullptr);
    EXPECT_EQ(data.iterator(-1), nullptr);
}

TEST(RadarFrequencyDomainChart, ClearResetsAxisAndHandsOutNothing)
{
    RadarFrequencyDomainChartData data;
    EXPECT_EQ(data.iterator(0), nullptr);
    std::shared_ptr<qdx_Vector_R_s> spectrum(qdx_vec_create_r(4), qdx_vec_destroy_r);
    data.setData({spectrum});
    data.setAxis({1.0f, 4.0f, 1.0f});
    // Taken before clear() to show that an iterator keeps the axis it was created with.
    std::unique_ptr<ISeriesChartData::Iterator> before(data.iterator(0));
    data.clear();
    EXPECT_EQ(data.iterator(0), nullptr);
    EXPECT_EQ(data.seriesCount(), 0);
    // The axis is deliberately not set again, so the x values show what clear() left.
    data.setData({spectrum});
    const auto points = walk(data, 0);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[3].x(), 0.0); // the axis is 0/0/0 after clear
    ASSERT_TRUE(before);
    // Skips the point at x = 1; the next one lies one step further, at 2.
    before->next();
    EXPECT_EQ(before->next().x(), 2.0);
}
