// Range-angle image, OS-CFAR, DBSCAN and Capon against synthetic scenes,
// including the byte layouts of their configuration records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "alloc_failure.h"
#include "qdx/angle_capon.h"
#include "qdx/cube.h"
#include "qdx/dbscan.h"
#include "qdx/error.h"
#include "qdx/oscfar.h"
#include "qdx/range_angle_image.h"
#include "qdx/test_hooks.h"
#include "qdx/vector.h"
#include "spectrum_fixtures.h"

using namespace qdx_test;

namespace
{

// Runs the detection stages on synthetic signals whose range, angle and Doppler are known, first
// singly and then as a chain. Configurations are written byte by byte at fixed offsets, so the
// tests also pin the record layouts. In the chain a frame becomes range-angle maps, OS-CFAR
// thresholds them, DBSCAN groups the surviving cells, and Capon takes the angle from the spectrum
// kept by the range-angle handle. That handle must therefore have processed a frame before its SNR
// and spectrum are used, and must live until the last read.
class KitDetection : public ::testing::Test
{
protected:
    // Starts a test without an error code left by the one before it.
    void SetUp() override { qdx_error_get_and_clear(); }
};

// Little-endian record builder for byte-exact configurations.
struct Bytes
{
    std::vector<unsigned char> b;
    // Bytes that no setter touches stay 0, padding included. The setters do not check bounds, so
    // offset plus value size must stay within n.
    explicit Bytes(size_t n) : b(n, 0) {}
    Bytes& u8(size_t at, uint8_t v)
    {
        b[at] = v;
        return *this;
    }
    Bytes& u16(size_t at, uint16_t v)
    {
        // memcpy allows an offset that is not aligned for the type and stores the value in the
        // machine's own byte order.
        std::memcpy(&b[at], &v, 2);
        return *this;
    }
    Bytes& u32(size_t at, uint32_t v)
    {
        std::memcpy(&b[at], &v, 4);
        return *this;
    }
    Bytes& f32(size_t at, float v)
    {
        std::memcpy(&b[at], &v, 4);
        return *this;
    }
    template <class T> T as() const
    {
        // The size given to the constructor has to equal sizeof(T), because the copy below takes
        // sizeof t bytes. T must be trivially copyable.
        EXPECT_EQ(sizeof(T), b.size());
        T t;
        std::memcpy(&t, b.data(), sizeof t);
        return t;
    }
};

// The range-angle record as the segmentation pipeline writes it.
qdx_RAI_Config_t raiRecord(uint32_t n, uint32_t m, float removal)
{
    // n and m are each written at two offsets from one parameter, so the two places cannot drift
    // apart. The 29 beams from -56 to 56 degrees are 112 / 28 = 4 degrees apart, the step the
    // tests use to turn angles into beam numbers.
    return Bytes(100)
        .u32(0, 0)
        .u32(4, 0)
        .u32(8, 1)
        .u32(12, n)
        .u8(16, 0)
        .u32(20, 4)
        .u32(24, n)
        .u32(28, 0)
        .f32(32, 2.0f)
        .u8(36, 0)
        .u32(40, 2)
        .u32(44, m)
        .u8(48, 0)
        .u32(52, 3)
        .u32(56, m)
        .f32(60, 100.0f)
        .f32(64, 2.0f)
        .u8(68, 0)
        .f32(72, removal)
        .u8(76, 29)
        .u8(77, 2)
        .f32(80, -56.0f)
        .f32(84, 56.0f)
        .f32(88, 0.5f)
        .u32(92, 3)
        .u32(96, 2)
        .as<qdx_RAI_Config_t>();
}

// Beat signal of a point target on a two-antenna array, as a board sees it:
// range bin k, phase growing by 2 pi dopplerBins / M per chirp (receding
// for dopplerBins > 0), element a delayed by pi a sin(angle).
void addTarget(qdx_Cube_R_s& frame, double k, double dopplerBins, double angleDeg, double amp)
{
    // Samples are added to the frame, so repeated calls superimpose targets. Rows are chirps,
    // columns are samples and slices are antennas. At 20 degrees the sine is 0.342, and the second
    // antenna lags by about 1.07 rad. k may be fractional, which puts the target between range
    // bins.
    const double s = std::sin(angleDeg * kPi / 180.0);
    for (uint32_t a = 0; a < frame.slices; ++a)
        for (uint32_t m = 0; m < frame.rows; ++m)
            for (uint32_t n = 0; n < frame.cols; ++n)
                frame.data[a * frame.slice_stride + m * frame.stride + n] +=
                    float(amp * std::cos(2 * kPi * (k * n / frame.cols + dopplerBins * m / frame.rows) -
                                         kPi * a * s + 0.4));
}

TEST_F(KitDetection, RangeAngleImageRecordHasTheSegmentationLayout)
{
    // Written by offset and read by field name: a field that moved or changed size would show a
    // neighbour's value.
    const qdx_RAI_Config_t c = raiRecord(128, 64, 0.3f);
    EXPECT_EQ(c.rdm_config.range_fft_config.fft_type, QDX_MATH_FFT_TYPE_R2C);
    EXPECT_EQ(c.rdm_config.range_fft_config.window.type, QDX_MATH_WINDOW_BLACKMAN);
    EXPECT_EQ(c.rdm_config.doppler_fft_config.fft_size, 64u);
    EXPECT_EQ(c.rdm_config.doppler_fft_config.window.type, QDX_MATH_WINDOW_CHEBYSHEV);
    EXPECT_FLOAT_EQ(c.rdm_config.doppler_fft_config.window.attenuation_db, 100.0f);
    EXPECT_FLOAT_EQ(c.static_target_removal_factor, 0.3f);
    EXPECT_EQ(c.num_beams, 29);
    EXPECT_EQ(c.num_antennas, 2);
    EXPECT_FLOAT_EQ(c.antenna_spacing, 0.5f);
    EXPECT_EQ(c.num_maps, 3u);
    EXPECT_EQ(c.doppler_guard_bins, 2u);
}

TEST_F(KitDetection, RangeAngleImageLocatesAMovingTarget)
{
    // n is the samples per chirp and m the chirps per frame, giving n / 2 = 32 range rows and 32
    // Doppler columns.
    constexpr uint32_t n = 64, m = 32;
    const qdx_RAI_Config_t cfg = raiRecord(n, m, 0.3f);
    qdx_RAI_s* rai = qdx_rai_create(&cfg);
    ASSERT_NE(rai, nullptr);
    qdx_Cube_R_s* frame = qdx_cube_create_r(m, n, 2);
    addTarget(*frame, 10, +5, 20.0, 0.05);   // receding, beam (20 + 56) / 4 = 19
    addTarget(*frame, 20, 0, -40.0, 0.2);    // static reflector
    addTarget(*frame, 15.37, -4, 0.0, 0.03); // off-grid: its chirp means vary with Doppler
    // Per-chirp mean removal as a caller does it: the means' Doppler leaks
    // into the bins next to DC through the range window's main lobe.
    for (uint32_t a = 0; a < 2; ++a)
        for (uint32_t c = 0; c < m; ++c)
        {
            // Rows are addressed through both strides, and the mean is taken separately per chirp
            // and antenna.
            float* row = frame->data + a * frame->slice_stride + c * frame->stride;
            float mean = 0.0f;
            for (uint32_t i = 0; i < n; ++i)
                mean += row[i] / n;
            for (uint32_t i = 0; i < n; ++i)
                row[i] -= mean;
        }
    // One slice per map, with range in rows and beams in columns. Row r stands for range bin r +
    // 1, since bin 0 has no row.
    qdx_Cube_R_s* out = qdx_cube_create_r(n / 2, 29, 3);
    qdx_rai_run_r(rai, frame, out);
    ASSERT_EQ(qdx_error_get(), 0u);
    // Blackman main lobe: bins 1 and 2 (rows 0 and 1) are left out of the maps.
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t r = 0; r < 2; ++r)
            for (uint32_t b = 0; b < 29; ++b)
                EXPECT_EQ(out->data[k * out->slice_stride + r * 29 + b], 0.0f) << k << " " << r;

