// The whole pipeline on synthetic frames of known scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BoardFrames.h"
#include "BoardRoomScenes.h"
#include "SceneSynth.h"
#include "TestSupport.h"
#include "qdx/cube.h"
#include "qdx/radar_segmentation.h"

using segtrack_scene::FrameSynth;
using segtrack_scene::Scene;
using segtrack_scene::TruthPoint;
using segtrack_test::el;

namespace
{

constexpr double kPi = 3.14159265358979323846;

struct Target
{
    uint32_t id;
    float range, angle, speed;
};

class PipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_Device_Config_t device;
        qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
        radar.samples = config.num_samples_per_chirp;
        radar.chirps = config.num_chirps_per_frame;
        radar.range_resolution_m = 3e8 / (2.0 * config.bandwidth_hz);
        radar.wavelength_m = 3e8 / config.center_frequency_hz;
        radar.chirp_time_s = config.chirp_repetition_time_s;
        frame = qdx_cube_create_r(radar.chirps, radar.samples, 2);
        segments = qdx_vec_create_r(3);
        tracks = qdx_mat_create_r(8, 4);
    }
    void TearDown() override
    {
        qdx_segmentation_destroy(seg);
        qdx_cube_destroy_r(frame);
        qdx_vec_destroy_r(segments);
        qdx_mat_destroy_r(tracks);
        qdx_vec_destroy_r(config.segments_degrees);
    }
    void create()
    {
        seg = qdx_segmentation_create(&config);
        ASSERT_NE(seg, nullptr);
    }
    std::vector<Target> targets() const
    {
        std::vector<Target> out;
        for (uint32_t r = 0; r < tracks->rows; ++r)
        {
            if (el(tracks, r, 0) == 0.0f)
                continue;
            out.push_back({static_cast<uint32_t>(el(tracks, r, 0)), el(tracks, r, 1), el(tracks, r, 2),
                           el(tracks, r, 3)});
        }
        return out;
    }
    // Runs every frame of the scene; per frame calls check(frame, truth, targets).
    template <typename Check> void run_scene(const Scene& scene, Check check)
    {
        FrameSynth synth(radar, scene);
        for (uint32_t f = 0; f < synth.num_frames(); ++f)
        {
            synth.render(f, frame);
            qdx_segmentation_run(seg, frame, segments, tracks);
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << "frame " << f;
            check(f, synth.truth(f), targets());
        }
    }
    // Runs a scene of the simulated board's own frames through a new handle;
    // per frame calls check(person 0 at that time, targets).
    template <typename Check> void run_board_scene(const segtrack_scene::BoardScene& scene, Check check)
    {
        qdx_segmentation_destroy(seg);
        create();
        qdx_Device_Config_t device;
        qdx_Segmentation_Config_t defaults;
        qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &defaults);
        qdx_vec_destroy_r(defaults.segments_degrees);
        segtrack_scene::BoardFrames board(scene.first_json, device);
        for (const auto& [from, json] : scene.stages)
            board.then_at(from, json);
        ASSERT_TRUE(board.ok()) << scene.truth.name;
        const auto frames = static_cast<uint32_t>(std::lround(scene.truth.duration_s / 0.1));
        for (uint32_t f = 0; f < frames; ++f)
        {
            qdx_Cube_R_s view{};
            ASSERT_TRUE(board.next(&view)) << scene.truth.name << ", frame " << f;
            qdx_segmentation_run(seg, &view, segments, tracks);
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << scene.truth.name << ", frame " << f;
            check(segtrack_scene::person_at(scene.truth.people[0], f * 0.1), targets());
        }
    }
    qdx_Segmentation_Config_t config{};
    segtrack_scene::RadarParams radar;
    qdx_Segmentation_s* seg = nullptr;
    qdx_Cube_R_s* frame = nullptr;
    qdx_Vector_R_s* segments = nullptr;
    qdx_Matrix_R_s* tracks = nullptr;
};

double distance(const Target& t, const TruthPoint& p)
{
    const double ax = t.range * std::cos(t.angle * kPi / 180), ay = t.range * std::sin(t.angle * kPi / 180);
    const double bx = p.range_m * std::cos(p.angle_deg * kPi / 180),
                 by = p.range_m * std::sin(p.angle_deg * kPi / 180);
    return std::hypot(ax - bx, ay - by);
}

