// The exported interface: defaults, argument checks, failed creates and
// parameter estimation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "qdx/cube.h"
#include "qdx/device.h"
#include "qdx/radar_segmentation.h"

using segtrack_test::el;
using segtrack_test::expect_error;

namespace
{

// The returned record carries a pointer to a segment vector the library allocated, and the caller
// owns it: each test that calls this releases segments_degrees with qdx_vec_destroy_r. The device
// record is needed just because the call refuses null for it, and is dropped here.
qdx_Segmentation_Config_t defaults()
{
    qdx_Device_Config_t device;
    qdx_Segmentation_Config_t config;
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
    return config;
}

TEST(SegmentationDefaults, FillBothRecordsAndReleaseTheDummyDevice)
{
    // Taken before the call so that the comparison at the end covers whatever it allocated. Once
    // the segment vector is released, a dummy device left open would still show as a difference.
    const int64_t live = qdx_test_mem_live_count();
    qdx_Device_Config_t d;
    qdx_Segmentation_Config_t c;
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &d, &c);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(d.sample_rate_hz, 1000000u);
    // 5 is binary 101, so two receive antennas are on, matching the two slices of the frame cubes
    // used in these tests.
    EXPECT_EQ(d.rx_mask, 5u);
    EXPECT_EQ(d.tx_mask, 1u);
    EXPECT_EQ(d.tx_power_level, 31u);
    EXPECT_EQ(d.if_gain_db, 33u);
    // The two edges fix the values expected in the other record: 61.02 GHz - 60.02 GHz gives the
    // bandwidth of 1e9 Hz, and their midpoint is the centre frequency of 60.52e9 Hz. Change them
    // together.
    EXPECT_EQ(d.lower_frequency_hz, 60020000000ull);
    EXPECT_EQ(d.upper_frequency_hz, 61020000000ull);
    EXPECT_EQ(d.num_samples_per_chirp, 128u);
    EXPECT_EQ(d.num_chirps_per_frame, 64u);
    EXPECT_EQ(d.chirp_repetition_time_s, 0.00050564f);
    EXPECT_EQ(d.frame_repetition_time_s, 0.1f);
    EXPECT_EQ(d.mimo_mode, 0u);

    EXPECT_EQ(c.num_samples_per_chirp, 128u);
    EXPECT_EQ(c.num_chirps_per_frame, 64u);
    EXPECT_FLOAT_EQ(c.bandwidth_hz, 1e9f);
    uint32_t bits;
    // EXPECT_FLOAT_EQ would accept a neighbouring float, so the bit pattern is compared instead.
    // It is the pattern of 0.00050564f, the value the device record must hold as well. memcpy
    // reads the bits without breaking the aliasing rules.
    std::memcpy(&bits, &c.chirp_repetition_time_s, sizeof bits);
    EXPECT_EQ(bits, 0x3A048CEDu);
    EXPECT_FLOAT_EQ(c.center_frequency_hz, 60.52e9f);
    EXPECT_EQ(c.max_detection_range_m, 5.0f);
    // Fatal on purpose, as is the length check after it: the loop below dereferences the vector
    // and reads three entries.
    ASSERT_NE(c.segments_degrees, nullptr);
    ASSERT_EQ(c.segments_degrees->len, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(el(c.segments_degrees, i), 40.0f);
    EXPECT_EQ(c.detection_sensitivity, 2u);
    EXPECT_EQ(c.static_target_removal, 2u);
    EXPECT_EQ(c.enable_hysteresis, 1u);
    EXPECT_EQ(c.max_num_tracks, 5u);
    // Must come before the last count, which would otherwise include this vector.
    qdx_vec_destroy_r(c.segments_degrees);
    EXPECT_EQ(qdx_test_mem_live_count(), live);
}

TEST(SegmentationDefaults, SensorWithTooFewRxAntennasFillsNothing)
{
    const int64_t live = qdx_test_mem_live_count();
    qdx_Device_Config_t d;
    qdx_Segmentation_Config_t c;
    // Both records get a known non-zero pattern, so that even a write of zeros would be noticed
    // when they are compared with the copies d0 and c0.
    std::memset(&d, 0xAB, sizeof d);
    std::memset(&c, 0xAB, sizeof c);
    qdx_Device_Config_t d0 = d;
    qdx_Segmentation_Config_t c0 = c;
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4311P, &d, &c);
    expect_error(QDX_ERROR_DEVICE_REQUIREMENT, "qdx_segmentation_config_get_defaults");
    EXPECT_EQ(std::memcmp(&d, &d0, sizeof d), 0);
    EXPECT_EQ(std::memcmp(&c, &c0, sizeof c), 0);
    EXPECT_EQ(qdx_test_mem_live_count(), live);