    // Strongest map cell: range row 9 (bin 10), beam 19.
    const size_t cells = size_t(n / 2) * 29;
    // Searches the three maps as one array; the remainder below drops the map number and keeps the
    // cell within its map.
    const float* best = std::max_element(out->data, out->data + cells * 3);
    const size_t cell = size_t(best - out->data) % cells;
    // Bin 10 is row 9, and the index divides by the 29 beams of a row.
    EXPECT_EQ(cell / 29, 9u);
    EXPECT_EQ(cell % 29, 19u);
    for (size_t i = 0; i < cells * 3; ++i)
        EXPECT_GE(out->data[i], 0.0f);

    const qdx_Vector_R_s* snr = qdx_rai_get_snr(rai);
    ASSERT_NE(snr, nullptr);
    ASSERT_EQ(snr->len, 3u);
    // At least 1 for a map without a target too, so using the SNR as a weight cannot shrink or
    // cancel a detection.
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_TRUE(std::isfinite(snr->data[k]) && snr->data[k] >= 1.0f);
    // Doppler distance 5 lies in the slowest band [2, 7) of the columns.
    EXPECT_GT(snr->data[0], 10.0f);

    const qdx_Cube_C_s* rx = qdx_rai_get_rx_spectrum(rai);
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->rows, n / 2);
    EXPECT_EQ(rx->cols, m);
    EXPECT_EQ(rx->slices, 2u);
    // Antenna 0 is enough for range and Doppler; the angle lies in the phase between the slices.
    qdx_Matrix_C_s s0 = qdx_cube_get_slice_c(rx, 0);
    auto power = [&](uint32_t r, uint32_t d)
    {
        const qdx_Complex_t v = s0.data[r * s0.stride + d];
        return v.re * v.re + v.im * v.im;
    };
    auto peakColumn = [&](uint32_t r)
    {
        uint32_t peak = 0;
        for (uint32_t d = 1; d < m; ++d)
            if (power(r, d) > power(r, peak))
                peak = d;
        return peak;
    };
    // Zero Doppler is column m / 2 = 16, and a target receding by 5 bins appears at column 11.
    EXPECT_EQ(peakColumn(9), m / 2 - 5) << "receding: left of zero Doppler";
    // The clutter estimate starts from the first frame: the static reflector
    // is gone from the spectrum and the maps.
    EXPECT_LT(power(19, m / 2), power(9, m / 2 - 5) * 1e-8f);
    // Beam 4 is the reflector's -40 degrees: (-40 + 56) / 4.
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_LT(out->data[k * out->slice_stride + 19 * 29 + 4], *best * 1e-6f);
    qdx_cube_destroy_r(out);
    qdx_cube_destroy_r(frame);
    qdx_rai_destroy(rai);
}

