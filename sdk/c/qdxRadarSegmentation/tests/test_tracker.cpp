// Tracker: confirmation of tentative tracks, prediction branches, gating,
// the frame without measurements and deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestSupport.h"
#include "TrackManager.h"
#include "Tracker.h"
#include "qdx/matrix.h"

using segtrack_test::el;
using segtrack_test::expect_error;

namespace
{

constexpr uint32_t kChirps = 16;

class TrackerTest : public ::testing::Test
{
protected:
    void make(uint32_t vital_check = 1)
    {
        qdx_Tracker_Config_t c = segtrack_test::pipeline_tracker_config(4, kChirps);
        c.vital_check = vital_check;
        tracker = qdx_tracker_create(&c);
        ASSERT_NE(tracker, nullptr);
    }
    void SetUp() override
    {
        confirmed = qdx_track_vector_create(4, 8, kChirps, 40);
        meas = qdx_mat_create_r(8, 6);
        spectrum = qdx_mat_create_c(32, kChirps);
    }
    void TearDown() override
    {
        qdx_tracker_destroy(tracker);
        tracker = nullptr;
        qdx_track_vector_destroy(confirmed);
        qdx_mat_destroy_r(meas);
        qdx_mat_destroy_c(spectrum);
    }
    void set_row(uint32_t j, float range, float angle_rad, float speed)
    {
        const float row[6] = {range, speed, angle_rad * 180.0f / 3.14159265f, range, angle_rad, speed};
        for (uint32_t c = 0; c < 6; ++c)
            el(meas, j, c) = row[c];
    }
    void run(uint32_t m) { qdx_tracker_run(tracker, meas, m, spectrum, confirmed); }
    // An active confirmed track in slot at range r along angle psi.
    qdx_Track_s& place(uint32_t slot, float r, float psi, float v)
    {
        qdx_Track_s& t = confirmed->tracks[slot];
        t.active = 1;
        t.id = slot;
        t.hits = 5;
        el(t.state, 0) = r * std::cos(psi);
        el(t.state, 1) = r * std::sin(psi);
        el(t.state, 2) = v;
        el(t.state, 3) = psi;
        for (uint32_t i = 0; i < 5; ++i)
            el(t.covariance, i, i) = 0.1f;
        confirmed->num_active += 1;
        return t;
    }
    qdx_Complex_t& at_row(uint32_t r, uint32_t d) { return spectrum->data[r * spectrum->stride + d]; }
    qdx_Tracker_s* tracker = nullptr;
    qdx_Track_Vector_s* confirmed = nullptr;
    qdx_Matrix_R_s* meas = nullptr;
    qdx_Matrix_C_s* spectrum = nullptr;
};

TEST_F(TrackerTest, WalkerIsConfirmedWhenItsFifthFrameGivesTheFifthHit)
{
    make();
    for (int frame = 0; frame < 5; ++frame)
    {
        EXPECT_EQ(confirmed->num_active, 0u) << frame;
        set_row(0, 2.0f + 0.1f * static_cast<float>(frame), 0.2f, 0.95f);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    }
    ASSERT_EQ(confirmed->num_active, 1u);
    EXPECT_EQ(tracker->tentative->num_active, 0u);
    const qdx_Track_s& t = confirmed->tracks[0];
    EXPECT_EQ(t.hits, 1u);
    EXPECT_EQ(t.reference_frame, 4);
    EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), 2.4f, 0.2f);
    EXPECT_NEAR(el(t.state, 3), 0.2f, 0.05f);
    // It keeps following the walker.
    for (int frame = 5; frame < 15; ++frame)
    {
        set_row(0, 2.0f + 0.1f * static_cast<float>(frame), 0.2f, 0.95f);
        run(1);
    }
    EXPECT_EQ(confirmed->num_active, 1u);
    EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), 3.4f, 0.2f);
    EXPECT_EQ(t.misses, 0u);
}

TEST_F(TrackerTest, TentativeTrackWithFourHitsIsDroppedAtAgeEight)
{
    make();
    for (int frame = 0; frame < 8; ++frame)
    {
        const bool seen = frame < 4;
        if (seen)
            set_row(0, 2.0f + 0.1f * static_cast<float>(frame), 0.0f, 0.95f);
        run(seen ? 1 : 0);
        if (frame < 7)
        {
            EXPECT_EQ(tracker->tentative->num_active, 1u) << frame;
        }
    }
    EXPECT_EQ(tracker->tentative->num_active, 0u);
    EXPECT_EQ(confirmed->num_active, 0u);
}