std::vector<uint32_t> match(const std::vector<TruthPoint>& truth, const std::vector<Target>& targets,
                            double max_distance)
{
    std::vector<uint32_t> ids;
    for (const TruthPoint& p : truth)
    {
        uint32_t id = 0;
        double best = max_distance;
        for (const Target& t : targets)
        {
            if (distance(t, p) < best)
            {
                best = distance(t, p);
                id = t.id;
            }
        }
        ids.push_back(id);
    }
    return ids;
}

// Per person, the id of the nearest track within max_distance (0: none).
std::vector<uint32_t> match(const std::vector<TruthPoint>& truth, const std::vector<Target>& targets,
                            double max_distance);

// After confirmation the reported range of a walker going out to 4 m and
// back is on average within half a range cell of the truth, at the board's
// noise and at twice that: the cluster range lies up to a cell below the
// truth by construction, and the filter must add no bias of its own.
TEST_F(PipelineTest, WalkerIsTrackedWithinHalfARangeCellOnAverage)
{
    const double cell = radar.range_resolution_m;
    for (const double noise : {1.0, 2.0})
    {
        qdx_segmentation_destroy(seg);
        create();
        Scene scene = segtrack_scene::walker_scene(true);
        scene.noise_sd *= noise;
        int confirmed_at = -1;
        std::set<uint32_t> ids;
        std::vector<float> segment_on;
        double error_sum = 0.0, last_speed = 0.0;
        int tracked = 0, settling = 0;
        run_scene(scene,
                  [&](uint32_t f, const auto& truth, const auto& t)
                  {
                      segment_on.push_back(el(segments, 1));
                      const uint32_t id = match(truth, t, 1.0)[0];
                      if (id == 0)
                      {
                          EXPECT_EQ(confirmed_at, -1) << "walker lost in frame " << f << ", noise x" << noise;
                          return;
                      }
                      if (confirmed_at < 0)
                          confirmed_at = static_cast<int>(f);
                      ids.insert(id);
                      const Target& walker =
                          *std::find_if(t.begin(), t.end(), [id](const Target& x) { return x.id == id; });
                      const double error = walker.range - truth[0].range_m;
                      EXPECT_LE(std::fabs(error), 2 * cell) << "frame " << f << ", noise x" << noise;
                      error_sum += error;
                      ++tracked;
                      EXPECT_NEAR(walker.angle, truth[0].angle_deg, 5.0) << "frame " << f;
                      // The speed needs a few frames after the walker turns.
                      if (truth[0].speed_mps * last_speed < 0.0)
                          settling = 10;
                      last_speed = truth[0].speed_mps;
                      if (settling > 0)
                          --settling;
                      else
                          EXPECT_NEAR(walker.speed, truth[0].speed_mps, 0.25) << "frame " << f;
                  });
        ASSERT_GT(tracked, 20) << "noise x" << noise;
        EXPECT_LE(std::fabs(error_sum / tracked), 0.5 * cell) << "noise x" << noise;
        ASSERT_GE(confirmed_at, 4);
        EXPECT_LE(confirmed_at, 8);
        EXPECT_EQ(ids.size(), 1u);
        // The walker at 15 degrees occupies the middle segment, reported
        // after three occupied frames.
        EXPECT_EQ(segment_on[confirmed_at], 0.0f);
        EXPECT_EQ(segment_on[confirmed_at + 1], 0.0f);
        EXPECT_EQ(segment_on[confirmed_at + 2], 1.0f);
        EXPECT_EQ(segment_on.back(), 1.0f);
    }
}