TEST_F(KitDetection, StaticTargetsFadeAtTheRemovalRate)
{
    constexpr uint32_t n = 32, m = 16;
    qdx_Cube_R_s* empty = qdx_cube_create_r(m, n, 2);
    qdx_Cube_R_s* withReflector = qdx_cube_create_r(m, n, 2);
    addTarget(*withReflector, 6, 0, 0.0, 0.1);
    qdx_Cube_R_s* out = qdx_cube_create_r(n / 2, 29, 3);
    for (float factor : {0.7f, 0.3f, 0.1f})
    {
        const qdx_RAI_Config_t cfg = raiRecord(n, m, factor);
        // A new handle per factor, because the clutter estimate carries over from frame to frame
        // within one handle.
        qdx_RAI_s* rai = qdx_rai_create(&cfg);
        // The first frame sets the estimate, so an empty one makes it zero. Starting with the
        // reflector would remove it at once and leave no fading to measure.
        qdx_rai_run_r(rai, empty, out); // clutter estimate of an empty room
        auto staticPower = [&]
        {
            // Row 5 is range bin 6 and column m / 2 = 8 is zero Doppler, in the slice of antenna
            // 0.
            const qdx_Complex_t v = qdx_rai_get_rx_spectrum(rai)->data[5 * m + m / 2];
            return double(v.re) * v.re + double(v.im) * v.im;
        };
        qdx_rai_run_r(rai, withReflector, out);
        const double first = staticPower();
        qdx_rai_run_r(rai, withReflector, out);
        const double second = staticPower();
        // Guards the division below: a reflector that was already gone would make the ratio
        // meaningless.
        ASSERT_GT(first, 0.0);
        // Amplitude left: (1 - factor), then (1 - factor)^2.
        EXPECT_NEAR(std::sqrt(second / first), 1.0 - factor, 1e-3) << factor;
        qdx_rai_destroy(rai);
    }
    qdx_cube_destroy_r(out);
    qdx_cube_destroy_r(withReflector);
    qdx_cube_destroy_r(empty);
}