    // An unknown type fails with a different code than a known sensor that lacks antennas. The
    // records still hold the pattern from above, so the same copies serve again.
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_UNKNOWN, &d, &c);
    expect_error(QDX_ERROR_DOMAIN, "qdx_segmentation_config_get_defaults");
    EXPECT_EQ(std::memcmp(&c, &c0, sizeof c), 0);
    EXPECT_EQ(std::memcmp(&d, &d0, sizeof d), 0);

    // Failing allocations (dummy device, segment vector) fill nothing either.
    segtrack_test::expect_create_releases_on_every_failure(
        [&]
        {
            qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &d, &c);
            if (qdx_error_get() != QDX_ERROR_NONE)
            {
                // This comparison holds as long as no successful call has filled c yet, because a
                // success overwrites the pattern and c0 is not updated.
                EXPECT_EQ(std::memcmp(&c, &c0, sizeof c), 0);
            }
            // On success the vector is handed over as the created object, to be released with
            // qdx_vec_destroy_r; null stands for a failed create. Without this the vector of the
            // successful call would leak.
            return qdx_error_get() == QDX_ERROR_NONE ? c.segments_degrees : nullptr;
        },
        qdx_vec_destroy_r);
}

// Every exported function reports a null argument under its own name.
TEST(ExportedFunctions, NullArgumentsAreReportedAndChangeNothing)
{
    qdx_Segmentation_Config_t config = defaults();
    qdx_Segmentation_s* seg = qdx_segmentation_create(&config);
    ASSERT_NE(seg, nullptr);
    // The shapes agree with the default configuration (64 chirps, 128 samples, 3 segments, 5
    // tracks), so in the run cases that use them the null pointer is the one thing wrong with the
    // call.
    qdx_Cube_R_s* frame = qdx_cube_create_r(64, 128, 2);
    qdx_Vector_R_s* segments = qdx_vec_create_r(3);
    qdx_Matrix_R_s* tracks = qdx_mat_create_r(5, 4);
    qdx_Device_Config_t device;
    struct Case
    {
        const char* function;
        std::function<void()> call;
    };
    // The lambdas capture by reference and so must run before the objects are released below. The
    // first case passes the live config as output: it counts on the refused call leaving
    // segments_degrees intact, since that vector is released at the end. Where several arguments
    // are null, the case shows that an error is reported, not which argument caused it.
    const std::vector<Case> cases = {
        {"qdx_segmentation_config_get_defaults",
         [&] { qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, nullptr, &config); }},
        {"qdx_segmentation_config_get_defaults",
         [&] { qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, nullptr); }},
        {"qdx_segmentation_create", [&] { EXPECT_EQ(qdx_segmentation_create(nullptr), nullptr); }},
        {"qdx_segmentation_run", [&] { qdx_segmentation_run(nullptr, frame, segments, tracks); }},
        {"qdx_segmentation_run", [&] { qdx_segmentation_run(seg, nullptr, segments, tracks); }},
        {"qdx_segmentation_run", [&] { qdx_segmentation_run(seg, frame, nullptr, tracks); }},
        {"qdx_segmentation_run", [&] { qdx_segmentation_run(seg, frame, segments, nullptr); }},
        {"qdx_paramestimation_create", [&] { EXPECT_EQ(qdx_paramestimation_create(nullptr), nullptr); }},
        {"qdx_paramestimation_run",
         [&] { qdx_paramestimation_run(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"qdx_tracker_create", [&] { EXPECT_EQ(qdx_tracker_create(nullptr), nullptr); }},
        {"qdx_tracker_run", [&] { qdx_tracker_run(nullptr, nullptr, 0, nullptr, nullptr); }},
        {"qdx_pdaf_create", [&] { EXPECT_EQ(qdx_pdaf_create(nullptr), nullptr); }},
        {"qdx_pdaf_run",
         [&] {
             qdx_pdaf_run(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
         }},
        {"qdx_track_clear", [&] { qdx_track_clear(nullptr); }},
        {"qdx_vitalprocess_create", [&] { EXPECT_EQ(qdx_vitalprocess_create(nullptr), nullptr); }},
        {"qdx_vitalprocess_run", [&] { qdx_vitalprocess_run(nullptr, nullptr, nullptr, 1, 0, nullptr); }},
    };
    for (const Case& c : cases)
    {
        // Clears what the previous case or the setup left, so that an old null-pointer error
        // cannot pass for the one expected now.
        qdx_error_get_and_clear();
        c.call();
        // Adds the function name to failures reported inside the helper, which would otherwise not
        // tell which entry of the table was running.
        SCOPED_TRACE(c.function);
        expect_error(QDX_ERROR_NULL_POINTER, c.function);
    }
    // Destroy functions accept null and leave the error state alone.
    qdx_error_set_internal("caller.c", "caller", 1, QDX_ERROR_DOMAIN);
    qdx_segmentation_destroy(nullptr);
    qdx_paramestimation_destroy(nullptr);
    qdx_tracker_destroy(nullptr);
    qdx_pdaf_destroy(nullptr);
    qdx_track_vector_destroy(nullptr);
    qdx_track_destroy(nullptr);
    qdx_vitalprocess_destroy(nullptr);
    // The error set beforehand has a code other than the null-pointer one, so reading it back
    // shows that no destroy call cleared it or replaced it with its own.
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_DOMAIN);

    qdx_segmentation_destroy(seg);
    qdx_cube_destroy_r(frame);
    qdx_vec_destroy_r(segments);
    qdx_mat_destroy_r(tracks);
    qdx_vec_destroy_r(config.segments_degrees);
}

