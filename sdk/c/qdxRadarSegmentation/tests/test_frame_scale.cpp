// Frames in any scale and offset: the pipeline tracks them as the frames
// normalised to the converter's full scale, and refuses a sample far beyond
// the spread of its own frame whatever the frame's scale.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoardFrames.h"
#include "BoardPath.h"
#include "TestSupport.h"
#include "qdx/cube.h"
#include "qdx/radar_segmentation.h"

using segtrack_test::el;

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kFrames = 200;

// The simulated board's walker out and back between 1 and 4.5 m at
// 15 degrees, 0.7 m/s, with his truth per frame.
class FrameScaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_Device_Config_t device;
        qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
        using namespace segtrack_scene;
        const std::vector<BoardPoint> path = {board_point(1.0, 15.0), board_point(4.5, 15.0)};
        walk_stage(walker, 0, kFrames, path, 0.7, false);
        BoardFrames board(BoardFrames::default_room_with(walker_target(path, 0.7, false)), device);
        ASSERT_TRUE(board.ok());
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            qdx_Cube_R_s view{};
            ASSERT_TRUE(board.next(&view));
            frames.push_back(qdx_cube_clone_r(&view));
        }
        frame = qdx_cube_create_r(config.num_chirps_per_frame, config.num_samples_per_chirp, 2);
        segments = qdx_vec_create_r(3);
        tracks = qdx_mat_create_r(config.max_num_tracks, 4);
    }
    void TearDown() override
    {
        for (qdx_Cube_R_s* f : frames)
            qdx_cube_destroy_r(f);
        qdx_cube_destroy_r(frame);
        qdx_vec_destroy_r(segments);
        qdx_mat_destroy_r(tracks);
        qdx_vec_destroy_r(config.segments_degrees);
    }

    // Frame f times scale plus offset, into frame.
    void make_frame(uint32_t f, double scale, double offset)
    {
        const qdx_Cube_R_s* in = frames[f];
        for (uint32_t s = 0; s < in->slices; ++s)
            for (uint32_t m = 0; m < in->rows; ++m)
                for (uint32_t n = 0; n < in->cols; ++n)
                    frame->data[s * frame->slice_stride + m * frame->stride + n] = static_cast<float>(
                        in->data[s * in->slice_stride + m * in->stride + n] * scale + offset);
    }

    // Whether a reported row lies within 0.5 m and 15 degrees of the walker.
    bool walker_row(uint32_t f)
    {
        const segtrack_scene::TruthPoint t = segtrack_scene::person_at(walker, f * 0.1);
        for (uint32_t r = 0; r < tracks->rows; ++r)
        {
            const double range = el(tracks, r, 1), angle = el(tracks, r, 2);
            if (el(tracks, r, 0) == 0.0f || std::fabs(angle - t.angle_deg) > 15.0)
                continue;
            const double dx =
                range * std::cos(angle * kPi / 180) - t.range_m * std::cos(t.angle_deg * kPi / 180);
            const double dy =
                range * std::sin(angle * kPi / 180) - t.range_m * std::sin(t.angle_deg * kPi / 180);
            if (std::hypot(dx, dy) <= 0.5)
                return true;
        }
        return false;
    }

    qdx_Segmentation_Config_t config{};
    segtrack_scene::Person walker;
    std::vector<qdx_Cube_R_s*> frames;
    qdx_Cube_R_s* frame = nullptr;
    qdx_Vector_R_s* segments = nullptr;
    qdx_Matrix_R_s* tracks = nullptr;
};