TEST_F(KitDetection, RangeAngleImageChecks)
{
    qdx_RAI_Config_t cfg = raiRecord(16, 8, 0.3f);
    // Each edit spoils one field of a valid record. The maximum angle of -60 falls below the
    // minimum of -56, and 5 guard bins exceed the 4 Doppler columns on a side of zero when there
    // are 8.
    const std::function<void(qdx_RAI_Config_t&)> bad[] = {
        [](qdx_RAI_Config_t& c) { c.num_beams = 0; },
        [](qdx_RAI_Config_t& c) { c.num_maps = 0; },
        [](qdx_RAI_Config_t& c) { c.static_target_removal_factor = 1.5f; },
        [](qdx_RAI_Config_t& c) { c.max_angle_deg = -60.0f; },
        [](qdx_RAI_Config_t& c) { c.doppler_guard_bins = 5; },
        [](qdx_RAI_Config_t& c) { c.rdm_config.doppler_fft_config.fft_type = QDX_MATH_FFT_TYPE_R2C; },
    };
    for (const auto& edit : bad)
    {
        // A fresh copy per edit, so that a rejection is due to that edit alone.
        qdx_RAI_Config_t c = cfg;
        edit(c);
        qdx_error_get_and_clear();
        EXPECT_EQ(qdx_rai_create(&c), nullptr);
        EXPECT_EQ(qdx_error_get(), QDX_ERROR_INVALID_CONFIG);
    }
    qdx_RAI_s* rai = qdx_rai_create(&cfg);
    ASSERT_NE(rai, nullptr);
    // The handle is configured for two antennas, so the third slice is a shape mismatch at run
    // time.
    qdx_Cube_R_s* threeAntennas = qdx_cube_create_r(8, 16, 3);
    qdx_Cube_R_s* out = qdx_cube_create_r(8, 29, 3);
    qdx_rai_run_r(rai, threeAntennas, out);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_rai_run_r(rai, nullptr, out);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    // The two runs before this failed, so the SNR still has its starting value of 1.
    EXPECT_FLOAT_EQ(qdx_rai_get_snr(rai)->data[2], 1.0f) << "SNR before any frame";
    EXPECT_EQ(qdx_rai_get_snr(nullptr), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    qdx_cube_destroy_r(threeAntennas);
    qdx_cube_destroy_r(out);
    qdx_rai_destroy(rai);
}

// --- OS-CFAR ---

qdx_OSCFAR_Config_t cfarRecord(float factor)
{
    // 5 training cells and 1 guard cell on a side give 10 training cells and a reach of 6 rows.
    // 0.75 picks the order statistic and 0.01 is the floor a cell must exceed.
    return Bytes(16).u8(0, 5).u8(1, 1).f32(4, 0.75f).f32(8, 0.01f).f32(12, factor).as<qdx_OSCFAR_Config_t>();
}

double osCfarFalseAlarm(uint32_t n, uint32_t k, double t)
{
    // Chance that an exponential noise cell exceeds t times the k-th smallest of n others, one
    // quotient per order step. For n = 10, k = 8, t = 9 the product 10/19 * 9/18 * ... * 3/12 is
    // about 0.0006. k must not exceed n, or the unsigned n - i would wrap.
    double p = 1.0;
    for (uint32_t i = 0; i < k; ++i)
        p *= (n - i) / (n - i + t);
    return p;
}

TEST_F(KitDetection, OsCfarFalseAlarmRateMatchesTheOrderStatistic)
{
    constexpr uint32_t rows = 4000, cols = 4;
    // The fixed seed repeats the generator's numbers, but how a distribution maps them is up to
    // the standard library. The check is therefore a statistical bound and not an exact count.
    std::mt19937 rng(7);
    std::exponential_distribution<float> noise(1.0f);
    RealMatrix map(rows, cols), det(rows, cols);
    for (float& v : map.data)
        v = noise(rng);
    for (float factor : {1.5f, 2.25f, 3.0f})
    {
        const qdx_OSCFAR_Config_t cfg = cfarRecord(factor);
        qdx_OSCFAR_s* cfar = qdx_oscfar_create(&cfg);
        ASSERT_NE(cfar, nullptr);
        qdx_oscfar_run(cfar, &map.m, &det.m);
        ASSERT_EQ(qdx_error_get(), 0u);
        uint32_t alarms = 0, cells = 0;
        // Leaves out the first and last 6 rows, where part of the 10 training cells is missing and
        // the formula does not apply. 3988 rows by 4 columns leave 15952 cells.
        for (uint32_t r = 6; r + 6 < rows; ++r)
            for (uint32_t c = 0; c < cols; ++c, ++cells)
                alarms += det.at(r, c) != 0.0f;
        // ceil(0.75 * 10) = 8; the factor scales magnitudes, so powers by its square
        const double expected = osCfarFalseAlarm(10, 8, double(factor) * factor);
        // Standard deviation of a rate counted over that many cells. At factor 3 about 9.5 alarms
        // are expected, so the bound has to widen with the scatter; 1e-4 is extra slack.
        const double sigma = std::sqrt(expected * (1 - expected) / cells);
        EXPECT_NEAR(double(alarms) / cells, expected, 4 * sigma + 1e-4) << factor;
        qdx_oscfar_destroy(cfar);
    }
}

TEST_F(KitDetection, OsCfarKeepsNeighbouringTargetsAndEdgesAndHonoursTheFloor)
{
    const qdx_OSCFAR_Config_t cfg = cfarRecord(3.0f);
    qdx_OSCFAR_s* cfar = qdx_oscfar_create(&cfg);
    RealMatrix map(40, 2), det(40, 2);
    // Background of 1.0, 1.1 and 1.2. The factor 3 acts as 9 on these powers, so the threshold
    // over pure background is at most 10.8.
    for (uint32_t r = 0; r < 40; ++r)
        map.at(r, 0) = 1.0f + 0.1f * float(r % 3);
    map.at(0, 0) = 30.0f;  // at the edge: one-sided training cells
    // Rows 20 and 23 are 3 apart, beyond the guard cell but within the training cells. Of the 10
    // values one is then strong, and the 8th smallest is still background, so neither target hides
    // the other.
    map.at(20, 0) = 30.0f; // two targets inside each other's training cells
    map.at(23, 0) = 25.0f;
    map.at(10, 1) = 0.005f; // column of zeros: below the floor of 0.01
    // Its training cells are zero, which makes the scaled threshold zero as well. The floor alone
    // decides: 0.02 passes and 0.005 does not.
    map.at(30, 1) = 0.02f;
    qdx_oscfar_run(cfar, &map.m, &det.m);
    ASSERT_EQ(qdx_error_get(), 0u);
    std::vector<uint32_t> hits0, hits1;
    for (uint32_t r = 0; r < 40; ++r)
    {
        if (det.at(r, 0) != 0.0f)
            hits0.push_back(r);
        if (det.at(r, 1) != 0.0f)
            hits1.push_back(r);
    }
    EXPECT_EQ(hits0, (std::vector<uint32_t>{0, 20, 23}));
    EXPECT_FLOAT_EQ(det.at(23, 0), 25.0f) << "a detection keeps the cell's value";
    EXPECT_EQ(hits1, (std::vector<uint32_t>{30}));
    // Output over input is refused: cells already replaced by the detector would serve as training
    // cells for later ones.
    qdx_oscfar_run(cfar, &map.m, &map.m);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_DOMAIN);
    RealMatrix small(3, 2);
    qdx_oscfar_run(cfar, &map.m, &small.m);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_oscfar_destroy(cfar);

    qdx_OSCFAR_Config_t bad = cfg;
    bad.num_training_cells = 0;
    EXPECT_EQ(qdx_oscfar_create(&bad), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_INVALID_CONFIG);
    bad = cfg;
    // A fraction above 1 would ask for the 15th smallest of 10 cells.
    bad.order_statistic = 1.5f;
    EXPECT_EQ(qdx_oscfar_create(&bad), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_INVALID_CONFIG);
}

