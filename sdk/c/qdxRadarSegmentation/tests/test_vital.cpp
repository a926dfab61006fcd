// Vital-sign check of a static track.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "Tracker.h"
#include "qdx/matrix.h"
#include "qdx/radar_segmentation.h"

using segtrack_test::el;
using segtrack_test::expect_error;

namespace
{

constexpr uint32_t kChirps = 16;
constexpr float kDr = 0.15f;

// Each test gets a spectrum of 64 range rows by 16 Doppler columns and one active track in vital
// mode, 10.4 bins from the radar at 0.3 rad. Tests feed frames 1 to 40 of a window through run()
// and then look at what became of the track.
class VitalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const qdx_VitalProcess_Config_t config = {40, 3, kDr, 5, 7, 3, kChirps};
        vital = qdx_vitalprocess_create(&config);
        ASSERT_NE(vital, nullptr);
        vector = qdx_track_vector_create(1, 8, kChirps, 40);
        spectrum = qdx_mat_create_c(64, kChirps);
        // Borrowed from the vector, which frees it in TearDown; it must not be destroyed
        // separately.
        track = &vector->tracks[0];
        track->active = 1;
        track->vital_mode = 1;
        track->hits = 10;
        // Hits and misses start at values that differ from those expected after a kept window, so
        // a test can see that they were rewritten.
        track->misses = 170;
        vector->num_active = 1;
        place(10.4f * kDr, 0.3f);
    }
    void TearDown() override
    {
        qdx_vitalprocess_destroy(vital);
        qdx_track_vector_destroy(vector);
        qdx_mat_destroy_c(spectrum);
    }
    // Sets position and heading together, because the check moves a track along its heading and
    // the two must agree. Speed and turn rate are left alone.
    void place(float e, float psi)
    {
        el(track->state, 0) = e * std::cos(psi);
        el(track->state, 1) = e * std::sin(psi);
        el(track->state, 3) = psi;
    }
    void run(uint32_t k) { qdx_vitalprocess_run(vital, track, &vector->num_active, k, 500, spectrum); }
    void bins(float b0, float b1, float b2)
    {
        // Exact comparison is fine here: bins are small whole numbers, which a float holds without
        // rounding.
        EXPECT_EQ(el(track->vital_bins, 0), b0);
        EXPECT_EQ(el(track->vital_bins, 1), b1);
        EXPECT_EQ(el(track->vital_bins, 2), b2);
    }
    // Spectrum row 10 (bin 11) holds one line at zero Doppler.
    void at_row_10_doppler_peak() { spectrum->data[10 * spectrum->stride + kChirps / 2].re = 1.0f; }
    qdx_VitalProcess_s* vital = nullptr;
    qdx_Track_Vector_s* vector = nullptr;
    qdx_Track_s* track = nullptr;
    qdx_Matrix_C_s* spectrum = nullptr;
};

TEST_F(VitalTest, BinsStartAtTheTrackAndStayInsideTheSpectrum)
{
    // Bins count from 1 and three neighbours are watched, so the first is held between 2 and 62.
    // At 90 bins the track still watches 62, 63 and 64, the last being spectrum row 63; at 0 it
    // watches 2, 3 and 4.
    struct Case
    {
        float bins_from_radar;
        float first;
    } cases[] = {{10.4f, 10.0f}, {1.2f, 2.0f}, {0.0f, 2.0f}, {63.5f, 62.0f}, {90.0f, 62.0f}};
    for (const Case& c : cases)
    {
        place(c.bins_from_radar * kDr, 0.1f);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << c.bins_from_radar;
        bins(c.first, c.first + 1.0f, c.first + 2.0f);
    }
}

TEST_F(VitalTest, PeakInOneBinMovesTheTrackThereAtTheWindowsEnd)
{
    at_row_10_doppler_peak();
    // Frames 1 to 39 only gather data. Position and hits must not change before the window is
    // full.
    for (uint32_t k = 1; k < 40; ++k)
        run(k);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_NEAR(std::hypot(el(track->state, 0), el(track->state, 1)), 10.4f * kDr, 1e-5f);
    EXPECT_EQ(track->hits, 10u);
    // The last frame of the window brings the verdict.
    run(40);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(track->active, 1);
    EXPECT_EQ(track->vital_mode, 1);
    // The peak lies in bin 11, so the range goes from 10.4 * 0.15 = 1.56 m to 11 * 0.15 = 1.65 m
    // while the direction stays at 0.3 rad.
    EXPECT_NEAR(el(track->state, 0), std::cos(0.3f) * 11.0f * kDr, 1e-5f);
    EXPECT_NEAR(el(track->state, 1), std::sin(0.3f) * 11.0f * kDr, 1e-5f);
    EXPECT_EQ(track->hits, 50u);
    EXPECT_EQ(track->misses, 2u);
    // The next window starts with frame 1 in the next frame.
    EXPECT_EQ(track->reference_frame, 501);
    // The stored samples are cleared, so the old window cannot leak into the next verdict.
    EXPECT_EQ(track->vital_store->data[0].re, 0.0f);
    EXPECT_EQ(vector->num_active, 1u);
}