TEST_F(TrackerTest, MeasurementWithoutSpeedStartsNoTrack)
{
    make();
    for (int frame = 0; frame < 10; ++frame)
    {
        set_row(0, 2.0f, 0.0f, 0.0f);
        run(1);
    }
    EXPECT_EQ(tracker->tentative->num_active, 0u);
    EXPECT_EQ(confirmed->num_active, 0u);
}

TEST_F(TrackerTest, FrameWithoutMeasurementsBlendsTowardsThePredictionAndCountsAMiss)
{
    make(0);
    qdx_Track_s& t = place(0, 2.0f, 0.1f, 1.0f);
    float before[5];
    for (uint32_t i = 0; i < 5; ++i)
        before[i] = el(t.state, i);
    run(0);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    const qdx_Track_Prediction_s& p = tracker->predictions[0];
    ASSERT_EQ(p.valid, 1);
    EXPECT_NEAR(std::hypot(el(p.state, 0), el(p.state, 1)), 2.0f + segtrack_test::kPipelineTimeStep, 0.005f);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(el(t.state, i), 0.3f * before[i] + 0.7f * el(p.state, i), 1e-5f) << i;
    }
    EXPECT_EQ(t.misses, 1u);
    EXPECT_EQ(t.hits, 5u);
    EXPECT_EQ(t.num_associated, 0u);
}

TEST_F(TrackerTest, TrackAtTheStaticSpeedLimitIsNotMoved)
{
    make(0);
    qdx_Track_s& t = place(0, 2.0f, 0.3f, 0.05f);
    tracker_predict(tracker, confirmed);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    const qdx_Track_Prediction_s& p = tracker->predictions[0];
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(el(p.state, i), el(t.state, i));
    // R of a static track is 0.01 I; the speed is measured directly.
    EXPECT_NEAR(el(p.s, 2, 2), 0.1f + 0.01f, 1e-5f);
    EXPECT_NEAR(el(p.covariance, 2, 2), 0.1f + 0.0025f, 1e-6f);

    // A new static track without covariance starts from P0 instead.
    qdx_Track_s& fresh = place(1, 3.0f, 0.0f, 0.02f);
    qdx_mat_clear_r(fresh.covariance);
    tracker_predict(tracker, confirmed);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(tracker->predictions[1].valid, 1);
    EXPECT_NEAR(el(tracker->predictions[1].s, 2, 2), 0.2f + 0.01f, 1e-5f);
}

// Someone walking across the line of sight has no radial speed but a
// bearing that turns: his track is predicted, not frozen, and its position
// stays on its bearing at its range.
TEST_F(TrackerTest, TrackWalkingAcrossTheLineOfSightIsPredictedOnItsBearing)
{
    make(0);
    qdx_Track_s& t = place(0, 1.0f, 0.2f, 0.0f);
    el(t.state, 4) = 0.9f; // rad/s: 0.9 m/s across at 1 m
    tracker_predict(tracker, confirmed);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    const qdx_Track_Prediction_s& p = tracker->predictions[0];
    EXPECT_NEAR(el(p.state, 3), 0.2f + 0.9f * segtrack_test::kPipelineTimeStep, 0.01f);
    const float r = std::hypot(el(p.state, 0), el(p.state, 1));
    EXPECT_NEAR(r, 1.0f, 0.01f);
    EXPECT_NEAR(std::atan2(el(p.state, 1), el(p.state, 0)), el(p.state, 3), 1e-4f);
    // The moving track's measurement noise, not the static 0.01.
    EXPECT_GT(el(p.s, 1, 1), 0.03f);
}

// Someone walking across the line of sight at 0.8 m, measured in some frames
// and not in others: after every update (his measurement corrects the
// bearing) and every frame without one (the track moves towards its
// prediction), the track's position lies on its bearing.
TEST_F(TrackerTest, TrackStaysOnItsBearingWhetherMeasuredOrNot)
{
    make(0);
    qdx_Track_s& t = place(0, 0.8f, -0.6f, 0.0f);
    el(t.state, 4) = 2.0f; // rad/s: 1.6 m/s across
    const bool measured[] = {true, true, false, true, false, false, true};
    for (uint32_t f = 0; f < std::size(measured); ++f)
    {
        set_row(0, 0.8f, -0.6f + 0.2f * float(f + 1), 0.0f);
        run(measured[f] ? 1 : 0);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << f;
        ASSERT_EQ(t.active, 1) << f;
        EXPECT_NEAR(std::atan2(el(t.state, 1), el(t.state, 0)), el(t.state, 3), 1e-5f) << "frame " << f;
    }
}

