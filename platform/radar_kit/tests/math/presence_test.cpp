// Presence sensing on synthetic frame sequences: motion kinds, confirm
// counts and the range hysteresis.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "alloc_failure.h"
#include "qdx/error.h"
#include "qdx/presence_sensing.h"
#include "qdx/test_hooks.h"
#include "spectrum_fixtures.h"

using namespace qdx_test;

namespace
{

// Feeds synthetic radar frames to the presence detector and checks its detections and its
// confirmed state. A configuration fixes the geometry, a Scene turns targets into sample matrices
// of matching size, and the fixture's run passes them to one detector in order. Both the detector
// and the scene carry state from frame to frame, so a sequence must keep using the same pair,
// while separate cases create new ones.
constexpr uint32_t kSamples = 64, kChirps = 16;
// Speed of light over twice the bandwidth: 3e8 / (2 * 1e9) = 0.15 m. It must follow the
// frequencies set in config, since the scene uses it to place targets.
constexpr double kBinMetres = 0.15; // 1 GHz over 64 samples, 64-point FFT

qdx_PresenceSensing_Config_t config(float minRange, float maxRange, float hysteresis, uint32_t presenceCount,
                                    uint32_t absenceCount)
{
    // Zeroes the whole record first, so a field not set below has a defined value.
    qdx_PresenceSensing_Config_t c{};
    c.macro_threshold_db = QDX_PRESENCE_SENSING_DEFAULT_MACRO_THRESHOLD_DB;
    c.micro_threshold_db = QDX_PRESENCE_SENSING_DEFAULT_MICRO_THRESHOLD_DB;
    c.min_detection_range_m = minRange;
    c.max_detection_range_m = maxRange;
    c.range_hysteresis_percentage = hysteresis;
    c.presence_confirm_count = presenceCount;
    c.absence_confirm_count = absenceCount;
    c.device_config.sample_rate_hz = 1000000;
    c.device_config.rx_mask = 1;
    c.device_config.tx_mask = 1;
    c.device_config.lower_frequency_hz = 60000000000ull;
    c.device_config.upper_frequency_hz = 61000000000ull;
    c.device_config.num_samples_per_chirp = kSamples;
    c.device_config.num_chirps_per_frame = kChirps;
    // Sixteen chirps at 0.5 ms take 8 ms, which fits well inside the 100 ms frame period set next.
    c.device_config.chirp_repetition_time_s = 5e-4f;
    c.device_config.frame_repetition_time_s = 0.1f;
    return c;
}

// A scene: what a board's first antenna sees in frame number t.
struct Target
{
    double rangeM;
    double dopplerCyclesPerFrame; // walking: phase turns within one frame
    double phaseStepPerFrame;     // breathing: phase change from frame to frame
    double amplitude;
};

// Keeps the random generator and the frame number between calls, so that a target's phase moves on
// from one frame to the next. The seed makes the noise repeatable from run to run.
class Scene
{
public:
    explicit Scene(uint32_t seed) : rng_(seed) {}
    RealMatrix frame(const std::vector<Target>& targets)
    {
        RealMatrix f(kChirps, kSamples);
        // The standard deviation is a hundredth of the 0.01 amplitude used for moving targets, so
        // noise alone should not decide a result.
        std::normal_distribution<double> noise(0.0, 1e-4);
        for (uint32_t m = 0; m < kChirps; ++m)
            for (uint32_t n = 0; n < kSamples; ++n)
            {
                // The constant 0.5 does not vary along a chirp, so it belongs to range bin zero,
                // below the minimum ranges of 0.5 m and 1.0 m used in the tests.
                double v = 0.5 + noise(rng_);
                for (const Target& t : targets)
                {
                    const double bin = t.rangeM / kBinMetres;
                    // Three phase terms add up: the range tone along the samples, the Doppler turn
                    // along the chirps and a step per frame. The first two are in turns and are
                    // scaled by 2 pi, while the last is in radians and stays outside that factor.
                    // A target at 1.5 m gives bin 10, that is ten cycles per chirp.
                    v += t.amplitude *
                         std::cos(2 * kPi * (bin * n / kSamples + t.dopplerCyclesPerFrame * m / kChirps) +
                                  t.phaseStepPerFrame * frameNo_);
                }
                f.at(m, n) = float(v);
            }
        // Advances once per frame, even an empty one, so phase keeps its timing across gaps.
        ++frameNo_;
        return f;
    }

private:
    std::mt19937 rng_;
    uint32_t frameNo_ = 0;
};

class KitPresence : public ::testing::Test
{
protected:
    void SetUp() override { qdx_error_get_and_clear(); }

