// The rules that bring a metric into the SDK's bounds.

#include <Radar/FMCW/Common/MetricLimitRules.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace MetricLimitRules;

TEST(MetricLimitRules, PowerOfTwoRule)
{
    const struct
    {
        float v, lo, hi, expected;
    } cases[] = {
        {7.3f, 0.6f, 19.2f, 9.6f},          // log2(12.17) = 3.6: k = 4
        {9.6f, 0.6f, 19.2f, 9.6f},          // already a step
        {0.9f, 0.6f, 19.2f, 1.2f},          // log2(1.5) = 0.58: k = 1
        {0.8f, 0.6f, 19.2f, 0.6f},          // log2(1.33) = 0.42: k = 0
        {14.6f, 0.6f, 12.0f, 9.6f},         // k = 5 passes hi: one step lower
        {0.5f, 0.6f, 19.2f, 0.6f},          // below: lo is nearer
        {30.0f, 0.6f, 19.2f, 19.2f},        // above: the step hi rounds to
        {50.0f, 0.6f, 12.0f, 9.6f},         // above, hi no step: log2(20) = 4.3: k = 4
        {3.0f, 0.0f, 19.2f, 0.0f},          // a lower bound of 0 gives 0
        {0.0766f, 0.0191f, 2.45f, 0.0764f}, // speed resolution: 4 x lo
    };
    for (const auto& c : cases)
        EXPECT_NEAR(powerOfTwo(c.v, c.lo, c.hi), c.expected, 1e-4)
            << c.v << " in [" << c.lo << ", " << c.hi << "]";
}

TEST(MetricLimitRules, NearerBound)
{
    EXPECT_EQ(nearerBound(5u, 1u, 3u), 3u);
    EXPECT_EQ(nearerBound(0u, 1u, 3u), 1u);
    EXPECT_EQ(nearerBound(2u, 1u, 3u), 2u);
    EXPECT_EQ(nearerBound(4000000000u, 100000u, 2000000u), 2000000u);
    EXPECT_EQ(nearerBound(0u, 18u, 60u), 18u);
    EXPECT_FLOAT_EQ(nearerBound(0.05f, 0.1f, 5.0f), 0.1f);
    EXPECT_FLOAT_EQ(nearerBound(10.0f, 0.1f, 5.0f), 5.0f);
    // With one bound the value is not strictly nearer to lo: hi.
    EXPECT_FLOAT_EQ(nearerBound(1.0f, 2.0f, 2.0f), 2.0f);
}

TEST(MetricLimitRules, BoundsThatAreNotPositiveOnlyClamp)
{
    EXPECT_FLOAT_EQ(powerOfTwo(3.0f, -1.0f, 2.0f), 2.0f);
    EXPECT_TRUE(std::isfinite(powerOfTwo(1e-30f, 1e-38f, 1e38f)));
}