// Someone walking through the watched bins shows a Doppler line away from
// zero; only lines within 2 bins of zero Doppler are a body at rest.
TEST_F(VitalTest, OnlyPeaksNearZeroDopplerKeepTheTrack)
{
    const struct
    {
        int offset_from_zero;
        bool kept;
    } cases[] = {{0, true}, {-2, true}, {2, true}, {3, false}, {-5, false}};
    for (const auto& c : cases)
    {
        // Every case starts afresh: the one before may have dropped the track and lowered the
        // count, or moved the track to bin 11.
        qdx_mat_clear_c(spectrum);
        track->active = 1;
        track->vital_mode = 1;
        vector->num_active = 1;
        place(10.4f * kDr, 0.3f);
        // Zero Doppler is column 8, so the offsets land in columns 3 to 11. The sum is formed as a
        // signed number because offsets can be negative.
        spectrum->data[10 * spectrum->stride + uint32_t(int(kChirps / 2) + c.offset_from_zero)].re = 1.0f;
        for (uint32_t k = 1; k <= 40; ++k)
            run(k);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << c.offset_from_zero;
        EXPECT_EQ(track->active, c.kept ? 1 : 0) << "line " << c.offset_from_zero << " bins from zero";
    }
}

// With the second antenna's spectrum the check counts only what arrives from
// the track's angle: a body at rest at the track's range but 50 degrees
// away (someone sitting elsewhere at that range) keeps no track.
TEST_F(VitalTest, OnlyEchoesFromTheTracksAngleKeepIt)
{
    qdx_Matrix_C_s* second = qdx_mat_create_c(64, kChirps);
    ASSERT_NE(second, nullptr);
    // The track looks at 17.2 degrees. An echo 4.8 degrees off still counts, while those about 50
    // and 43 degrees off do not.
    const struct
    {
        float echo_deg;
        bool kept;
    } cases[] = {{17.2f, true}, {22.0f, true}, {-33.0f, false}, {60.0f, false}};
    for (const auto& c : cases)
    {
        qdx_mat_clear_c(spectrum);
        qdx_mat_clear_c(second);
        track->active = 1;
        track->vital_mode = 1;
        vector->num_active = 1;
        place(10.4f * kDr, 0.3f); // 17.2 degrees
        // The second antenna sees the wave from theta with phase -pi sin(theta).
        const float phase = -3.14159265f * std::sin(c.echo_deg * 3.14159265f / 180.0f);
        const uint32_t cell = 10 * spectrum->stride + kChirps / 2;
        // Both antennas get the same strength in the same cell, so the phase between them is all
        // that tells the directions apart. At -33 degrees it is about +1.71 rad, at 17.2 degrees
        // about -0.93.
        spectrum->data[cell] = qdx_Complex_t{1.0f, 0.0f};
        second->data[cell] = qdx_Complex_t{std::cos(phase), std::sin(phase)};
        for (uint32_t k = 1; k <= 40; ++k)
            vitalprocess_run_at_angle(vital, track, &vector->num_active, k, 500, spectrum, second);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << c.echo_deg;
        EXPECT_EQ(track->active, c.kept ? 1 : 0) << "echo from " << c.echo_deg << " degrees";
    }
    qdx_mat_destroy_c(second);
}

TEST_F(VitalTest, WindowWithoutPeaksDropsTheTrackOnce)
{
    for (uint32_t k = 1; k <= 40; ++k)
        run(k);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(track->active, 0);
    // The count is unsigned: dropping the same track twice would wrap it to a huge value instead
    // of leaving 0.
    EXPECT_EQ(vector->num_active, 0u);
}

TEST_F(VitalTest, RefusesFrameIndexOutsideTheWindowAndNullArguments)
{
    // These are the nearest values outside the valid range, 1 to 40 inclusive.
    for (uint32_t k : {0u, 41u})
    {
        run(k);
        expect_error(QDX_ERROR_DOMAIN, "qdx_vitalprocess_run");
    }
    qdx_vitalprocess_run(vital, track, nullptr, 1, 0, spectrum);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_vitalprocess_run");
    qdx_vitalprocess_run(vital, track, &vector->num_active, 1, 0, nullptr);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_vitalprocess_run");
    EXPECT_EQ(qdx_vitalprocess_create(nullptr), nullptr);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_vitalprocess_create");
    // Outside vital mode nothing happens.
    track->vital_mode = 0;
    run(1);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    // Still zero, so neither this run nor the refused calls before it wrote any bins.
    EXPECT_EQ(el(track->vital_bins, 0), 0.0f);
}

} // namespace