// No track and no occupied segment in an empty room with static reflectors:
// synthesised at the board's noise and twice that, and fetched from the
// simulated board itself (its default scene without the people).
TEST_F(PipelineTest, EmptyRoomGivesNoTrack)
{
    const auto expect_empty = [&](const std::string& what, uint32_t f)
    {
        EXPECT_TRUE(targets().empty()) << what << ", frame " << f;
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_EQ(el(segments, s), 0.0f) << what << ", frame " << f;
    };
    for (const double noise : {1.0, 2.0})
    {
        qdx_segmentation_destroy(seg);
        create();
        Scene scene = segtrack_scene::empty_room_scene(false);
        scene.noise_sd *= noise;
        run_scene(scene, [&](uint32_t f, const auto&, const auto&) { expect_empty("synthesised", f); });
    }
    qdx_Device_Config_t device;
    qdx_Segmentation_Config_t defaults;
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &defaults);
    qdx_vec_destroy_r(defaults.segments_degrees);
    for (const double noise : {1.0, 2.0})
    {
        qdx_segmentation_destroy(seg);
        create();
        segtrack_scene::BoardFrames board(noise == 1.0 ? segtrack_scene::BoardFrames::empty_default_room()
                                                       : segtrack_scene::BoardFrames::empty_default_room(
                                                             noise * segtrack_scene::kBoardNoise),
                                          device);
        ASSERT_TRUE(board.ok());
        for (uint32_t f = 0; f < 200; ++f)
        {
            qdx_Cube_R_s view{};
            ASSERT_TRUE(board.next(&view)) << "frame " << f;
            qdx_segmentation_run(seg, &view, segments, tracks);
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << "frame " << f;
            expect_empty(noise == 1.0 ? "board" : "board, noise x2", f);
        }
    }
}

// Two people crossing in range, 40 and 12 degrees apart (passing within
// 0.5 m): each keeps one track of his own.
TEST_F(PipelineTest, CrossingPeopleKeepDistinctTracks)
{
    for (const Scene& scene :
         {segtrack_scene::crossing_scene(true), segtrack_scene::close_crossing_scene(true)})
    {
        qdx_segmentation_destroy(seg);
        create();
        std::map<uint32_t, std::set<uint32_t>> ids_of_person;
        int frames_with_both = 0;
        run_scene(scene,
                  [&](uint32_t f, const auto& truth, const auto& t)
                  {
                      const std::vector<uint32_t> ids = match(truth, t, 0.6);
                      for (uint32_t p = 0; p < 2; ++p)
                      {
                          if (ids[p] != 0)
                              ids_of_person[p].insert(ids[p]);
                      }
                      if (ids[0] != 0 && ids[1] != 0)
                      {
                          ++frames_with_both;
                          EXPECT_NE(ids[0], ids[1]) << scene.name << ", frame " << f;
                      }
                  });
        EXPECT_GT(frames_with_both, 20) << scene.name;
        EXPECT_EQ(ids_of_person[0].size(), 1u) << scene.name;
        EXPECT_EQ(ids_of_person[1].size(), 1u) << scene.name;
    }
}

// People well apart in range or in angle, spread over the field of view and
// walking together: after his first track each is tracked in at least 90 % of
// the frames, always under the same id. Five 0.6 m apart fill each other's
// CFAR training cells; two 90 degrees apart but only 0.3 m in range share
// range rows of the map.
TEST_F(PipelineTest, PeopleWellApartAreEachTracked)
{
    const struct
    {
        uint32_t people;
        double spacing_m;
    } cases[] = {{3, 0.6}, {4, 0.9}, {4, 1.2}, {5, 0.6}, {2, 0.3}};
    for (const auto& c : cases)
    {
        qdx_segmentation_destroy(seg);
        create();
        const Scene scene = segtrack_scene::crowd_scene(c.people, 6.0, c.spacing_m);
        std::vector<int> since(c.people, 0), kept(c.people, 0);
        std::vector<std::set<uint32_t>> ids(c.people);
        run_scene(scene,
                  [&](uint32_t, const auto& truth, const auto& t)
                  {
                      const std::vector<uint32_t> now = match(truth, t, 0.6);
                      for (uint32_t p = 0; p < c.people; ++p)
                      {
                          if (now[p] != 0)
                              ids[p].insert(now[p]);
                          if (!ids[p].empty())
                          {
                              ++since[p];
                              kept[p] += now[p] != 0 ? 1 : 0;
                          }
                      }
                  });
        for (uint32_t p = 0; p < c.people; ++p)
        {
            const std::string what = std::to_string(c.people) + " people " + std::to_string(c.spacing_m) +
                                     " m apart, person " + std::to_string(p);
            ASSERT_GT(since[p], 40) << what;
            EXPECT_GE(kept[p], 0.9 * since[p]) << what;
            EXPECT_EQ(ids[p].size(), 1u) << what;
        }
    }
}