// A person who turns back changes his radial speed by twice his walking
// speed; where the track predicts him in range and angle, the track takes
// him with his new speed and no new track starts beside it.
TEST_F(TrackerTest, TrackTakesThePersonWhoTurnsBack)
{
    make(0);
    qdx_Track_s& t = place(0, 4.4f, 0.17f, 2.0f);
    el(t.covariance, 2, 2) = 0.01f;
    for (uint32_t f = 0; f < 6; ++f)
    {
        set_row(0, 4.4f - 0.2f * float(f), 0.17f, -2.0f);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << f;
        ASSERT_EQ(t.active, 1) << f;
        EXPECT_EQ(t.num_associated, 1u) << f;
        EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), 4.4f - 0.2f * float(f), 0.3f) << f;
        EXPECT_LT(el(t.state, 2), 0.0f) << f;
    }
    EXPECT_EQ(tracker->tentative->num_active, 0u);
}

// Someone hidden behind another person for a few frames walks on and is
// measured again 0.6 m ahead of his track. The measured range is within a
// cell of him; the track must close up to it within a few frames, not follow
// him at that distance (with a range noise of 1 m^2 it was still 0.4 m
// behind after six frames).
TEST_F(TrackerTest, TrackFoundAgainAheadClosesUpToItsPerson)
{
    make(0);
    qdx_Track_s& t = place(0, 2.5f, -0.2f, 0.5f);
    el(t.covariance, 2, 2) = 0.01f;
    float range = 3.1f;
    for (uint32_t f = 0; f < 6; ++f, range += 0.5f * segtrack_test::kPipelineTimeStep)
    {
        set_row(0, range, -0.2f, 0.5f);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << f;
        ASSERT_EQ(t.active, 1) << f;
        EXPECT_EQ(t.num_associated, 1u) << f;
    }
    EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), range - 0.5f * segtrack_test::kPipelineTimeStep,
                0.2f);
    EXPECT_EQ(tracker->tentative->num_active, 0u);
}

TEST_F(TrackerTest, MeasurementInTwoGatesGoesToTheNearerTrack)
{
    make(0);
    place(0, 2.0f, 0.0f, 1.0f);
    place(1, 2.3f, 0.0f, 1.0f);
    set_row(0, 2.35f, 0.0f, 1.0f);
    tracker_predict(tracker, confirmed);
    tracker_update_tracks(tracker, confirmed, meas, 1);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(confirmed->tracks[0].num_associated, 0u);
    ASSERT_EQ(confirmed->tracks[1].num_associated, 1u);
    EXPECT_EQ(confirmed->tracks[1].associations[0], 0u);
    EXPECT_EQ(tracker->num_unassigned, 0u);
    EXPECT_EQ(tracker->gate_counts[0], 2u);
}

TEST_F(TrackerTest, LostTracksAreDeleted)
{
    make(0);
    struct Case
    {
        uint32_t hits, misses;
        bool deleted;
    } cases[] = {{3, 9, true}, {2, 7, false}, {100, 21, true}, {100, 20, false}};
    for (const Case& c : cases)
    {
        qdx_Track_s& t = place(0, 2.0f, 0.0f, 1.0f);
        t.hits = c.hits;
        t.misses = c.misses;
        trackmanager_delete_lost(tracker, confirmed);
        EXPECT_EQ(t.active == 0, c.deleted) << c.hits << "/" << c.misses;
        if (t.active != 0)
            qdx_track_clear(&t);
        EXPECT_EQ(confirmed->num_active, 0u);
    }
}