TEST(SegmentationCreate, RefusesConfigurationsItCannotRun)
{
    qdx_Segmentation_Config_t good = defaults();
    // A vector that exists but has length 0 is an invalid configuration, whereas a missing vector
    // is a null-pointer error; the table has a case for both.
    qdx_Vector_R_s* no_segments = qdx_vec_create_r(0);
    qdx_Vector_R_s* nan_width = qdx_vec_create_r(3);
    qdx_vec_setall_r(nan_width, 40.0f);
    // The bad width sits in the middle here and at the end in the next vector, among valid widths
    // of 40, so checking the first entry alone would not be enough to refuse them.
    nan_width->data[1] = NAN;
    qdx_Vector_R_s* negative_width = qdx_vec_create_r(3);
    qdx_vec_setall_r(negative_width, 40.0f);
    negative_width->data[2] = -10.0f;
    struct Case
    {
        const char* what;
        // Edits a copy of the good configuration. The copy shares its segment vector, so a case
        // must swap the pointer and not write through it, or later cases would start from a
        // damaged vector.
        std::function<void(qdx_Segmentation_Config_t&)> change;
        uint32_t code;
    };
    // The capacity case sets 256, not 0: the low byte of the field is what counts as the capacity,
    // and that of 256 is 0. In the same way 258 gives a capacity of 2 in the next test.
    const std::vector<Case> cases = {
        {"segments missing", [](auto& c) { c.segments_degrees = nullptr; }, QDX_ERROR_NULL_POINTER},
        {"no segments", [&](auto& c) { c.segments_degrees = no_segments; }, QDX_ERROR_INVALID_CONFIG},
        {"bandwidth 0", [](auto& c) { c.bandwidth_hz = 0.0f; }, QDX_ERROR_INVALID_CONFIG},
        {"one chirp", [](auto& c) { c.num_chirps_per_frame = 1; }, QDX_ERROR_INVALID_CONFIG},
        {"chirp time NaN", [](auto& c) { c.chirp_repetition_time_s = NAN; }, QDX_ERROR_INVALID_CONFIG},
        {"track capacity 0", [](auto& c) { c.max_num_tracks = 256; }, QDX_ERROR_INVALID_CONFIG},
        {"maximum range NaN", [](auto& c) { c.max_detection_range_m = NAN; }, QDX_ERROR_INVALID_CONFIG},
        {"maximum range negative", [](auto& c) { c.max_detection_range_m = -5.0f; },
         QDX_ERROR_INVALID_CONFIG},
        {"maximum range 0", [](auto& c) { c.max_detection_range_m = 0.0f; }, QDX_ERROR_INVALID_CONFIG},
        {"segment width NaN", [&](auto& c) { c.segments_degrees = nan_width; }, QDX_ERROR_INVALID_CONFIG},
        {"segment width negative", [&](auto& c) { c.segments_degrees = negative_width; },
         QDX_ERROR_INVALID_CONFIG},
    };
    // Counted after the helper vectors exist, so any rise in the loop comes from a refused create
    // that kept memory.
    const int64_t live = qdx_test_mem_live_count();
    for (const Case& c : cases)
    {
        qdx_Segmentation_Config_t config = good;
        c.change(config);
        EXPECT_EQ(qdx_segmentation_create(&config), nullptr) << c.what;
        EXPECT_EQ(qdx_error_get_and_clear(), c.code) << c.what;
        EXPECT_EQ(qdx_test_mem_live_count(), live) << c.what;
    }
    qdx_vec_destroy_r(no_segments);
    qdx_vec_destroy_r(nan_width);
    qdx_vec_destroy_r(negative_width);
    qdx_vec_destroy_r(good.segments_degrees);
}