// A sitter near the end of the view keeps his track on the board's own
// frames while someone walks outside the view on the other side: along the
// wall (his echo beyond the edge reads at the sitter's end of the view),
// pacing at the sitter's range (one cell of the spectrum holds both when
// he turns, and his echo reads at the sitter's end beam: a sitter 15
// degrees further in must not be pulled out to it, one at the end beam
// must be brought back to it), or past the sitter out round the edge of
// the view and back. A track lies within 0.5 m and 15 degrees of the
// sitter in at least 95 % of the frames he sits.
TEST_F(PipelineTest, SitterNearTheEndOfTheViewKeepsHisTrackWhileSomeoneWalksBeyondIt)
{
    using segtrack_scene::OutsideWalk;
    config.max_num_tracks = 8;
    const segtrack_scene::BoardScene scenes[] = {
        segtrack_scene::sitter_with_walker_outside(50.0, OutsideWalk::along_the_wall, 15.0),
        segtrack_scene::sitter_with_walker_outside(-45.0, OutsideWalk::pacing_wide, 15.0),
        segtrack_scene::sitter_with_walker_outside(55.0, OutsideWalk::pacing_narrow, 15.0),
        segtrack_scene::sitter_with_walker_outside(40.0, OutsideWalk::pacing_wide, 15.0),
        segtrack_scene::sitter_with_walker_outside(-40.0, OutsideWalk::pacing_narrow, 15.0),
        segtrack_scene::passer_beside_sitter(45.0, 0.4, 15.0),
    };
    for (const segtrack_scene::BoardScene& scene : scenes)
    {
        uint32_t sitting = 0, kept = 0;
        run_board_scene(scene,
                        [&](const TruthPoint& sitter, const std::vector<Target>& found)
                        {
                            if (sitter.moving)
                                return;
                            ++sitting;
                            kept += std::any_of(found.begin(), found.end(),
                                                [&](const Target& t) {
                                                    return distance(t, sitter) <= 0.5 &&
                                                           std::fabs(t.angle - sitter.angle_deg) <= 15.0;
                                                });
                        });
        ASSERT_GT(sitting, 100u) << scene.truth.name;
        EXPECT_GE(kept, sitting * 95 / 100) << scene.truth.name;
    }
}

// Someone who walks past a sitter and on round the end of the view keeps his
// own track while he walks inside it: his echo at the end beam, at rest as
// he walks across the line of sight, is his track's even though the sitter's
// track is near it. A track nearer him than the sitter lies within 0.5 m
// and 15 degrees of him in at least 95 % of the frames he walks within 50
// degrees.
TEST_F(PipelineTest, APasserRoundTheEndOfTheViewKeepsHisTrackBesideASitter)
{
    config.max_num_tracks = 8;
    const segtrack_scene::BoardScene scenes[] = {
        segtrack_scene::passer_beside_sitter(45.0, 0.7, 15.0),
        segtrack_scene::passer_beside_sitter(-45.0, 0.4, 15.0),
    };
    for (const segtrack_scene::BoardScene& scene : scenes)
    {
        const segtrack_scene::Person& passer = scene.truth.people[1];
        uint32_t frame = 0, walking = 0, kept = 0;
        run_board_scene(scene,
                        [&](const TruthPoint& sitter, const std::vector<Target>& found)
                        {
                            const double t = 0.1 * frame++;
                            const TruthPoint walker = segtrack_scene::person_at(passer, t);
                            if (!(t > passer.path.front().t_s && t < passer.path.back().t_s) ||
                                !(std::fabs(walker.angle_deg) <= 50.0))
                                return;
                            ++walking;
                            kept += std::any_of(found.begin(), found.end(),
                                                [&](const Target& tr)
                                                {
                                                    return distance(tr, walker) <= 0.5 &&
                                                           distance(tr, walker) < distance(tr, sitter) &&
                                                           std::fabs(tr.angle - walker.angle_deg) <= 15.0;
                                                });
                        });
        ASSERT_GT(walking, 20u) << scene.truth.name;
        EXPECT_GE(kept, walking * 95 / 100) << scene.truth.name << ": " << kept << " of " << walking;
    }
}