TEST_F(TrackerTest, ResolutionRangeIsInclusive)
{
    make();
    place(0, 1.0f, 0.0f, 1.0f);
    struct Case
    {
        float range;
        bool inside;
    } cases[] = {{0.85f, true}, {1.15f, true}, {1.0f, true}, {0.84f, false}, {1.16f, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(qdx_trackmanager_is_trk_in_res_rng(4, confirmed, c.range, 0.15f), c.inside) << c.range;
    }
    // Only active slots count.
    confirmed->tracks[0].active = 0;
    EXPECT_FALSE(qdx_trackmanager_is_trk_in_res_rng(4, confirmed, 1.0f, 0.15f));
}

// A confirmed track that stops getting measurements turns static after three
// misses, enters vital mode at the end of its static window, and after a
// whole vital window is dropped or kept depending on its range cells.
TEST_F(TrackerTest, StaticTrackIsDecidedByItsVitalWindow)
{
    struct Case
    {
        bool breathing;
        bool kept;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        make(1);
        qdx_Track_s& t = place(0, 10.4f * 0.15f, 0.2f, 0.0f);
        if (c.breathing)
        {
            // A line at zero Doppler in range bin 11 (row 10).
            at_row(10, kChirps / 2) = qdx_Complex_t{1.0f, 0.0f};
        }
        int entered = -1;
        for (int frame = 0; frame < 60; ++frame)
        {
            run(0);
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << frame;
            if (entered < 0 && t.vital_mode != 0)
            {
                entered = frame;
            }
        }
        EXPECT_EQ(entered, 5) << c.breathing;
        EXPECT_EQ(t.active != 0, c.kept) << c.breathing;
        EXPECT_EQ(confirmed->num_active, c.kept ? 1u : 0u);
        if (c.kept)
        {
            EXPECT_EQ(t.vital_mode, 1);
            EXPECT_EQ(t.hits, 45u);
            EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), 11 * 0.15f, 1e-4f);
        }
    }
}

// A walker who turned and is no longer measured is taken for someone who
// stopped; in vital mode his track must neither keep turning with its last
// turn rate (it turned behind the board before the window decided) nor
// drift away with its last speed.
TEST_F(TrackerTest, TrackInVitalModeStaysWhereItStopped)
{
    make(1);
    qdx_Track_s& t = place(0, 2.0f, 0.3f, 0.6f);
    el(t.state, 4) = 0.6f; // rad/s
    for (int frame = 0; frame < 30; ++frame)
    {
        run(0);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << frame;
    }
    ASSERT_EQ(t.active, 1u);
    ASSERT_EQ(t.vital_mode, 1);
    EXPECT_LT(std::fabs(el(t.state, 4)), 1e-3f);
    const float angle = el(t.state, 3);
    const float range = std::hypot(el(t.state, 0), el(t.state, 1));
    for (int frame = 0; frame < 10; ++frame)
        run(0);
    EXPECT_NEAR(el(t.state, 3), angle, 0.01f);
    EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), range, 0.01f);
    EXPECT_LT(std::fabs(angle - 0.3f), 0.4f);
}

// Someone who sat still long enough for his track to enter vital mode gets
// up late in a vital window (past its first 8 frames) and walks away: his
// own track follows him, and no second track starts beside one left at the
// seat.
TEST_F(TrackerTest, PersonWhoGetsUpLateInTheVitalWindowKeepsHisTrack)
{
    make(1);
    qdx_Track_s& t = place(0, 10.4f * 0.15f, 0.2f, 0.0f);
    at_row(10, kChirps / 2) = qdx_Complex_t{1.0f, 0.0f}; // breathing at the seat
    for (int frame = 0; frame < 25; ++frame)
        run(0);
    ASSERT_EQ(t.vital_mode, 1);
    ASSERT_GT(tracker->frame_counter - t.reference_frame, 8);
    const float seat = std::hypot(el(t.state, 0), el(t.state, 1));
    for (int frame = 1; frame <= 40; ++frame)
    {
        set_row(0, seat + 0.08f * float(frame), 0.2f, 0.8f);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << frame;
        ASSERT_EQ(t.active, 1) << frame;
    }
    EXPECT_EQ(t.vital_mode, 0);
    EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), seat + 0.08f * 40.0f, 0.3f);
    EXPECT_EQ(confirmed->num_active, 1u);
}