TEST(SegmentationCreate, EveryAllocationFailureReleasesWhatWasBuilt)
{
    qdx_Segmentation_Config_t config = defaults();
    config.max_num_tracks = 258; // track capacity 2 keeps the loop short
    // A frame of 32 x 16 has 512 samples per antenna instead of the default 8192, which keeps the
    // repeated creates cheap.
    config.num_samples_per_chirp = 32;
    config.num_chirps_per_frame = 16;
    segtrack_test::expect_create_releases_on_every_failure([&] { return qdx_segmentation_create(&config); },
                                                           qdx_segmentation_destroy);
    // The initialiser is positional, as is the one in the fixture below: inserting or reordering a
    // field of the struct silently shifts the values after it.
    const qdx_ParamEstimation_Config_t params = {0.15f, 30.9f, 0.0025f, 16,     0.0f,  5,   0,
                                                 2,     2,     29,      -56.0f, 56.0f, 0.5f};
    segtrack_test::expect_create_releases_on_every_failure(
        [&] { return qdx_paramestimation_create(&params); }, qdx_paramestimation_destroy);
    qdx_vec_destroy_r(config.segments_degrees);
}

// Holds one estimator with its inputs and a result record whose vectors have room for four
// clusters. The fixture owns these vectors; a run just fills them, so tests can plant values in
// them beforehand to see whether a run wrote anything.
class ParamEstimationTest : public ::testing::Test
{
protected:
    static constexpr float kDr = 0.15f;
    // Equals 1 / (64 x 0.00050564 s), the Doppler bin width of a 64-chirp frame. Multiplied by
    // kHalfWave it gives 0.0766 m/s per bin, the step behind the expected speeds.
    static constexpr float kDf = 30.9014f;
    static constexpr float kHalfWave = 0.0024785f;
    void SetUp() override
    {
        // The 64, 4, 2 and 29 recur below as the Doppler columns of the spectrum, the length of
        // the result vectors, the antenna slices and the columns of the detection matrix. Keep
        // them in step.
        const qdx_ParamEstimation_Config_t config = {kDr, kDf, kHalfWave, 64,     0.0f,  5,   0,
                                                     4,   2,   29,        -56.0f, 56.0f, 0.5f};
        pe = qdx_paramestimation_create(&config);
        ASSERT_NE(pe, nullptr);
        detections = qdx_mat_create_r(32, 29);
        pairs = qdx_mat_create_r(8, 2);
        labels = qdx_vec_create_r(4);
        spectrum = qdx_cube_create_c(32, 64, 2);
        result.num_clusters = 0;
        result.range_m = qdx_vec_create_r(4);
        result.angle_deg = qdx_vec_create_r(4);
        result.speed_mps = qdx_vec_create_r(4);
        result.strength = qdx_vec_create_r(4);
    }
    void TearDown() override
    {
        qdx_paramestimation_destroy(pe);
        qdx_mat_destroy_r(detections);
        qdx_mat_destroy_r(pairs);
        qdx_vec_destroy_r(labels);
        qdx_cube_destroy_c(spectrum);
        for (qdx_Vector_R_s* v : {result.range_m, result.angle_deg, result.speed_mps, result.strength})
            qdx_vec_destroy_r(v);
    }
    // Row i of pairs belongs to label i, and label 0 means no cluster. Column 1, the beam, is left
    // as it was, so a test that changed it has to clear pairs first.
    void set(const float (&lab)[4], const float (&bins)[4])
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            el(labels, i) = lab[i];
            el(pairs, i, 0) = bins[i];
        }
    }
    // A line in Doppler column d of range row r on both antennas.
    void line(uint32_t r, uint32_t d)
    {
        for (uint32_t s = 0; s < 2; ++s)
        {
            // The offset uses the cube's own strides. Lines add up over calls, as nothing is
            // cleared, and r and d must stay below 32 and 64 because they are not checked.
            spectrum->data[s * spectrum->slice_stride + r * spectrum->stride + d] = {1.0f, 0.0f};
        }
    }
    void run() { qdx_paramestimation_run(pe, detections, pairs, labels, spectrum, &result); }
    qdx_ParamEstimation_s* pe = nullptr;
    qdx_Matrix_R_s *detections, *pairs;
    qdx_Vector_R_s* labels;
    qdx_Cube_C_s* spectrum;
    qdx_ParamEstimation_Result_t result;
};