// A walker straight towards or away from the board at 0.3 to 1 m/s, on the
// board's frames: his track neither runs ahead of him nor lags, its range
// is within 0.08 m of his on average. (With a time step 5 % longer than the
// frames' spacing, someone approaching at 0.5 m/s was reported 0.1 m short.)
TEST_F(PipelineTest, WalkersTowardsAndAwayFromTheBoardAreReportedAtTheirRange)
{
    for (const bool approach : {true, false})
    {
        for (const double speed : {0.3, 0.5, 1.0})
        {
            const segtrack_scene::BoardScene scene = segtrack_scene::radial_walker(approach, speed);
            uint32_t walking = 0, matched = 0;
            double error = 0.0;
            run_board_scene(scene,
                            [&](const TruthPoint& walker, const std::vector<Target>& found)
                            {
                                if (!walker.moving)
                                    return;
                                ++walking;
                                for (const Target& t : found)
                                {
                                    if (distance(t, walker) <= 0.5 &&
                                        std::fabs(t.angle - walker.angle_deg) <= 15.0)
                                    {
                                        error += t.range - walker.range_m;
                                        ++matched;
                                        break;
                                    }
                                }
                            });
            ASSERT_GT(matched, walking * 3 / 4) << scene.truth.name;
            EXPECT_NEAR(error / matched, 0.0, 0.08) << scene.truth.name;
        }
    }
}

// One person on paths that tempt ghost tracks: across the line of
// sight 1 m in front out to 70 degrees on either side (beyond the end beams
// he also shows on the far side), in at one side and out at the other, and
// up to the board and back. No track is ever reported outside the field of
// view, and at most 5 % of the frames report a track more than 1 m from him.
TEST_F(PipelineTest, OnePersonLeavesNoGhostTracks)
{
    config.max_num_tracks = 8;
    const Scene scenes[] = {segtrack_scene::line_of_sight_scene(), segtrack_scene::side_to_side_scene(),
                            segtrack_scene::up_to_the_board_scene()};
    for (const Scene& scene : scenes)
    {
        qdx_segmentation_destroy(seg);
        create();
        uint32_t frames = 0, ghost_frames = 0, tracked = 0;
        run_scene(scene,
                  [&](uint32_t f, const auto& truth, const auto& targets)
                  {
                      bool ghost = false;
                      for (const Target& t : targets)
                      {
                          EXPECT_LE(std::fabs(t.angle), 60.0f) << scene.name << ", frame " << f;
                          ghost = ghost || distance(t, truth[0]) >= 1.0;
                      }
                      ++frames;
                      ghost_frames += ghost ? 1 : 0;
                      tracked += targets.empty() ? 0 : 1;
                  });
        EXPECT_LE(ghost_frames, frames / 20) << scene.name;
        EXPECT_GT(tracked, frames / 2) << scene.name;
    }
}

