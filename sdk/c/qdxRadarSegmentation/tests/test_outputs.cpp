// Track rows, segment marking and the occupancy hysteresis of the pipeline.
#include <gtest/gtest.h>

#include <cmath>

#include "Segmentation.h"
#include "TestSupport.h"
#include "qdx/cube.h"
#include "qdx/error.h"

using segtrack_test::el;
using segtrack_test::expect_error;

namespace
{

// Writes tracks straight into the slots of a small pipeline handle, so the output stage can be
// checked without detecting anyone first. Most tests then call a single stage, either the row and
// segment writer or the hysteresis, on the fixture's buffers. The last one runs the whole pipeline
// on a frame of one value, so that what happens to the planted track comes from track upkeep and
// not from a measurement. The handle, the config and both output buffers are built anew for each
// test, and the config has to be complete before the handle is created from it.
class OutputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_Device_Config_t device;
        qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
        config.num_samples_per_chirp = 32;
        config.num_chirps_per_frame = 16;
        config.max_num_tracks = 2;
        seg = qdx_segmentation_create(&config);
        ASSERT_NE(seg, nullptr);
        segments = qdx_vec_create_r(3);
        // Two rows more than max_num_tracks, so a test can see what is left in the rows past the
        // output limit.
        rows = qdx_mat_create_r(4, 4);
    }
    void TearDown() override
    {
        qdx_segmentation_destroy(seg);
        qdx_vec_destroy_r(segments);
        qdx_mat_destroy_r(rows);
        // The defaults call filled this vector in the config, and the fixture releases it only
        // after the handle made from that config is gone.
        qdx_vec_destroy_r(config.segments_degrees);
    }
    // Sets the flag, id and state of a slot but not num_active, hits or misses; a test that runs
    // the tracker sets those itself. State holds x, y, speed and an angle in radians, here the
    // bearing itself, so the target moves straight away from the radar.
    void activate(uint32_t slot, float range, float angle_deg, float speed)
    {
        qdx_Track_s& t = seg->tracks->tracks[slot];
        t.active = 1;
        t.id = slot;
        const float psi = angle_deg * 3.14159265f / 180.0f;
        el(t.state, 0) = range * std::cos(psi);
        el(t.state, 1) = range * std::sin(psi);
        el(t.state, 2) = speed;
        el(t.state, 3) = psi;
    }
    qdx_Segmentation_Config_t config{};
    qdx_Segmentation_s* seg = nullptr;
    qdx_Vector_R_s* segments = nullptr;
    qdx_Matrix_R_s* rows = nullptr;
};

TEST_F(OutputsTest, AngleMarksTheSegmentThatHoldsIt)
{
    // Each segment takes its lower bound and leaves out its upper one: -20 falls in segment 1
    // while -20.01 is still in 0, and 60 is in none.
    struct Case
    {
        float angle;
        int segment; // -1: none
    } cases[] = {{-60.0f, 0}, {-20.01f, 0}, {-20.0f, 1}, {0.0f, 1},   {19.99f, 1},
                 {20.0f, 2},  {59.99f, 2},  {60.0f, -1}, {-61.0f, -1}};
    for (const Case& c : cases)
    {
        activate(5, 2.0f, c.angle, 0.5f);
        segmentation_write_outputs(seg, segments, rows);
        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ(el(segments, s), s == c.segment ? 1.0f : 0.0f) << c.angle << " segment " << s;
        }
        // The reported id is the track's id plus one, so slot 5 gives 6 and an id of 0 can mark an
        // empty row.
        EXPECT_EQ(el(rows, 0, 0), 6.0f);
        EXPECT_NEAR(el(rows, 0, 1), 2.0f, 1e-5f);
        EXPECT_NEAR(el(rows, 0, 2), c.angle, 1e-3f);
        EXPECT_EQ(el(rows, 0, 3), 0.5f);
    }
}