// --- DBSCAN ---

qdx_DBSCAN_Config_t dbscanRecord(uint8_t minPoints, float eps)
{
    // Only the point count and the radius vary; the four bytes at the end are the same for the
    // tests here.
    return Bytes(12)
        .u8(0, minPoints)
        .f32(4, eps)
        .u8(8, 0)
        .u8(9, 1)
        .u8(10, 0)
        .u8(11, 0)
        .as<qdx_DBSCAN_Config_t>();
}

std::vector<uint16_t> cluster(qdx_DBSCAN_s* db, const std::vector<int16_t>& pts)
{
    // Points are flat coordinate pairs, so there are half as many labels as numbers. The 999 is a
    // marker: a label the run did not write would stand out. The count is passed as 16 bits, which
    // limits a call to 65535 points.
    std::vector<uint16_t> labels(pts.size() / 2, 999);
    qdx_dbscan_run(db, pts.data(), uint16_t(labels.size()), labels.data());
    return labels;
}

TEST_F(KitDetection, DbscanFindsKnownClustersWithConsecutiveLabels)
{
    const qdx_DBSCAN_Config_t cfg = dbscanRecord(3, 1.0f);
    qdx_DBSCAN_s* db = qdx_dbscan_create(&cfg);
    ASSERT_NE(db, nullptr);
    // A point counts as its own neighbour: (10, 2) with (10, 3) and (11, 2) reaches the minimum of
    // 3 and is a core point. Label 0 means noise.
    struct Case
    {
        const char* name;
        std::vector<int16_t> points;
        std::vector<uint16_t> labels;
    } cases[] = {
        // (30, 5) is only a border point, so the blob at x = 10 holds the
        // first core point and is numbered 1.
        {"two blobs and noise, numbered by first core point",
         {30, 5, 10, 2, 31, 5, 10, 3, 32, 5, 11, 2, 50, 20, 31, 6},
         {2, 1, 2, 1, 2, 1, 0, 2}},
        {"diagonal neighbours are beyond radius 1", {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 0, 0}},
        {"border point joins the first cluster reaching it",
         // core chain at x = 0..2 on row 0; point (3, 0) has one neighbour only
         {0, 0, 1, 0, 2, 0, 3, 0, 7, 7},
         {1, 1, 1, 1, 0}},
        {"noise then cluster keeps numbering from 1", {100, 100, 5, 5, 5, 6, 6, 5}, {0, 1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cluster(db, c.points), c.labels) << c.name;
    EXPECT_EQ(qdx_error_get(), 0u);
    // Null pointers are fine here because there is nothing to read or write.
    qdx_dbscan_run(db, nullptr, 0, nullptr);
    EXPECT_EQ(qdx_error_get(), 0u) << "zero points are accepted";
    qdx_dbscan_destroy(db);
}

TEST_F(KitDetection, DbscanLabelsHaveNoGapsOnRandomScenes)
{
    const qdx_DBSCAN_Config_t cfg = dbscanRecord(3, 1.5f);
    qdx_DBSCAN_s* db = qdx_dbscan_create(&cfg);
    std::mt19937 rng(3);
    for (int scene = 0; scene < 20; ++scene)
    {
        std::vector<int16_t> pts;
        // Scenes range from no points to 400, and the same cell may be drawn more than once. The
        // second coordinate is reduced to 0 .. 28, the beam range.
        std::uniform_int_distribution<int> coord(0, 40), count(0, 400);
        for (int i = count(rng); i > 0; --i)
        {
            pts.push_back(int16_t(coord(rng)));
            pts.push_back(int16_t(coord(rng) % 29));
        }
        const std::vector<uint16_t> labels = cluster(db, pts);
        // The set is sorted and without duplicates, so once noise is removed the labels must read
        // 1, 2, 3 and so on.
        std::set<uint16_t> used(labels.begin(), labels.end());
        used.erase(0);
        uint16_t expected = 1;
        for (uint16_t l : used)
            EXPECT_EQ(l, expected++) << "scene " << scene;
    }
    // A full 64 x 29 detection grid is one cluster.
    std::vector<int16_t> grid;
    // With radius 1.5 diagonal cells are neighbours too. Even a corner has 4 points in reach,
    // itself included, so the 1856 points are connected core points.
    for (int16_t r = 0; r < 64; ++r)
        for (int16_t b = 0; b < 29; ++b)
        {
            grid.push_back(r);
            grid.push_back(b);
        }
    const std::vector<uint16_t> labels = cluster(db, grid);
    // Maximum and minimum both 1 means one cluster and no noise label.
    EXPECT_EQ(*std::max_element(labels.begin(), labels.end()), 1);
    EXPECT_EQ(*std::min_element(labels.begin(), labels.end()), 1);
    qdx_dbscan_destroy(db);
    qdx_DBSCAN_Config_t bad = cfg;
    bad.min_points = 0;
    EXPECT_EQ(qdx_dbscan_create(&bad), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_INVALID_CONFIG);
}

// --- Capon ---

qdx_AngleCapon_Config_t caponRecord(uint16_t chirps, uint8_t includeZero = 0)
{
    // The beam grid is the one of the range-angle record, so beam numbers of both stages mean the
    // same angle. chirps has to match the Doppler columns of the spectrum that is passed in.
    return Bytes(24)
        .u8(0, 5)
        .u8(1, includeZero)
        .u16(2, chirps)
        .f32(4, 0.0f)
        .u8(8, 2)
        .u8(9, 29)
        .f32(12, -56.0f)
        .f32(16, 56.0f)
        .f32(20, 0.5f)
        .as<qdx_AngleCapon_Config_t>();
}

// Plane wave from angle with random complex amplitudes in the chosen
// Doppler columns of rows r0 .. r1.
void addWave(qdx_Cube_C_s& rx, double angleDeg, uint32_t r0, uint32_t r1, const std::vector<uint32_t>& cols,
             double amp, std::mt19937& rng)
{
    std::normal_distribution<double> g(0.0, amp);
    // Same sign and half-wavelength spacing as addTarget: at 30 degrees the second antenna is
    // turned by -pi / 2.
    const double phase = -kPi * std::sin(angleDeg * kPi / 180.0);
    for (uint32_t r = r0; r <= r1; ++r)
        for (uint32_t d : cols)
        {
            // One amplitude per cell, drawn outside the antenna loop. The antennas then differ
            // just by the wave's phase, while separate cells are independent looks at the same
            // direction.
            const double re = g(rng), im = g(rng);
            for (uint32_t a = 0; a < rx.slices; ++a)
            {
                qdx_Complex_t& v = rx.data[a * rx.slice_stride + r * rx.stride + d];
                const double c = std::cos(phase * a), s = std::sin(phase * a);
                v.re += float(re * c - im * s);
                v.im += float(re * s + im * c);
            }
        }
}

TEST_F(KitDetection, CaponFindsThePlaneWaveAngle)
{
    const qdx_AngleCapon_Config_t cfg = caponRecord(16);
    qdx_AngleCapon_s* capon = qdx_anglecapon_create(&cfg);
    ASSERT_NE(capon, nullptr);
    std::mt19937 rng(11);
    // These angles lie exactly on the 4 degree beam grid, so the estimate can be compared without
    // a tolerance: -56 is beam 0 and 52 is beam 27.
    for (double angle : {-56.0, -40.0, -8.0, 0.0, 12.0, 28.0, 52.0})
    {
        qdx_Cube_C_s* rx = qdx_cube_create_c(12, 16, 2);
        // The columns avoid 8, the zero Doppler column of 16, which this configuration leaves out
        // of the estimate.
        addWave(*rx, angle, 4, 8, {1, 3, 5, 11, 13}, 1.0, rng);
        addWave(*rx, 0.0, 0, 11, {2, 6, 9, 14}, 0.01, rng); // weak diffuse noise
        uint32_t beam = 99;
        const float estimate = qdx_anglecapon_run(capon, 6, rx, &beam);
        EXPECT_EQ(qdx_error_get(), 0u);
        EXPECT_FLOAT_EQ(estimate, float(angle));
        EXPECT_EQ(beam, uint32_t((angle + 56.0) / 4.0));
        qdx_cube_destroy_c(rx);
    }
    qdx_anglecapon_destroy(capon);
}

TEST_F(KitDetection, CaponIgnoresZeroDopplerUnlessAsked)
{
    std::mt19937 rng(5);
    qdx_Cube_C_s* rx = qdx_cube_create_c(6, 16, 2);
    // Column 8 is zero Doppler. Ten times the amplitude makes the reflector dominate as soon as
    // that column is included, so the flag flips the answer from 24 to -40 degrees.
    addWave(*rx, -40.0, 0, 5, {8}, 10.0, rng);          // strong static reflector
    addWave(*rx, 24.0, 0, 5, {3, 4, 12, 13}, 1.0, rng); // moving target
    for (uint8_t includeZero : {0, 1})
    {
        const qdx_AngleCapon_Config_t cfg = caponRecord(16, includeZero);
        qdx_AngleCapon_s* capon = qdx_anglecapon_create(&cfg);
        // The beam output is optional and may be null.
        EXPECT_FLOAT_EQ(qdx_anglecapon_run(capon, 2, rx, nullptr), includeZero ? -40.0f : 24.0f);
        qdx_anglecapon_destroy(capon);
    }
    qdx_cube_destroy_c(rx);
}

TEST_F(KitDetection, CaponEdgeCasesAndErrors)
{
    const qdx_AngleCapon_Config_t cfg = caponRecord(16);
    qdx_AngleCapon_s* capon = qdx_anglecapon_create(&cfg);
    qdx_Cube_C_s* rx = qdx_cube_create_c(6, 16, 2);
    uint32_t beam = 99;
    // A zero spectrum is not an error. The result is the middle beam, 14, at -56 + 14 * 4 = 0
    // degrees.
    EXPECT_FLOAT_EQ(qdx_anglecapon_run(capon, 3, rx, &beam), 0.0f) << "no signal: straight ahead";
    EXPECT_EQ(beam, 14u);
    // The six rows are numbered 0 to 5. On failure the estimate is NaN and the beam is reset to 0,
    // overwriting the 14 from the call above.
    EXPECT_TRUE(std::isnan(qdx_anglecapon_run(capon, 6, rx, &beam)));
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_DOMAIN);
    EXPECT_EQ(beam, 0u);
    // 8 Doppler columns where the configuration says 16.
    qdx_Cube_C_s* wrong = qdx_cube_create_c(6, 8, 2);
    EXPECT_TRUE(std::isnan(qdx_anglecapon_run(capon, 0, wrong, &beam)));
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    EXPECT_TRUE(std::isnan(qdx_anglecapon_run(nullptr, 0, rx, &beam)));
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    qdx_cube_destroy_c(wrong);
    qdx_cube_destroy_c(rx);
    qdx_anglecapon_destroy(capon);
    qdx_AngleCapon_Config_t bad = cfg;
    bad.num_antennas = 17;
    EXPECT_EQ(qdx_anglecapon_create(&bad), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_INVALID_CONFIG);
}

// The stages chained the way people segmentation uses them, on the beat
// signal of a walker as a board produces it: range, angle and radial speed
// come back with the kit's sign conventions.
TEST_F(KitDetection, StagesTogetherMeasureAWalker)
{
    constexpr uint32_t n = 64, m = 32;
    constexpr double c = 3e8, bandwidth = 1e9, fc = 60.5e9, tc = 5e-4;
    // dr is 0.15 m, lambda about 4.96 mm and df 62.5 Hz, the width of one Doppler column.
    const double dr = c / (2 * bandwidth), lambda = c / fc, df = 1.0 / (m * tc);
    // Values that fall on bins: range bin 12 (1.8 m) and exactly three Doppler columns, about
    // 0.465 m/s. The strict speed check at the end depends on that.
    const double range0 = 12 * dr, angle = -24.0, speed = 3 * df * lambda / 2; // receding
    qdx_Cube_R_s* frame = qdx_cube_create_r(m, n, 2);
    std::mt19937 rng(21);
    std::normal_distribution<double> noise(0.0, 2e-4);
    for (uint32_t a = 0; a < 2; ++a)
        for (uint32_t chirp = 0; chirp < m; ++chirp)
        {
            // The range grows from chirp to chirp and feeds both the beat frequency and the
            // carrier phase. The phase advances by 2 pi * 3 / 32 per chirp, while the total
            // movement of about 7 mm stays far below one range bin.
            const double r = range0 + speed * chirp * tc;
            for (uint32_t i = 0; i < n; ++i)
                frame->data[a * frame->slice_stride + chirp * frame->stride + i] =
                    float(0.5 + noise(rng) +
                          0.02 * std::cos(2 * kPi * (r / dr) * i / n + 4 * kPi * r / lambda -
                                          kPi * a * std::sin(angle * kPi / 180)));
        }
    const qdx_RAI_Config_t raiCfg = raiRecord(n, m, 0.3f);
    const qdx_OSCFAR_Config_t cfarCfg = cfarRecord(3.0f);
    const qdx_DBSCAN_Config_t dbCfg = dbscanRecord(3, 1.0f);
    const qdx_AngleCapon_Config_t caponCfg = caponRecord(m);
    qdx_RAI_s* rai = qdx_rai_create(&raiCfg);
    qdx_OSCFAR_s* cfar = qdx_oscfar_create(&cfarCfg);
    qdx_DBSCAN_s* db = qdx_dbscan_create(&dbCfg);
    qdx_AngleCapon_s* capon = qdx_anglecapon_create(&caponCfg);
    qdx_Cube_R_s* maps = qdx_cube_create_r(n / 2, 29, 3);
    // Has to come before the SNR and spectrum are fetched from this handle, which report on the
    // frame just run.
    qdx_rai_run_r(rai, frame, maps);

    // SNR-weighted detections of the three maps, then clusters of cells.
    const qdx_Vector_R_s* snr = qdx_rai_get_snr(rai);
    // one is overwritten for each map, whereas sum accumulates and relies on starting at zero.
    RealMatrix one(n / 2, 29), sum(n / 2, 29);
    for (uint32_t k = 0; k < 3; ++k)
    {
        qdx_Matrix_R_s map = qdx_cube_get_slice_r(maps, k);
        qdx_oscfar_run(cfar, &map, &one.m);
        // Cells that were not detected are 0, so sum is nonzero where at least one map had a hit.
        // Values and weights are not negative, so hits cannot cancel.
        for (size_t i = 0; i < sum.data.size(); ++i)
            sum.data[i] += one.data[i] * snr->data[k];
    }
    std::vector<int16_t> pairs;
    for (uint32_t b = 0; b < 29; ++b)
        for (uint32_t r = 0; r < n / 2; ++r)
            if (sum.at(r, b) != 0.0f)
            {
                // Range row first, then beam; the row average below reads the even positions.
                pairs.push_back(int16_t(r));
                pairs.push_back(int16_t(b));
            }
    ASSERT_FALSE(pairs.empty());
    const std::vector<uint16_t> labels = cluster(db, pairs);
    ASSERT_EQ(qdx_error_get(), 0u);
    // The walker's cluster: the one with the most cells.
    std::vector<uint32_t> sizes(*std::max_element(labels.begin(), labels.end()) + 1u, 0);
    // Indexed by label, so entry 0 counts the noise cells.
    for (uint16_t l : labels)
        ++sizes[l];
    ASSERT_GT(sizes.size(), 1u);
    // Skips the noise entry in the search but measures from begin(), so that the distance is the
    // label itself.
    const uint16_t walker = uint16_t(std::max_element(sizes.begin() + 1, sizes.end()) - sizes.begin());
    double rowSum = 0.0;
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == walker)
            rowSum += pairs[2 * i];
    // Mean range row of the cluster, rounded down. The walker in bin 12 is expected at row 11, and
    // the range check allows one bin of error.
    const uint32_t row = uint32_t(std::floor(rowSum / sizes[walker]));

    EXPECT_NEAR((row + 1) * dr, range0, dr + 1e-9) << "range (r + 1) x dr";
    uint32_t beam = 0;
    // The tolerance is one beam step; -24 degrees is beam 8.
    EXPECT_NEAR(qdx_anglecapon_run(capon, row, qdx_rai_get_rx_spectrum(rai), &beam), angle, 4.0);
    const qdx_Matrix_C_s s0 = qdx_cube_get_slice_c(qdx_rai_get_rx_spectrum(rai), 0);
    uint32_t peak = 0;
    // Below any power, so that column 0 is accepted first even if it is zero.
    float best = -1.0f;
    for (uint32_t d = 0; d < s0.cols; ++d)
    {
        const float p = qdx_complex_sqnorm(s0.data[row * s0.stride + d]);
        if (p > best)
        {
            best = p;
            peak = d;
        }
    }
    // Columns left of the centre mean receding, hence the minus sign. Peak 13 gives (13 - 16) *
    // -62.5 Hz * lambda / 2, about +0.465 m/s.
    const double measured = (double(peak) - s0.cols / 2.0) * -df * lambda / 2;
    EXPECT_NEAR(measured, speed, 1e-6) << "receding walker, positive speed";

    qdx_cube_destroy_r(maps);
    qdx_anglecapon_destroy(capon);
    qdx_dbscan_destroy(db);
    qdx_oscfar_destroy(cfar);
    qdx_rai_destroy(rai);
    qdx_cube_destroy_r(frame);
}