// One person alone on paths that turn: across the view at 1 m on paths at
// 60 and 90 degrees to the line of sight (near the board his bearing turns
// fastest), side to side at 1.5 m turning back just
// beyond the outermost beams, radially at 2 m/s turning back at 1 and 4.5 m,
// and out and back on lines 0.6 m apart at 2 m/s. A track counts as
// his only within 0.5 m and 15 degrees of him. At most 5 % of the frames
// report a track that is not his, and from his first track on he is
// tracked in at least 90 % of the frames he walks in. Before, the track ran
// on past each turn and a new one started beside it.
TEST_F(PipelineTest, OnePersonIsOneTrackThroughHisTurns)
{
    config.max_num_tracks = 8;
    const Scene scenes[] = {segtrack_scene::across_at_1m_scene(60.0),
                            segtrack_scene::across_at_1m_scene(90.0), segtrack_scene::across_at_1_5m_scene(),
                            segtrack_scene::fast_radial_turns_scene(), segtrack_scene::u_turn_scene()};
    for (const Scene& scene : scenes)
    {
        qdx_segmentation_destroy(seg);
        create();
        uint32_t frames = 0, ghost_frames = 0, walking = 0, tracked = 0;
        bool seen = false;
        run_scene(scene,
                  [&](uint32_t, const auto& truth, const auto& targets)
                  {
                      uint32_t his = 0;
                      for (const Target& t : targets)
                      {
                          EXPECT_LE(t.range, config.max_detection_range_m) << scene.name;
                          EXPECT_LE(std::fabs(t.angle), 60.0f) << scene.name;
                          const bool near =
                              distance(t, truth[0]) <= 0.5 && std::fabs(t.angle - truth[0].angle_deg) <= 15.0;
                          his += near ? 1 : 0;
                      }
                      ++frames;
                      ghost_frames += targets.size() > std::min<size_t>(his, 1) ? 1 : 0;
                      seen = seen || his > 0;
                      if (seen && truth[0].moving)
                      {
                          ++walking;
                          tracked += his > 0 ? 1 : 0;
                      }
                  });
        EXPECT_LE(ghost_frames, frames / 20) << scene.name;
        ASSERT_GT(walking, 30u) << scene.name;
        EXPECT_GE(tracked, walking * 9 / 10) << scene.name;
    }
}

// Five people on their own paths through a room. Where a person can be
// told from everyone else (0.6 m in range or 50 degrees in angle from each,
// and nobody else in his range-and-speed cell), a track lies within 0.5 m
// and 15 degrees of him in at least 90 % of those frames from his first
// track on, and no track follows nobody for most of its life. The angle
// read over five range rows and a range noise of 1 m^2 lost the person
// passing two others in 7 of his 58 such frames. Among eight walkers, who
// are apart too seldom for a share, no track follows nobody either: two
// clusters at both end beams of someone beyond them, measured, started one
// at the far end.
TEST_F(PipelineTest, FiveWalkersAreEachTrackedWhereTheyCanBeToldApart)
{
    config.max_num_tracks = 8;
    for (const bool eight : {false, true})
    {
        qdx_segmentation_destroy(seg);
        create();
        const Scene scene =
            eight ? segtrack_scene::eight_walkers_scene() : segtrack_scene::five_walkers_scene();
        const size_t n = scene.people.size();
        std::vector<uint32_t> separable(n, 0), tracked(n, 0);
        std::vector<bool> seen(n, false);
        std::map<uint32_t, std::pair<uint32_t, uint32_t>> track_use; // id: frames, frames on someone
        run_scene(
            scene,
            [&](uint32_t, const auto& truth, const auto& targets)
            {
                std::vector<bool> used(targets.size(), false);
                for (size_t p = 0; p < n; ++p)
                {
                    bool alone = truth[p].moving && truth[p].range_m <= config.max_detection_range_m;
                    for (size_t q = 0; q < n && alone; ++q)
                    {
                        const double dr = std::fabs(truth[p].range_m - truth[q].range_m);
                        alone = q == p ||
                                ((dr >= 0.6 || std::fabs(truth[p].angle_deg - truth[q].angle_deg) >= 50.0) &&
                                 (dr > 0.25 || std::fabs(truth[p].speed_mps - truth[q].speed_mps) > 0.15));
                    }
                    bool his = false;
                    for (size_t e = 0; e < targets.size(); ++e)
                    {
                        const bool near = distance(targets[e], truth[p]) <= 0.5 &&
                                          std::fabs(targets[e].angle - truth[p].angle_deg) <= 15.0;
                        his = his || near;
                        used[e] = used[e] || near;
                    }
                    seen[p] = seen[p] || his;
                    if (alone && seen[p])
                    {
                        ++separable[p];
                        tracked[p] += his ? 1 : 0;
                    }
                }
                for (size_t e = 0; e < targets.size(); ++e)
                {
                    auto& use = track_use[targets[e].id];
                    ++use.first;
                    use.second += used[e] ? 1 : 0;
                }
            });
        for (size_t p = 0; p < n && !eight; ++p)
        {
            ASSERT_GT(separable[p], 40u) << "person " << p;
            EXPECT_GE(tracked[p], separable[p] * 9 / 10)
                << "person " << p << ": " << tracked[p] << " of " << separable[p];
        }
        for (const auto& [id, use] : track_use)
            EXPECT_GE(2 * use.second, use.first)
                << scene.name << ": track " << id << " on nobody in most of its " << use.first << " frames";
    }
}