    // Runs the frames; returns the frame detections and the states.
    std::vector<std::pair<uint32_t, uint32_t>> run(qdx_PresenceSensing_s* ps, Scene& scene,
                                                   const std::vector<std::vector<Target>>& frames)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& targets : frames)
        {
            RealMatrix f = scene.frame(targets);
            qdx_PresenceSensing_Result_t r{};
            qdx_presencesensing_run(ps, &f.m, &r);
            // A rejected frame would leave the result at zero and could pass for absence, so
            // errors are checked for each frame.
            EXPECT_EQ(qdx_error_get(), 0u);
            out.emplace_back(r.frame_detection, r.state);
            // The returned pairs hold only detection and state; range and motion level of the
            // final frame are read from here.
            last_ = r;
        }
        return out;
    }
    qdx_PresenceSensing_Result_t last_{};
};

constexpr uint32_t P = QDX_PRESENCE_SENSING_STATE_PRESENCE;
constexpr uint32_t A = QDX_PRESENCE_SENSING_STATE_ABSENCE;

TEST_F(KitPresence, DetectsWalkingAndBreathingButNotStaticReflectors)
{
    // The targets below list range, Doppler turns per frame, phase step per frame and amplitude.
    // The static reflector is five times stronger than the movers but has no phase change, so
    // strength alone must not trigger a detection.
    struct Case
    {
        const char* name;
        std::vector<Target> targets;
        bool detected;
    } cases[] = {
        {"empty room", {}, false},
        {"static reflector", {{3.0, 0.0, 0.0, 0.05}}, false},
        {"walking person", {{1.5, 2.0, 1.0, 0.01}}, true},
        {"breathing person", {{2.4, 0.0, 0.3, 0.01}}, true},
        {"walking beside a reflector", {{3.0, 0.0, 0.0, 0.05}, {1.2, -3.0, 0.8, 0.01}}, true},
    };
    for (const Case& c : cases)
    {
        // Confirm counts of one make the state follow each frame's detection directly, so both can
        // be checked against the same flag.
        const auto cfg = config(0.5f, 5.0f, 0.0f, 1, 1);
        // Each case gets its own detector, otherwise the stored profile of one scene would look
        // like motion in the next.
        qdx_PresenceSensing_s* ps = qdx_presencesensing_create(&cfg);
        ASSERT_NE(ps, nullptr);
        Scene scene(1);
        const auto results = run(ps, scene, std::vector<std::vector<Target>>(4, c.targets));
        // The first frame has no previous profile, so breathing shows from the second.
        for (size_t i = 1; i < results.size(); ++i)
        {
            EXPECT_EQ(results[i].first, c.detected ? 1u : 0u) << c.name << " frame " << i;
            EXPECT_EQ(results[i].second, c.detected ? P : A) << c.name << " frame " << i;
        }
        if (c.detected)
        {
            // The moving target is listed last, so in the mixed case this expects 1.2 m and not
            // the reflector at 3.0 m. Half a bin, 0.075 m, is the rounding limit when a range is
            // reported at bin steps.
            EXPECT_NEAR(last_.range_m, c.targets.back().rangeM, kBinMetres / 2 + 1e-3) << c.name;
            EXPECT_GT(last_.motion_db, 12.0f) << c.name;
        }
        qdx_presencesensing_destroy(ps);
    }
}

TEST_F(KitPresence, ConfirmCountsDelayBothTransitions)
{
    const auto cfg = config(0.5f, 5.0f, 0.0f, 3, 4);
    qdx_PresenceSensing_s* ps = qdx_presencesensing_create(&cfg);
    Scene scene(2);
    const std::vector<Target> walker = {{2.0, 2.0, 1.0, 0.01}};
    // With the frame pushed next, frames 0 to 6 all contain the walker.
    std::vector<std::vector<Target>> frames(6, walker);
    frames.push_back(walker); // a single frame interrupting absence does not count
    frames.resize(12);        // frames 7 .. 11 empty
    frames[8] = walker;       // the run of misses restarts after this frame
    const auto results = run(ps, scene, frames);
    // Presence at index 2 needs detections in frames 0, 1 and 2, so walking must already be seen
    // in the first frame, before any previous profile exists. The detection in frame 8 resets the
    // single miss of frame 7, leaving three misses by frame 11.
    const uint32_t expected[] = {A, A, P, P, P, P, P, P, P, P, P, P};
    // frames 7, 9, 10, 11 miss; 8 detects: absence needs 4 misses in a row.
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].second, expected[i]) << i;
    // Continues with the same detector, whose miss count stands at three, and adds one frame
    // without targets.
    const auto more = run(ps, scene, {{}});
    EXPECT_EQ(more[0].second, A) << "fourth consecutive miss";
    qdx_presencesensing_destroy(ps);
}