// A walker hidden behind someone else for a second: his track is frozen in
// vital mode while he walks on, and when he is measured again he is 0.6 m
// nearer. Once the track leaves vital mode it must close up to him rather
// than follow him at that distance with the confidence of a track that
// never lost him.
TEST_F(TrackerTest, TrackFrozenWhileItsWalkerWasHiddenClosesUpWhenHeIsSeenAgain)
{
    make(1);
    const float psi = 0.6f, speed = -0.5f, step = speed * segtrack_test::kPipelineTimeStep;
    qdx_Track_s& t = place(0, 3.9f, psi, speed);
    for (uint32_t i = 0; i < 5; ++i)
        el(t.covariance, i, i) = 0.01f;
    float range = 3.9f;
    for (int frame = 0; frame < 12; ++frame, range += step)
        run(0);
    ASSERT_EQ(t.vital_mode, 1);
    int left = -1;
    for (int frame = 0; frame < 20; ++frame, range += step)
    {
        set_row(0, range, psi, speed);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << frame;
        ASSERT_EQ(t.active, 1) << frame;
        if (left < 0 && t.vital_mode == 0)
            left = frame;
        if (left >= 0 && frame >= left + 3)
        {
            EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), range, 0.25f) << frame;
        }
    }
    EXPECT_GE(left, 0);
    EXPECT_EQ(confirmed->num_active, 1u);
}

// A track that keeps its range but turns is followed across the line of
// sight while it is measured; once it counts as static (3 misses) it stops
// turning: a sitter keeps the turn rate of his last steps, and his
// unmeasured track drifted sideways out of the view.
TEST_F(TrackerTest, TurningTrackStopsTurningOnceItCountsAsStatic)
{
    const struct
    {
        uint32_t misses;
        bool turns;
    } cases[] = {{0, true}, {3, false}};
    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        make(0);
        qdx_Track_s& t = place(0, 2.0f, 0.6f, 0.0f);
        el(t.state, 4) = 0.3f; // rad/s: 0.6 m/s across the line of sight
        t.misses = c.misses;
        run(0);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
        const float turned = el(t.state, 3) - 0.6f;
        if (c.turns)
            EXPECT_GT(turned, 0.01f) << c.misses;
        else
            EXPECT_NEAR(turned, 0.0f, 1e-4f) << c.misses;
    }
}

// A still track (vital mode) is someone at rest. Someone else at his range
// and speed shares his measurement, whose angle lies between theirs: a
// measurement at rest 15 degrees off must not move it, nor one that jumps
// from side to side, now and then further off or creeping off by a few
// degrees, and one one Doppler bin off zero (0.08 m/s) late in its
// window is no one walking off. A walking measurement at his seat takes it
// out of vital mode, and so do measurements at rest that draw away to one
// side frame after frame (someone walking across the line of sight), unless
// the vital check has found a body at rest there.
TEST_F(TrackerTest, StillTrackIsMovedOnlyBySomeoneWalking)
{
    const struct
    {
        const char* what;
        float angle_off, drift, speed; // rad, rad a frame, m/s
        int hold;                      // frames at each angle
        bool alternate;                // side by side
        int still_frames;
        bool leaves;
    } cases[] = {
        {"shared at 15 degrees", 0.26f, 0.0f, 0.0f, 1, false, 25, false},
        {"a Doppler bin off zero", 0.0f, 0.0f, 0.08f, 1, false, 25, false},
        {"walking off", 0.0f, 0.0f, 0.8f, 1, false, 25, true},
        {"drawing away", 0.1f, 0.02f, 0.0f, 1, false, 25, true},
        {"drawing away on the other side", -0.1f, -0.02f, 0.0f, 1, false, 25, true},
        {"drawing away from someone found at rest", 0.1f, 0.02f, 0.0f, 1, false, 60, false},
        {"jumping from side to side", 0.1f, 0.02f, 0.0f, 1, true, 25, false},
        {"jumping further off now and then", 0.1f, 0.02f, 0.0f, 5, false, 25, false},
        {"creeping off", 0.1f, 0.007f, 0.0f, 1, false, 25, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        make(1);
        qdx_Track_s& t = place(0, 10.4f * 0.15f, 0.2f, 0.0f);
        at_row(10, kChirps / 2) = qdx_Complex_t{1.0f, 0.0f}; // breathing at the seat
        for (int frame = 0; frame < c.still_frames; ++frame)
            run(0);
        ASSERT_EQ(t.vital_mode, 1);
        ASSERT_GT(tracker->frame_counter - t.reference_frame, 8);
        const float seat = std::hypot(el(t.state, 0), el(t.state, 1));
        for (int frame = 1; frame <= 10 && t.vital_mode != 0; ++frame)
        {
            const float moved = c.speed > 0.5f ? 0.08f * float(frame) : 0.0f;
            const float side = c.alternate && frame % 2 == 0 ? -1.0f : 1.0f;
            const float drift = c.drift * float(frame / c.hold * c.hold);
            set_row(0, seat + moved, 0.2f + side * (c.angle_off + drift), c.speed);
            run(1);
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << frame;
            ASSERT_EQ(t.active, 1) << frame;
            if (t.vital_mode != 0)
            {
                EXPECT_NEAR(el(t.state, 3), 0.2f, 1e-4f) << frame;
            }
        }
        EXPECT_EQ(t.vital_mode == 0, c.leaves);
    }
}

// A track that leaves vital mode gets one measured range of position spread,
// so that it closes up to a walker who went on while it stood; once its
// vital check has found a body at rest there, it is a sitter who gets up
// (or someone passing him), and it keeps its spread.
TEST_F(TrackerTest, TrackFoundAtRestLeavesVitalModeWithoutExtraSpread)
{
    const struct
    {
        int still_frames;
        bool spread;
    } cases[] = {{25, true}, {60, false}};
    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        make(1);
        qdx_Track_s& t = place(0, 10.4f * 0.15f, 0.2f, 0.0f);
        at_row(10, kChirps / 2) = qdx_Complex_t{1.0f, 0.0f};
        for (int frame = 0; frame < c.still_frames; ++frame)
            run(0);
        ASSERT_EQ(t.vital_mode, 1) << c.still_frames;
        ASSERT_GT(tracker->frame_counter - t.reference_frame, 8) << c.still_frames;
        const float seat = std::hypot(el(t.state, 0), el(t.state, 1));
        float spread = -1.0f;
        for (int frame = 1; frame <= 20 && spread < 0.0f; ++frame)
        {
            set_row(0, seat + 0.08f * float(frame), 0.2f, 0.8f);
            run(1);
            if (t.vital_mode == 0)
                spread = el(t.covariance, 0, 0) + el(t.covariance, 1, 1);
        }
        ASSERT_GE(spread, 0.0f) << c.still_frames;
        if (c.spread)
            EXPECT_GT(spread, 0.5f) << c.still_frames;
        else
            EXPECT_LT(spread, 0.25f) << c.still_frames;
    }
}