TEST_F(PipelineTest, OutputRowsStopAtTheLimitAndManyTargetsStayInBounds)
{
    config.enable_hysteresis = 0;
    config.max_num_tracks = 3;
    create();
    size_t most = 0;
    run_scene(segtrack_scene::crowd_scene(4, 2.0, 1.1),
              [&](uint32_t, const auto&, const auto& t)
              {
                  most = std::max(most, t.size());
                  for (uint32_t r = 3; r < tracks->rows; ++r)
                      EXPECT_EQ(el(tracks, r, 0), 0.0f);
              });
    EXPECT_EQ(most, 3u);
}

TEST_F(PipelineTest, BadFramesAndOutputsChangeNothing)
{
    create();
    qdx_Segmentation_s* reference = qdx_segmentation_create(&config);
    ASSERT_NE(reference, nullptr);
    qdx_Cube_R_s* wrong_frame = qdx_cube_create_r(radar.chirps, radar.samples, 3);
    qdx_Vector_R_s* few_segments = qdx_vec_create_r(2);
    qdx_Matrix_R_s* few_rows = qdx_mat_create_r(4, 4);
    qdx_Matrix_R_s* ref_tracks = qdx_mat_create_r(8, 4);
    qdx_Vector_R_s* ref_segments = qdx_vec_create_r(3);
    // A frame with one NaN or infinite sample is refused too: its clutter
    // estimate would otherwise have blinded the handle for good.
    // So is a finite sample far beyond the converter's full scale (a flipped
    // exponent bit): it blinded the handle for seconds.
    const float bad_values[] = {NAN, INFINITY, -INFINITY, 1e9f, 1e19f, -4.0f};
    uint32_t compared_tracks = 0;
    FrameSynth synth(radar, segtrack_scene::walker_scene(true));
    for (uint32_t f = 0; f < 20; ++f)
    {
        synth.render(f, frame);
        qdx_segmentation_run(reference, frame, ref_segments, ref_tracks);
        // Interleaved bad calls must leave the handle as the reference.
        qdx_mat_setall_r(tracks, 7.0f);
        qdx_vec_setall_r(segments, 7.0f);
        qdx_segmentation_run(seg, wrong_frame, segments, tracks);
        segtrack_test::expect_error(QDX_ERROR_NUMERICAL, "qdx_segmentation_run");
        qdx_segmentation_run(seg, frame, few_segments, tracks);
        segtrack_test::expect_error(QDX_ERROR_NUMERICAL, "qdx_segmentation_run");
        qdx_segmentation_run(seg, frame, segments, few_rows);
        segtrack_test::expect_error(QDX_ERROR_NUMERICAL, "qdx_segmentation_run");
        // Strides that overlap the rows or the slices describe no such frame.
        qdx_Cube_R_s overlapping = *frame;
        overlapping.stride = frame->cols - 1;
        qdx_segmentation_run(seg, &overlapping, segments, tracks);
        segtrack_test::expect_error(QDX_ERROR_NUMERICAL, "qdx_segmentation_run");
        overlapping = *frame;
        overlapping.slice_stride = frame->stride;
        qdx_segmentation_run(seg, &overlapping, segments, tracks);
        segtrack_test::expect_error(QDX_ERROR_NUMERICAL, "qdx_segmentation_run");
        float* sample =
            frame->data + (f % 2) * frame->slice_stride + (f * 7 % 64) * frame->stride + f * 13 % 128;
        const float good = *sample;
        *sample = bad_values[f % 6];
        qdx_segmentation_run(seg, frame, segments, tracks);
        segtrack_test::expect_error(QDX_ERROR_DOMAIN, "qdx_segmentation_run");
        *sample = good;
        EXPECT_EQ(el(tracks, 0, 0), 7.0f);
        EXPECT_EQ(el(segments, 0), 7.0f);
        qdx_segmentation_run(seg, frame, segments, tracks);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                ASSERT_EQ(el(tracks, r, c), el(ref_tracks, r, c)) << "frame " << f;
        for (uint32_t s = 0; s < 3; ++s)
            ASSERT_EQ(el(segments, s), el(ref_segments, s)) << "frame " << f;
        compared_tracks += el(tracks, 0, 0) != 0.0f ? 1 : 0;
    }
    EXPECT_GT(compared_tracks, 10u); // the walker was tracked: the comparison saw tracks
    qdx_segmentation_destroy(reference);
    qdx_cube_destroy_r(wrong_frame);
    qdx_vec_destroy_r(few_segments);
    qdx_mat_destroy_r(few_rows);
    qdx_mat_destroy_r(ref_tracks);
    qdx_vec_destroy_r(ref_segments);
}