// Converter counts (4095 to full scale), signed counts, a mid level left in
// or taken twice, millivolts and other units: the walker is reported as on
// the normalised frames, in the same frames within a few. One sample far
// beyond its frame (a flipped exponent bit, or just 2 and 3 full scales off
// when the frame is quiet) refuses that frame alone, at any scale: it costs
// the walker no more than that frame.
TEST_F(FrameScaleTest, AnyScaleOrOffsetIsTrackedAsTheNormalisedFramesAndAHugeSampleCostsOneFrame)
{
    const struct
    {
        double scale, offset;
        float huge; // in full scales, set into frame 40 (0: none)
    } cases[] = {
        {1.0, 0.0, 0.0f},  {4095.0, 0.0, 0.0f}, {1e-3, 0.0, 0.0f},       {1e6, 0.0, 0.0f},
        {1.0, 5.0, 0.0f},  {1.0, -3.0, 0.0f},   {4095.0, -2048.0, 0.0f}, {-1.0, 0.0, 0.0f},
        {1e30, 0.0, 0.0f}, {1e-30, 0.0, 0.0f},  {1.0, 0.0, 1e9f},        {4095.0, 0.0, 1e9f},
        {1e-3, 0.0, 3.0f}, {1e6, 0.0, -2.0f},   {1e-30, 0.0, 1e19f},     {3e38, -1.5e38, 0.0f},
    };
    uint32_t normalised = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << ", offset " << c.offset << ", huge " << c.huge);
        qdx_Segmentation_s* seg = qdx_segmentation_create(&config);
        ASSERT_NE(seg, nullptr);
        uint32_t with_row = 0, refused = 0;
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            make_frame(f, c.scale, c.offset);
            const bool corrupt = c.huge != 0.0f && f == 40;
            if (corrupt)
                frame->data[7 * frame->stride + 50] = static_cast<float>(c.huge * c.scale + c.offset);
            qdx_segmentation_run(seg, frame, segments, tracks);
            if (corrupt)
            {
                segtrack_test::expect_error(QDX_ERROR_DOMAIN, "qdx_segmentation_run");
                ++refused;
                continue;
            }
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << "frame " << f;
            with_row += walker_row(f) ? 1 : 0;
        }
        qdx_segmentation_destroy(seg);
        if (c.scale == 1.0 && c.offset == 0.0 && c.huge == 0.0f)
            normalised = with_row;
        EXPECT_EQ(refused, c.huge != 0.0f ? 1u : 0u);
        EXPECT_GE(with_row, 190u);
        EXPECT_NEAR(double(with_row), double(normalised), 3.0);
    }
}

// NaN and infinite samples are refused at any scale, a frame of one value
// throughout is taken (it holds nothing), and a refused frame leaves the
// handle as it was: the next frames give the rows of a handle that never
// saw it.
TEST_F(FrameScaleTest, NonFiniteSamplesAreRefusedAtAnyScaleAndChangeNothing)
{
    qdx_Segmentation_s* seg = qdx_segmentation_create(&config);
    qdx_Segmentation_s* reference = qdx_segmentation_create(&config);
    ASSERT_NE(seg, nullptr);
    ASSERT_NE(reference, nullptr);
    qdx_Matrix_R_s* ref_tracks = qdx_mat_create_r(config.max_num_tracks, 4);
    const float bad[] = {NAN, INFINITY, -INFINITY};
    const double scales[] = {4095.0, 1e-3, 1e30};
    for (uint32_t f = 0; f < 60; ++f)
    {
        const double scale = scales[f / 20];
        make_frame(f, scale, 0.0);
        qdx_segmentation_run(reference, frame, segments, ref_tracks);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << "frame " << f;
        float* sample =
            frame->data + (f % 2) * frame->slice_stride + (f * 7 % 64) * frame->stride + f * 13 % 128;
        const float good = *sample;
        *sample = bad[f % 3];
        qdx_segmentation_run(seg, frame, segments, tracks);
        segtrack_test::expect_error(QDX_ERROR_DOMAIN, "qdx_segmentation_run");
        *sample = good;
        qdx_segmentation_run(seg, frame, segments, tracks);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << "frame " << f;
        for (uint32_t r = 0; r < tracks->rows; ++r)
            for (uint32_t k = 0; k < 4; ++k)
                ASSERT_EQ(el(tracks, r, k), el(ref_tracks, r, k)) << "frame " << f;
    }
    for (uint32_t i = 0; i < frame->slices * frame->slice_stride; ++i)
        frame->data[i] = 1234.5f;
    qdx_segmentation_run(seg, frame, segments, tracks);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    qdx_segmentation_destroy(seg);
    qdx_segmentation_destroy(reference);
    qdx_mat_destroy_r(ref_tracks);
}

} // namespace