// Inside the chi-square gate (metres wide in range) but further in range
// than a person moves between frames: someone else's measurement, which
// must neither feed the track nor count as its hit.
TEST_F(TrackerTest, MeasurementFarInRangeIsNotTheTracks)
{
    make();
    qdx_Track_s& t = place(0, 1.5f, 0.2f, 0.3f);
    set_row(0, 2.6f, 0.2f, 0.3f);
    tracker_predict(tracker, confirmed);
    tracker_update_tracks(tracker, confirmed, meas, 1);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(t.num_associated, 0u);
    ASSERT_EQ(tracker->num_unassigned, 1u);
    EXPECT_LT(std::hypot(el(t.state, 0), el(t.state, 1)), 1.7f);
    // Half a metre off is still his.
    set_row(0, 2.0f, 0.2f, 0.3f);
    tracker_predict(tracker, confirmed);
    tracker_update_tracks(tracker, confirmed, meas, 1);
    EXPECT_EQ(t.num_associated, 1u);
}

TEST_F(TrackerTest, TrackSeenAgainEarlyInItsVitalWindowLeavesVitalMode)
{
    make(1);
    qdx_Track_s& t = place(0, 2.0f, 0.0f, 0.0f);
    for (int frame = 0; frame < 6; ++frame)
    {
        run(0);
    }
    ASSERT_EQ(t.vital_mode, 1);
    const uint32_t hits = t.hits;
    const uint32_t misses = t.misses;
    for (int frame = 0; frame < 5; ++frame)
    {
        set_row(0, 2.0f, 0.0f, 0.0f);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    }
    EXPECT_EQ(t.vital_mode, 0);
    EXPECT_EQ(t.hits, hits + 5);
    EXPECT_EQ(t.misses, misses / 10);
    EXPECT_EQ(el(t.vital_bins, 0), 0.0f);
}