// Every work buffer of a run is made at create: with the kit's next
// allocation set to fail, a run still gives exactly the results of a run that
// may allocate, and leaves nothing behind.
TEST_F(PipelineTest, RunIsUnaffectedByFailingAllocations)
{
    create();
    qdx_Segmentation_s* reference = qdx_segmentation_create(&config);
    ASSERT_NE(reference, nullptr);
    qdx_Matrix_R_s* ref_tracks = qdx_mat_create_r(8, 4);
    qdx_Vector_R_s* ref_segments = qdx_vec_create_r(3);
    const int64_t live = qdx_test_mem_live_count();
    FrameSynth synth(radar, segtrack_scene::walker_scene(true));
    uint32_t compared_tracks = 0;
    for (uint32_t f = 0; f < 20; ++f)
    {
        synth.render(f, frame);
        qdx_segmentation_run(reference, frame, ref_segments, ref_tracks);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
        qdx_mat_setall_r(tracks, 7.0f);
        qdx_test_mem_fail_nth(1);
        qdx_segmentation_run(seg, frame, segments, tracks);
        qdx_test_mem_fail_nth(0);
        EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NONE) << "frame " << f;
        EXPECT_EQ(qdx_test_mem_live_count(), live) << "frame " << f;
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                EXPECT_EQ(el(tracks, r, c), el(ref_tracks, r, c)) << "frame " << f;
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_EQ(el(segments, s), el(ref_segments, s)) << "frame " << f;
        compared_tracks += el(ref_tracks, 0, 0) != 0.0f ? 1 : 0;
    }
    EXPECT_GT(compared_tracks, 5u); // the comparison saw tracks
    qdx_segmentation_destroy(reference);
    qdx_mat_destroy_r(ref_tracks);
    qdx_vec_destroy_r(ref_segments);
}

// After stopping, the track coasts on its last speed for a while before the
// detections at the seat pull it back; it must stay the same track.
TEST_F(PipelineTest, PersonWhoSitsDownKeepsTheTrack)
{
    create();
    std::set<uint32_t> ids;
    int sitting_frames = 0, kept = 0;
    double final_error = 1e9;
    bool walked = false;
    run_scene(segtrack_scene::sitting_scene(true),
              [&](uint32_t, const auto& truth, const auto& t)
              {
                  walked = walked || truth[0].moving;
                  if (!walked)
                      return;
                  if (truth[0].moving)
                  {
                      for (const Target& target : t)
                      {
                          if (distance(target, truth[0]) < 0.8)
                              ids.insert(target.id);
                      }
                      return;
                  }
                  ++sitting_frames;
                  for (const Target& target : t)
                  {
                      if (ids.count(target.id) != 0)
                      {
                          ++kept;
                          final_error = distance(target, truth[0]);
                      }
                  }
              });
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_GT(sitting_frames, 60);
    EXPECT_EQ(kept, sitting_frames);
    EXPECT_LT(final_error, 0.3);
}

TEST_F(PipelineTest, SilentFrameHasNoDetections)
{
    create();
    qdx_cube_clear_r(frame);
    for (int f = 0; f < 3; ++f)
    {
        qdx_segmentation_run(seg, frame, segments, tracks);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
        EXPECT_TRUE(targets().empty());
    }
}

} // namespace