TEST_F(OutputsTest, RowsStopAtTheOutputLimitInSlotOrder)
{
    EXPECT_EQ(seg->capacity, 127u);
    // Activated out of slot order on purpose: slot 3 must still come first, as id 4, and slot 9
    // second, as id 10.
    activate(9, 1.0f, -40.0f, 0.1f); // segment 0
    activate(3, 2.0f, 0.0f, 0.2f);   // segment 1
    activate(70, 3.0f, 40.0f, 0.3f); // beyond the limit: no row, no mark
    // Filled with a value no row should keep, so the zeros below show that the writer clears the
    // unused rows.
    qdx_mat_setall_r(rows, 9.0f);
    segmentation_write_outputs(seg, segments, rows);
    EXPECT_EQ(el(rows, 0, 0), 4.0f);
    EXPECT_EQ(el(rows, 1, 0), 10.0f);
    for (uint32_t r = 2; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(el(rows, r, c), 0.0f);
    EXPECT_EQ(el(segments, 0), 1.0f);
    EXPECT_EQ(el(segments, 1), 1.0f);
    EXPECT_EQ(el(segments, 2), 0.0f);
}

TEST_F(OutputsTest, HysteresisNeedsThreeFramesEachWay)
{
    // The output turns on at frame 2, after three ones. The zero at frame 3 is undone by the one
    // at frame 4, so only the zeros of frames 5 to 7 turn it off, at frame 7.
    const float input[] = {1, 1, 1, 0, 1, 0, 0, 0, 1};
    const float expected[] = {0, 0, 1, 1, 1, 1, 1, 0, 0};
    for (size_t f = 0; f < sizeof input / sizeof input[0]; ++f)
    {
        // The hysteresis overwrites its input with the result, so the raw marks have to be set
        // again for every frame.
        qdx_vec_clear_r(segments);
        el(segments, 1) = input[f];
        segmentation_apply_hysteresis(seg, segments);
        EXPECT_EQ(el(segments, 1), expected[f]) << "frame " << f;
        EXPECT_EQ(el(segments, 0), 0.0f);
    }
    // A value that is not a number leaves the counter and is reported.
    const float count = el(seg->hysteresis_count, 1);
    el(segments, 1) = NAN;
    segmentation_apply_hysteresis(seg, segments);
    expect_error(QDX_ERROR_DOMAIN, "segmentation_apply_hysteresis");
    EXPECT_EQ(el(seg->hysteresis_count, 1), count);
}

} // namespace

namespace
{

// What becomes of a confirmed track at the border of what can be measured,
// one frame without measurements later: beyond the maximum range it is ended;
// past the edge of the view a walker's track is held on the outermost beam
// for a few unmeasured frames, then ended; a still track outside the view is
// ended, one between the outermost beam and the edge is put back on the beam.
TEST_F(OutputsTest, TracksAtTheBorderOfTheViewAndTheRange)
{
    // Keeps the 57 degree case between the outermost beam at 56 degrees and the edge of the view.
    ASSERT_GT(seg->fov_deg / 2.0f, 57.0f);
    struct Case
    {
        const char* what;
        float range, angle_deg, speed;
        uint8_t vital_mode;
        uint32_t misses;
        bool kept;
        float angle_after; // when kept
    } const cases[] = {
        {"walker beyond the range", 5.3f, 10.0f, 0.5f, 0, 0, false, 0.0f},
        {"walker inside the range", 4.7f, 10.0f, 0.5f, 0, 0, true, 10.0f},
        {"walker just past the edge", 2.5f, 62.0f, 0.5f, 0, 0, true, 56.0f},
        {"walker past the edge unmeasured for long", 2.5f, 62.0f, 0.5f, 0, 3, false, 0.0f},
        {"still track past the edge", 2.5f, -62.0f, 0.0f, 1, 0, false, 0.0f},
        {"still track past the outermost beam", 2.5f, 57.0f, 0.0f, 1, 0, true, 56.0f},
        {"still track inside the outermost beam", 2.5f, -54.0f, 0.0f, 1, 0, true, -54.0f},
    };
    qdx_Cube_R_s* frame = qdx_cube_create_r(config.num_chirps_per_frame, config.num_samples_per_chirp, 2);
    for (uint32_t i = 0; i < frame->slice_stride * frame->slices; ++i)
        frame->data[i] = 0.5f;
    for (const Case& c : cases)
    {
        // A new handle per case keeps tracks and counters of the previous case out; TearDown
        // destroys the last one.
        qdx_segmentation_destroy(seg);
        seg = qdx_segmentation_create(&config);
        ASSERT_NE(seg, nullptr);
        activate(0, c.range, c.angle_deg, c.speed);
        seg->tracks->num_active = 1;
        // The reference points into the current handle, so it shows the track as the run leaves it
        // and is valid only until the next case destroys that handle.
        qdx_Track_s& t = seg->tracks->tracks[0];
        t.vital_mode = c.vital_mode;
        t.misses = c.misses;
        t.hits = 40;
        qdx_segmentation_run(seg, frame, segments, rows);
        EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NONE) << c.what;
        EXPECT_EQ(t.active, c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(seg->tracks->num_active, c.kept ? 1u : 0u) << c.what;
        if (c.kept)
        {
            EXPECT_NEAR(el(t.state, 3) * 180.0f / 3.14159265f, c.angle_after, 0.5f) << c.what;
        }
    }
    qdx_cube_destroy_r(frame);
}

} // namespace