TEST_F(ParamEstimationTest, RangeFromTheMeanBinAndSpeedFromTheDopplerPeak)
{
    set({1, 1, 2, 0}, {10, 11, 20, 5});
    line(10, 30); // left of the middle: receding
    line(20, 32); // middle: no motion
    run();
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(result.num_clusters, 2u);
    // Cluster 1 has bins 10 and 11; their mean of 10.5 is cut to bin 10, the row that holds its
    // line. Ranges count from one, so bin 10 lies at 11 x 0.15 = 1.65 m and bin 20 of cluster 2 at
    // 3.15 m.
    EXPECT_FLOAT_EQ(el(result.range_m, 0), 11 * kDr);
    EXPECT_FLOAT_EQ(el(result.range_m, 1), 21 * kDr);
    // The peak in column 30 is two bins left of the middle column 32: 2 x 30.9014 x 0.0024785 =
    // 0.15318 m/s. The tolerance is far below one bin, so a peak off by one column fails.
    EXPECT_NEAR(el(result.speed_mps, 0), 0.15318f, 1e-4f);
    EXPECT_EQ(el(result.speed_mps, 1), 0.0f);
    for (uint32_t k = 0; k < 2; ++k)
    {
        EXPECT_GE(el(result.angle_deg, k), -56.0f);
        EXPECT_LE(el(result.angle_deg, k), 56.0f);
    }
}