// A track whose filter fails is ended in that frame; the failure is
// reported once, under the step that failed, and later runs work.
TEST_F(TrackerTest, TrackWhoseFilterFailsIsEndedAndLaterRunsWork)
{
    make();
    qdx_Track_s& broken = place(0, 2.0f, 0.0f, 1.0f);
    el(broken.covariance, 1, 1) = -1.0f; // not positive definite
    place(1, 4.5f, -1.0f, 1.0f);         // far enough that its gate misses the other measurement
    set_row(0, 2.1f, 0.0f, 1.0f);
    set_row(1, 4.6f, -1.0f, 1.0f);
    tracker_predict(tracker, confirmed);
    expect_error(QDX_ERROR_NUMERICAL, "qdx_ukfpredict_run");
    EXPECT_EQ(broken.active, 0u);
    EXPECT_EQ(confirmed->num_active, 1u);
    tracker_update_tracks(tracker, confirmed, meas, 2);
    EXPECT_EQ(confirmed->tracks[1].num_associated, 1u);
    // The measurement near the ended track is left for a new track.
    ASSERT_EQ(tracker->num_unassigned, 1u);
    EXPECT_EQ(tracker->unassigned[0], 0u);
    qdx_error_get_and_clear();

    // Through a whole run: reported under the step, whatever runs after it;
    // a static track fails in the measurement step.
    TearDown();
    SetUp();
    make();
    place(0, 3.0f, 0.2f, 1.0f);
    qdx_Track_s& still = place(1, 2.0f, 0.0f, 0.0f);
    el(still.covariance, 0, 0) = -1.0f;
    set_row(0, 3.1f, 0.2f, 1.0f);
    set_row(1, 2.0f, 0.0f, 0.5f);
    run(2);
    expect_error(QDX_ERROR_NUMERICAL, "qdx_ukfmeas_run");
    EXPECT_EQ(still.active, 0u);
    EXPECT_EQ(confirmed->tracks[0].active, 1u);
    for (int frame = 0; frame < 5; ++frame)
    {
        set_row(0, 3.2f + 0.1f * frame, 0.2f, 1.0f);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << frame;
    }
    EXPECT_EQ(confirmed->tracks[0].active, 1u);
}

TEST_F(TrackerTest, BadArgumentsChangeNothing)
{
    make();
    set_row(0, 2.0f, 0.0f, 1.0f);
    qdx_tracker_run(nullptr, meas, 1, spectrum, confirmed);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_tracker_run");
    qdx_tracker_run(tracker, meas, 1, nullptr, confirmed);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_tracker_run");
    qdx_tracker_run(tracker, meas, 9, spectrum, confirmed);
    expect_error(QDX_ERROR_TOO_MANY_ITEMS, "qdx_tracker_run");
    qdx_Matrix_C_s* wrong = qdx_mat_create_c(32, kChirps + 1);
    qdx_tracker_run(tracker, meas, 1, wrong, confirmed);
    expect_error(QDX_ERROR_NUMERICAL, "qdx_tracker_run");
    qdx_mat_destroy_c(wrong);
    EXPECT_EQ(tracker->frame_counter, -1);
    EXPECT_EQ(tracker->tentative->num_active, 0u);

    // Settings under which no measurement could ever be gated or weighed.
    struct Case
    {
        const char* what;
        void (*change)(qdx_Tracker_Config_t&);
        bool pdaf_refuses; // the PDAF stage takes gate and probabilities only
    };
    const Case cases[] = {
        {"state dimension 4", [](qdx_Tracker_Config_t& c) { c.state_dim = 4; }, false},
        {"gate NaN", [](qdx_Tracker_Config_t& c) { c.gate_threshold = NAN; }, true},
        {"gate negative", [](qdx_Tracker_Config_t& c) { c.gate_threshold = -1.0f; }, true},
        {"detection probability NaN", [](qdx_Tracker_Config_t& c) { c.detection_probability = NAN; }, true},
        {"detection probability negative", [](qdx_Tracker_Config_t& c) { c.detection_probability = -0.9f; },
         true},
        {"detection probability above 1", [](qdx_Tracker_Config_t& c) { c.detection_probability = 1.5f; },
         true},
        {"gate probability 0", [](qdx_Tracker_Config_t& c) { c.gate_probability = 0.0f; }, true},
        {"blend factor NaN", [](qdx_Tracker_Config_t& c) { c.blend_factor = NAN; }, false},
    };
    for (const Case& k : cases)
    {
        qdx_Tracker_Config_t c = segtrack_test::pipeline_tracker_config(4, kChirps);
        k.change(c);
        EXPECT_EQ(qdx_tracker_create(&c), nullptr) << k.what;
        expect_error(QDX_ERROR_INVALID_CONFIG, "qdx_tracker_create");
        const qdx_PDAF_Config_t pdaf = {c.gate_threshold, c.gate_probability, c.detection_probability, 8};
        qdx_PDAF_s* handle = qdx_pdaf_create(&pdaf);
        const bool pdaf_refused = handle == nullptr;
        qdx_pdaf_destroy(handle);
        EXPECT_EQ(pdaf_refused, k.pdaf_refuses) << k.what;
        qdx_error_get_and_clear();
    }
    EXPECT_EQ(qdx_tracker_create(nullptr), nullptr);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_tracker_create");
}

} // namespace