TEST_F(KitDetection, FailedCreatesReleaseEverything)
{
    const qdx_RAI_Config_t rai = raiRecord(16, 8, 0.3f);
    const qdx_OSCFAR_Config_t cfar = cfarRecord(2.0f);
    const qdx_DBSCAN_Config_t db = dbscanRecord(3, 1.0f);
    const qdx_AngleCapon_Config_t capon = caponRecord(8);
    // Destroy is called before the result is tested, so it has to accept the null handle of a
    // failed create. The configurations must be valid, or creation would not succeed even with
    // enough memory.
    const std::function<bool()> creators[] = {
        [&]
        {
            auto* h = qdx_rai_create(&rai);
            qdx_rai_destroy(h);
            return h != nullptr;
        },
        [&]
        {
            auto* h = qdx_oscfar_create(&cfar);
            qdx_oscfar_destroy(h);
            return h != nullptr;
        },
        [&]
        {
            auto* h = qdx_dbscan_create(&db);
            qdx_dbscan_destroy(h);
            return h != nullptr;
        },
        [&]
        {
            auto* h = qdx_anglecapon_create(&capon);
            qdx_anglecapon_destroy(h);
            return h != nullptr;
        },
    };
    for (const auto& create : creators)
    {
        // The helper fails allocation 1, then 2 and so on up to 39 until a create succeeds, so a
        // stage may make at most 38 allocations with the default limit.
        qdx_test::expectFailedCreatesReleaseEverything(create);
    }
}

} // namespace