TEST_F(ParamEstimationTest, ClusterWithoutPairsHasNoMeasurement)
{
    set({2, 2, 2, 0}, {10, 11, 12, 5});
    line(11, 32);
    run();
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(result.num_clusters, 2u);
    // Results are indexed by label minus one, so the unused label 1 keeps its slot and is marked
    // with NaN instead of cluster 2 moving up. Code that reads the results has to expect such
    // gaps.
    EXPECT_TRUE(std::isnan(el(result.range_m, 0)));
    EXPECT_FLOAT_EQ(el(result.range_m, 1), 12 * kDr);
}

TEST_F(ParamEstimationTest, MoreClustersThanCapacityWriteNothing)
{
    set({5, 1, 2, 3}, {1, 2, 3, 4});
    // The count of 9 and the range of -1 are values no run here would produce, so finding them
    // afterwards proves that the refusal came before any output. Label 5 exceeds the capacity of
    // 4.
    result.num_clusters = 9;
    el(result.range_m, 0) = -1.0f;
    run();
    expect_error(QDX_ERROR_TOO_MANY_ITEMS, "qdx_paramestimation_run");
    EXPECT_EQ(result.num_clusters, 9u);
    EXPECT_EQ(el(result.range_m, 0), -1.0f);
    // No labels: only the count.
    qdx_vec_clear_r(labels);
    run();
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(result.num_clusters, 0u);
    EXPECT_EQ(el(result.range_m, 0), -1.0f);
}

// Pair entries of a labelled cluster are indices into the detection matrix;
// a value that is none is refused before anything is written.
TEST_F(ParamEstimationTest, PairsThatAreNoCellsAreRefused)
{
    struct Case
    {
        const char* what;
        // Row must be 0 or 1, the rows labelled below; a bad value in another row would not be
        // looked at. Column 0 is a bin, valid from 0 to 31, and column 1 a beam, valid from 0 to
        // 28.
        uint32_t row, column;
        float value;
    } cases[] = {{"negative bin", 1, 0, -3.0f},
                 {"NaN bin", 0, 0, NAN},
                 {"huge bin", 1, 0, 5e9f},
                 {"bin past the rows", 0, 0, 32.0f},
                 {"negative beam", 0, 1, -1.0f},
                 {"infinite beam", 1, 1, INFINITY},
                 {"beam past the columns", 0, 1, 29.0f},
                 {"fractional bin", 0, 0, 10.5f}};
    for (const Case& c : cases)
    {
        // Removes the bad value of the previous case, which may sit in column 1, where set() does
        // not write.
        qdx_mat_clear_r(pairs);
        set({1, 1, 0, 0}, {10, 11, 12, 13});
        el(pairs, c.row, c.column) = c.value;
        result.num_clusters = 9;
        el(result.range_m, 0) = -1.0f;
        run();
        expect_error(QDX_ERROR_DOMAIN, "qdx_paramestimation_run");
        EXPECT_EQ(result.num_clusters, 9u) << c.what;
        EXPECT_EQ(el(result.range_m, 0), -1.0f) << c.what;
    }
    // A pair without a cluster label is never read.
    qdx_mat_clear_r(pairs);
    set({1, 1, 0, 0}, {10, 11, 12, 13});
    // Row 2 has label 0, so its NaN must neither cause a refusal nor affect the one cluster.
    el(pairs, 2, 0) = NAN;
    run();
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NONE);
    EXPECT_EQ(result.num_clusters, 1u);
}

TEST_F(ParamEstimationTest, ClusterCountIsTheLowByteOfTheLargestLabel)
{
    struct Case
    {
        float label;
        // 257 - 256 leaves 1, which is why this label is not refused as too many although 5 is. -2
        // counts by its magnitude, 3.7 loses its fraction, and 1e30 and NaN, which fit no integer
        // label, give no clusters.
        uint32_t count;
    } cases[] = {{257.0f, 1}, {-2.0f, 2}, {3.7f, 3}, {1e30f, 0}, {NAN, 0}};
    for (const Case& c : cases)
    {
        set({c.label, 0, 0, 0}, {10, 11, 12, 13});
        run();
        EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NONE) << c.label;
        EXPECT_EQ(result.num_clusters, c.count) << c.label;
    }
}

} // namespace