namespace
{

// Nothing measures the position across the line of sight; its variance must
// not stay at P0's 1 m^2, or the range of the estimate falls short of the
// measured range by about half that variance over the range.
TEST_F(TrackerTest, TrackRangeFollowsExactMeasurementsWithoutBias)
{
    const struct
    {
        float start, speed, angle;
    } cases[] = {{4.5f, -0.95f, 0.0f}, {4.5f, -0.95f, 0.6f}, {1.2f, 0.95f, -0.4f}};
    for (const auto& c : cases)
    {
        qdx_tracker_destroy(tracker);
        qdx_track_vector_destroy(confirmed);
        confirmed = qdx_track_vector_create(4, 8, kChirps, 40);
        make();
        const float step = c.speed * segtrack_test::kPipelineTimeStep;
        float range = c.start;
        for (int frame = 0; frame < 30; ++frame, range += step)
        {
            set_row(0, range, c.angle, c.speed);
            run(1);
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
        }
        ASSERT_EQ(confirmed->num_active, 1u) << c.start << " m, " << c.angle << " rad";
        const qdx_Track_s& t = confirmed->tracks[0];
        EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), range - step, 0.03f)
            << c.start << " m, " << c.angle << " rad";
        EXPECT_NEAR(el(t.state, 3), c.angle, 0.02f);
        // The bound keeps the covariance a covariance.
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_GT(el(t.covariance, i, i), 0.0f);
        EXPECT_LE(el(t.covariance, 0, 1) * el(t.covariance, 0, 1),
                  el(t.covariance, 0, 0) * el(t.covariance, 1, 1) * 1.0001f);
    }
}

// A second person 1.2 m further and 26 degrees aside lies inside the wide
// gate of the first one's track; he must get a track of his own, and the
// first track must stay with the first person.
TEST_F(TrackerTest, SecondPersonInsideATracksGateGetsATrackOfItsOwn)
{
    make();
    const float step = 0.5f * segtrack_test::kPipelineTimeStep;
    for (int frame = 0; frame < 20; ++frame)
    {
        const float a = 2.0f + step * static_cast<float>(frame);
        set_row(0, a, 0.0f, 0.5f);
        uint32_t m = 1;
        if (frame >= 6)
        {
            set_row(1, a + 1.2f, 0.45f, 0.5f);
            m = 2;
        }
        run(m);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << frame;
        if (frame == 5)
        {
            ASSERT_EQ(confirmed->num_active, 1u);
        }
    }
    ASSERT_EQ(confirmed->num_active, 2u);
    const float a = 2.0f + step * 19.0f;
    bool first = false, second = false;
    for (uint32_t i = 0; i < confirmed->num_slots; ++i)
    {
        const qdx_Track_s& t = confirmed->tracks[i];
        if (t.active == 0)
            continue;
        const float r = std::hypot(el(t.state, 0), el(t.state, 1));
        first = first || (std::fabs(r - a) < 0.15f && std::fabs(el(t.state, 3)) < 0.05f);
        second = second || (std::fabs(r - a - 1.2f) < 0.15f && std::fabs(el(t.state, 3) - 0.45f) < 0.05f);
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

} // namespace

namespace
{

// A person walking through the sensor's position pulls his track to a few
// centimetres from the origin; its covariance must stay positive definite
// there, so that the filter keeps working when he walks away again.
TEST_F(TrackerTest, TrackPassingTheSensorKeepsAWorkingFilter)
{
    make();
    float range = 1.2f;
    float speed = -0.6f;
    for (int frame = 0; frame < 60; ++frame)
    {
        set_row(0, std::max(range, 0.01f), 0.3f, speed);
        run(1);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << "frame " << frame;
        range += speed * segtrack_test::kPipelineTimeStep;
        if (range < 0.02f)
            speed = 0.6f;
    }
    ASSERT_EQ(confirmed->num_active, 1u);
    const qdx_Track_s& t = confirmed->tracks[0];
    EXPECT_NEAR(std::hypot(el(t.state, 0), el(t.state, 1)), range, 0.3f);
}

} // namespace