TEST_F(KitPresence, RangeHysteresisHoldsATargetAtTheBorder)
{
    const std::vector<Target> inside = {{3.6, 2.0, 1.0, 0.01}};
    const std::vector<Target> justOutside = {{4.35, 2.0, 1.0, 0.01}}; // beyond 4.0, within 4.4
    const std::vector<Target> farOutside = {{5.1, 2.0, 1.0, 0.01}};
    for (float hysteresis : {0.0f, 10.0f})
    {
        const auto cfg = config(1.0f, 4.0f, hysteresis, 1, 1);
        qdx_PresenceSensing_s* ps = qdx_presencesensing_create(&cfg);
        Scene scene(3);
        // With 10 percent the upper limit grows from 4.0 to 4.4 m, but only while presence holds.
        // The same 4.35 m target is therefore ignored in frame 0, yet kept in frame 2 after the
        // 3.6 m target has established presence. Without hysteresis frame 2 falls back to absence.
        const auto results = run(ps, scene, {justOutside, inside, justOutside, farOutside});
        EXPECT_EQ(results[0].second, A) << "from absence the range is not widened";
        EXPECT_EQ(results[1].second, P);
        EXPECT_EQ(results[2].second, hysteresis > 0.0f ? P : A) << hysteresis;
        EXPECT_EQ(results[3].second, A);
        qdx_presencesensing_destroy(ps);
    }
}

TEST_F(KitPresence, RejectsBadConfigurationsAndFrames)
{
    // Each edit breaks one rule of an otherwise valid configuration: an empty range window, a
    // negative range, NaN, too few samples, no chirps, and zero bandwidth, for which no range bin
    // size can be computed.
    const std::function<void(qdx_PresenceSensing_Config_t&)> bad[] = {
        [](qdx_PresenceSensing_Config_t& c) { c.max_detection_range_m = c.min_detection_range_m; },
        [](qdx_PresenceSensing_Config_t& c) { c.min_detection_range_m = -1.0f; },
        [](qdx_PresenceSensing_Config_t& c) { c.range_hysteresis_percentage = NAN; },
        [](qdx_PresenceSensing_Config_t& c) { c.device_config.num_samples_per_chirp = 1; },
        [](qdx_PresenceSensing_Config_t& c) { c.device_config.num_chirps_per_frame = 0; },
        [](qdx_PresenceSensing_Config_t& c)
        { c.device_config.upper_frequency_hz = c.device_config.lower_frequency_hz; },
    };
    for (const auto& edit : bad)
    {
        auto cfg = config(0.5f, 5.0f, 0.0f, 1, 1);
        edit(cfg);
        // Without this, the error from the previous edit could satisfy the check for the current
        // one.
        qdx_error_get_and_clear();
        EXPECT_EQ(qdx_presencesensing_create(&cfg), nullptr);
        EXPECT_EQ(qdx_error_get(), QDX_ERROR_INVALID_CONFIG);
    }
    const auto cfg = config(0.5f, 5.0f, 0.0f, 1, 1);
    qdx_PresenceSensing_s* ps = qdx_presencesensing_create(&cfg);
    RealMatrix wrong(kChirps, kSamples - 1);
    // The sevens are markers: a rejected frame must leave the caller's result untouched, as the
    // state check below confirms.
    qdx_PresenceSensing_Result_t r{7, 7, 7.0f, 7.0f};
    qdx_presencesensing_run(ps, &wrong.m, &r);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    EXPECT_EQ(r.state, 7u);
    // The frame still has the wrong size, so getting the null pointer code shows that the result
    // pointer is checked before the dimensions.
    qdx_presencesensing_run(ps, &wrong.m, nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    qdx_presencesensing_destroy(ps);
    qdx_presencesensing_destroy(nullptr);

    // The configuration is valid here, so creation can fail only through the allocations that the
    // helper makes fail.
    qdx_test::expectFailedCreatesReleaseEverything(
        [&]
        {
            qdx_PresenceSensing_s* h = qdx_presencesensing_create(&cfg);
            qdx_presencesensing_destroy(h);
            return h != nullptr;
        });
}

} // namespace
