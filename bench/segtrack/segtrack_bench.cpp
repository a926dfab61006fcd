// Tracking quality of the segmentation library on synthetic scenes and on
// the simulated board's frames, with ground truth; its run time per frame
// against the frame period, and its memory per handle. With --compare,
// another build of the library (a libradar_segtrack.so) runs beside this one
// on the same frames, and the figures of both are printed scene by scene.
#include "../BenchMedian.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BoardFrames.h"
#include "BoardPath.h"
#include "BoardRoomScenes.h"
#include "BoardScenes.h"
#include "SceneSynth.h"
#include "ScoreCard.h"
#include "Segmentation.h"
#include "SegtrackLibrary.h"
#include "SideBySide.h"
#include "qdx/cube.h"
#include "qdx/error.h"
#include "qdx/matrix.h"
#include "qdx/radar_segmentation.h"
#include "qdx/range_angle_image.h"
#include "qdx/test_hooks.h"
#include "qdx/vector.h"

namespace
{

using namespace segtrack_scene;
using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

Point2 xy(double range, double angle_deg)
{
    return {range * std::cos(angle_deg * kPi / 180.0), range * std::sin(angle_deg * kPi / 180.0)};
}

struct Rig
{
    qdx_Segmentation_Config_t config{};
    qdx_Device_Config_t device{};
    RadarParams radar;
    // The builds measured: this one first, then any loaded for comparison.
    std::vector<SegtrackLibrary> builds{SegtrackLibrary::linked()};
    SideBySide side_by_side{{"this build"}};
    // A scene that could not run (its board or frames failed, nothing scored).
    bool failed = false;
    // Frames refused on purpose (another scale) are counted, not reported.
    bool quiet_errors = false;
    Rig()
    {
        qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
        radar.range_resolution_m = 3e8 / (2.0 * config.bandwidth_hz);
        radar.wavelength_m = 3e8 / config.center_frequency_hz;
        radar.chirp_time_s = config.chirp_repetition_time_s;
    }
    ~Rig() { qdx_vec_destroy_r(config.segments_degrees); }
    void fail(const std::string& what)
    {
        std::printf("cannot run: %s\n", what.c_str());
        failed = true;
    }
};

// The strict matcher: a track is the person's only within 0.5 m and 15
// degrees of where he is at the time the frame shows.
constexpr double kStrictDistance = 0.5, kStrictAngle = 15.0;

struct SceneResult
{
    ScoreCard card;
    ScoreCard strict;
    uint32_t vital_entries = 0;
    uint32_t sitting_frames = 0, sitting_kept = 0;
    uint32_t longest_unmeasured = 0; // frames a confirmed track went without a measurement of its own
    uint32_t outside_view = 0;       // reported rows outside the field of view
    int64_t still_frames = 0, still_tracked = 0; // frames of people at rest (strict matcher)
    uint32_t frames = 0;                         // frames scored
    uint32_t refused = 0;                        // frames the build reported an error for
};

// Apart: at least 0.6 m in range or one beam width (about 50 degrees for two
// antennas) in angle from everyone else who is present.
std::vector<bool> apart_people(const std::vector<TruthPoint>& truth, const std::vector<bool>& present)
{
    constexpr double kRangeApart = 0.6, kAngleApart = 50.0;
    std::vector<bool> apart(truth.size(), false);
    for (size_t p = 0; p < truth.size(); ++p)
    {
        if (!present[p])
            continue;
        bool alone = true;
        for (size_t q = 0; q < truth.size() && alone; ++q)
        {
            if (q == p || !present[q])
                continue;
            alone = std::fabs(truth[p].range_m - truth[q].range_m) >= kRangeApart ||
                    std::fabs(truth[p].angle_deg - truth[q].angle_deg) >= kAngleApart;
        }
        apart[p] = alone;
    }
    return apart;
}

// Whether a person is in one of the first frames in which a track confirmed
// on its fifth hit can have found him: his first 4 frames in reach (at the
// scene's start, and after he was outside the range or the view, where his
// track is ended), and his first 4 frames out of a range-and-speed cell he
// shared with someone else for longer than a track can coast (two antennas
// give the two one measurement, so he had none of his own and lost his track).
class FirstFramesInReach
{
public:
    static constexpr uint32_t kLongShare = 10; // frames (1 s)
    static constexpr uint32_t kFramesToConfirm = 4;

    void step(bool out_of_reach, bool shared)
    {
        if (out_of_reach || shared)
        {
            if (in_reach_ > 0)
            {
                stretch_ = 0;
                lost_ = false;
            }
            in_reach_ = 0;
            ++stretch_;
            lost_ = lost_ || out_of_reach || stretch_ >= kLongShare;
            return;
        }
        in_reach_ = std::min(in_reach_ + 1, kFramesToConfirm + 1);
    }
    bool first_frames() const { return lost_ && in_reach_ >= 1 && in_reach_ <= kFramesToConfirm; }

private:
    uint32_t stretch_ = 0;  // frames of the last stretch out of reach or in a shared cell
    uint32_t in_reach_ = 0; // frames since it ended (0: still in it)
    bool lost_ = true;      // that stretch ended his track (no track before the scene's start)
};

// Frames of one scene: synthesised, or fetched from the simulated board.
class FrameSource
{
public:
    FrameSource(const RadarParams& radar, const Scene& scene)
        : synth_(radar, scene), frames_(synth_.num_frames())
    {
    }
    FrameSource(const RadarParams& radar, const Scene& scene, BoardFrames& board)
        : synth_(radar, scene), board_(&board), frames_(synth_.num_frames())
    {
    }
    uint32_t num_frames() const { return frames_; }
    bool render(uint32_t f, qdx_Cube_R_s* frame)
    {
        if (board_ == nullptr)
        {
            synth_.render(f, frame);
            return true;
        }
        qdx_Cube_R_s view{};
        if (!board_->next(&view))
            return false;
        qdx_cube_copy_r(&view, frame);
        return true;
    }
    std::vector<TruthPoint> truth(uint32_t f) const { return synth_.truth(f); }

private:
    FrameSynth synth_;
    BoardFrames* board_ = nullptr;
    uint32_t frames_;
};

// One build's handle and outputs in a scene, and what is scored of it.
struct BuildRun
{
    BuildRun(const SegtrackLibrary& b, const Rig& rig, size_t people)
        : build(&b), seg(b.create(&rig.config)), segments(qdx_vec_create_r(3)),
          tracks(qdx_mat_create_r(rig.config.max_num_tracks, 4)),
          result{ScoreCard(people, rig.radar.frame_period_s),
                 ScoreCard(people, rig.radar.frame_period_s, kStrictDistance, kStrictAngle)}
    {
        if (seg != nullptr && b.is_linked())
        {
            vital_before.assign(seg->tracks->num_slots, 0);
            unmeasured.assign(seg->tracks->num_slots, 0);
        }
    }
    ~BuildRun()
    {
        if (seg != nullptr)
            build->destroy(seg);
        qdx_vec_destroy_r(segments);
        qdx_mat_destroy_r(tracks);
    }
    BuildRun(const BuildRun&) = delete;
    BuildRun& operator=(const BuildRun&) = delete;

    const SegtrackLibrary* build;
    qdx_Segmentation_s* seg;
    qdx_Vector_R_s* segments;
    qdx_Matrix_R_s* tracks;
    SceneResult result;
    std::vector<uint8_t> vital_before;
    std::vector<uint32_t> unmeasured;
};

// What is known of a person in one frame, the same for every build.
struct FrameTruth
{
    std::vector<TruthPoint> truth;
    std::vector<Point2> points;
    std::vector<bool> present, apart, trackable, separable, first_frames;
};

// Scores one build's output of a frame; for people who stop, also follows
// whether their track stays.
void score_frame(BuildRun& b, const FrameTruth& t, float half_view)
{
    SceneResult& result = b.result;
    std::vector<Estimate> estimates;
    for (uint32_t r = 0; r < b.tracks->rows; ++r)
    {
        const float* row = b.tracks->data + r * b.tracks->stride;
        if (row[0] != 0.0f)
        {
            estimates.push_back({static_cast<uint32_t>(row[0]), xy(row[1], row[2])});
            result.outside_view += std::fabs(row[2]) > half_view ? 1 : 0;
        }
    }
    std::vector<uint32_t> ids_before;
    for (size_t p = 0; p < t.truth.size(); ++p)
        ids_before.push_back(result.card.last_id(p));
    result.card.add_frame(t.points, t.present, t.apart, estimates);
    result.strict.add_frame(t.points, t.present, t.separable, estimates, &t.trackable, &t.first_frames);
    ++result.frames;
    for (size_t p = 0; p < t.truth.size(); ++p)
    {
        if (!t.present[p] || t.truth[p].moving)
            continue;
        if (t.trackable[p])
        {
            ++result.still_frames;
            result.still_tracked += result.strict.matched_last(p) ? 1 : 0;
        }
        if (ids_before[p] == 0)
            continue;
        ++result.sitting_frames;
        for (const Estimate& e : estimates)
        {
            if (e.id == ids_before[p])
                ++result.sitting_kept;
        }
    }
    if (!b.build->is_linked())
        return;
    for (uint32_t i = 0; i < b.seg->tracks->num_slots; ++i)
    {
        const qdx_Track_s& track = b.seg->tracks->tracks[i];
        b.unmeasured[i] = track.active == 0 || track.num_associated > 0 ? 0 : b.unmeasured[i] + 1;
        result.longest_unmeasured = std::max(result.longest_unmeasured, b.unmeasured[i]);
        const uint8_t now = track.vital_mode;
        if (now != 0 && b.vital_before[i] == 0)
            ++result.vital_entries;
        b.vital_before[i] = now;
    }
}

// Runs one scene with every build on the same frames; the results in the
// order of the builds.
// What is done to every frame before the builds see it: samples times
// scale plus offset, as a source in another unit would give them; and when
// corrupt is not 0, the first sample of frame 40 set to corrupt times scale
// (a converter fault such as a flipped exponent bit).
struct FrameChange
{
    double scale = 1.0, offset = 0.0;
    float corrupt = 0.0f;
};

std::vector<SceneResult> run_scene_all(Rig& rig, const Scene& s, BoardFrames* board = nullptr,
                                       FrameChange change = {})
{
    std::vector<std::unique_ptr<BuildRun>> runs;
    for (const SegtrackLibrary& build : rig.builds)
    {
        runs.push_back(std::make_unique<BuildRun>(build, rig, s.people.size()));
        if (runs.back()->seg == nullptr)
            rig.fail(s.name + ": " + build.name() + " made no handle");
    }
    qdx_Cube_R_s* frame = qdx_cube_create_r(rig.radar.chirps, rig.radar.samples, 2);
    FrameSource source = board != nullptr ? FrameSource(rig.radar, s, *board) : FrameSource(rig.radar, s);
    std::vector<bool> walked(s.people.size(), false);
    std::vector<FirstFramesInReach> reach(s.people.size());
    float half_view = 0.0f;
    for (uint32_t i = 0; i < rig.config.segments_degrees->len; ++i)
        half_view += rig.config.segments_degrees->data[i * rig.config.segments_degrees->stride] / 2.0f;
    FrameTruth t;
    for (uint32_t f = 0; f < source.num_frames() && !rig.failed; ++f)
    {
        if (!source.render(f, frame))
        {
            rig.fail(s.name + ": no frame " + std::to_string(f) + " from the board");
            break;
        }
        if (change.scale != 1.0 || change.offset != 0.0)
        {
            for (uint32_t i = 0; i < frame->slices * frame->slice_stride; ++i)
                frame->data[i] = static_cast<float>(frame->data[i] * change.scale + change.offset);
        }
        const bool corrupted = change.corrupt != 0.0f && f == 40;
        if (corrupted)
            frame->data[0] = static_cast<float>(change.corrupt * change.scale);
        t.truth = source.truth(f);
        const size_t n = t.truth.size();
        t.points.clear();
        t.present.clear();
        for (size_t p = 0; p < n; ++p)
        {
            walked[p] = walked[p] || t.truth[p].moving;
            t.points.push_back(xy(t.truth[p].range_m, t.truth[p].angle_deg));
            t.present.push_back(walked[p]);
        }
        // Someone outside the field of view or the range cannot be tracked,
        // nor can someone who stands without breathing (the static-target
        // removal takes him for furniture): he never counts as apart (a track
        // that follows him is no ghost). The strict card counts a person's
        // frames only where he can be tracked.
        t.apart = apart_people(t.truth, t.present);
        t.trackable = t.present;
        for (size_t p = 0; p < n; ++p)
        {
            const bool reachable = std::fabs(t.truth[p].angle_deg) <= half_view &&
                                   t.truth[p].range_m <= rig.config.max_detection_range_m &&
                                   (t.truth[p].moving || s.people[p].breathing_mm > 0.0);
            t.apart[p] = t.apart[p] && reachable;
            t.trackable[p] = t.present[p] && reachable;
        }
        // Separable: apart, and nobody else within 0.25 m in range and
        // 0.15 m/s in radial speed (one range-and-speed cell, one measurement
        // with two antennas).
        t.separable = t.apart;
        t.first_frames.assign(n, false);
        for (size_t p = 0; p < n; ++p)
        {
            bool shared = false;
            for (size_t q = 0; q < n && !shared; ++q)
                shared = q != p && t.present[q] &&
                         std::fabs(t.truth[p].range_m - t.truth[q].range_m) <= 0.25 &&
                         std::fabs(t.truth[p].speed_mps - t.truth[q].speed_mps) <= 0.15;
            t.separable[p] = t.separable[p] && !shared;
            reach[p].step(!t.trackable[p], shared);
            t.first_frames[p] = reach[p].first_frames();
        }
        for (const std::unique_ptr<BuildRun>& b : runs)
        {
            b->build->run(b->seg, frame, b->segments, b->tracks);
            const uint32_t error = qdx_error_get_and_clear();
            if (error != QDX_ERROR_NONE)
            {
                if (!corrupted && b->result.refused == 0 && !rig.quiet_errors)
                    std::printf("  %s, frame %u: error 0x%X (%s)\n", s.name.c_str(), f, error,
                                b->build->name().c_str());
                ++b->result.refused;
            }
            score_frame(*b, t, half_view);
        }
    }
    qdx_cube_destroy_r(frame);
    std::vector<SceneResult> results;
    std::vector<SideBySide::Figures> figures;
    for (const std::unique_ptr<BuildRun>& b : runs)
    {
        if (b->result.frames == 0 && !rig.failed)
            rig.fail(s.name + ": no frame scored");
        figures.push_back(
            SideBySide::figures_of(b->result.strict, b->result.still_frames, b->result.still_tracked));
        results.push_back(std::move(b->result));
    }
    if (rig.side_by_side.active())
        rig.side_by_side.add(s.name, figures);
    return results;
}

// The same for this build alone (the others run beside it).
SceneResult run_scene(Rig& rig, const Scene& s, BoardFrames* board = nullptr, FrameChange change = {})
{
    return run_scene_all(rig, s, board, change).front();
}

Scene with_noise(Scene s, double factor, const char* name)
{
    s.noise_sd *= factor;
    s.name = name;
    return s;
}

void print_result(const std::string& name, const SceneResult& r)
{
    const ScoreCard& c = r.card;
    if (c.people() == 0)
    {
        std::printf("%-34s %8s %10.1f %6.1f%% %8s %8s %8.3f %6s %8s %9s\n", name.c_str(), "-",
                    c.false_tracks_per_minute(), 100.0 * c.ghost_frame_share(), "-", "-", c.ospa_m(), "-",
                    "-", "-");
        return;
    }
    std::printf("%-34s %7.1f%% %10.1f %6.1f%% %+8.3f %8.3f %8.3f %6u %8.2f %8.1f%%\n", name.c_str(),
                100.0 * c.detection_rate(), c.false_tracks_per_minute(), 100.0 * c.ghost_frame_share(),
                c.mean_range_error_m(), c.rms_range_error_m(), c.ospa_m(), c.identity_switches(),
                c.time_to_confirm_s(), 100.0 * c.worst_kept_after_confirmation());
    if (r.sitting_frames > 0)
    {
        std::printf("  track kept in %u of %u frames after stopping; vital mode entered %u time(s)\n",
                    r.sitting_kept, r.sitting_frames, r.vital_entries);
    }
}

// The goals per scene: each person tracked in his frames apart from the
// others, identity switches of the worst person, false tracks, frames with
// a ghost, the longest a track went without a measurement of its own, rows
// reported outside the field of view.
void print_goals(Rig& rig)
{
    rig.side_by_side.section("Goals per scene");
    std::printf("\nGoals per scene (apart: >= 0.6 m in range or 50 degrees in angle from everyone else)\n");
    std::printf("%-44s %9s %11s %10s %7s %11s %8s %10s %10s\n", "scene", "apart trk", "id sw/p/min",
                "false/min", "ghosts", "unmeasured", "outside", "strict trk", "strict f/m");
    // What limits a scene physically, printed under its row: the goals
    // (each person tracked in 90 % of his apart frames, at most one identity
    // switch per person and one false track per minute, 5 % ghost frames,
    // 2 s unmeasured) are read against it.
    constexpr const char* kAcross =
        "across the line of sight the radial speed falls to 0 and the static-target "
        "removal takes the person away; beyond 56 degrees the end beams are ambiguous";
    constexpr const char* kStill =
        "a person who stands without breathing is furniture to the static-target removal: "
        "his track is verified by the vital window of 40 frames (4 s), not measured";
    constexpr const char* kMerged =
        "where people share range and angle they are one cluster and one measurement (one Doppler peak per "
        "range row, two antennas give one angle): tracks cannot keep who is who through it";
    constexpr const char* kAngles =
        "with two antennas one range row and Doppler band give one angle; where people share a range "
        "row (closer than about 0.5 m) and walk at about one speed, or share a cluster, they are one "
        "measurement; tracks are confirmed after 5 hits, so everyone's first 4 frames count as lost";
    constexpr const char* kCells =
        "as above; besides, whoever shares a range-and-speed cell with someone for a second or more has "
        "no measurement of his own there and loses his track, and whoever walks back in from beyond the "
        "maximum range gets a new one, so their first 4 frames out count as lost too (the crowd table's "
        "settled share leaves them aside)";
    const struct
    {
        Scene scene;
        const char* limit;
    } scenes[] = {
        {empty_room_scene(false), nullptr},     {walker_scene(false), nullptr},
        {line_of_sight_scene(), kAcross},       {side_to_side_scene(), kAcross},
        {up_to_the_board_scene(), kStill},      {crossing_scene(false), nullptr},
        {close_crossing_scene(false), nullptr}, {three_crossing_at_a_point_scene(), kMerged},
        {sitting_scene(false), nullptr},        {room_of_five_scene(), nullptr},
        {five_walkers_scene(), kAngles},        {eight_walkers_scene(), kCells},
    };
    qdx_Segmentation_Config_t config = rig.config;
    const uint32_t output_limit = config.max_num_tracks;
    config.max_num_tracks = 8; // every person of the largest scene can be reported
    rig.config = config;
    for (const auto& [scene, limit] : scenes)
    {
        const SceneResult r = run_scene(rig, scene);
        const ScoreCard& c = r.card;
        std::printf("%-44s %8.1f%% %11.2f %10.1f %6.1f%% %10.1fs %8u %9.1f%% %10.1f\n", scene.name.c_str(),
                    100.0 * c.worst_apart_share(), c.worst_switches_per_minute(), c.false_tracks_per_minute(),
                    100.0 * c.ghost_frame_share(), r.longest_unmeasured * rig.radar.frame_period_s,
                    r.outside_view, 100.0 * r.strict.worst_apart_share(), r.strict.false_tracks_per_minute());
        if (c.people() >= 3)
        {
            std::printf("  per person, share of his apart frames tracked:");
            for (size_t p = 0; p < c.people(); ++p)
                std::printf(c.apart_share(p) < 0 ? " -" : " %.0f%%", 100.0 * c.apart_share(p));
            std::printf("; strict, separable frames:");
            for (size_t p = 0; p < c.people(); ++p)
                std::printf(r.strict.apart_share(p) < 0 ? " -" : " %.0f%%", 100.0 * r.strict.apart_share(p));
            std::printf("\n");
        }
        if (limit != nullptr)
            std::printf("  limit: %s\n", limit);
    }
    config.max_num_tracks = output_limit;
    rig.config = config;
    std::printf(
        "(apart trk: the worst person's share of his apart frames in which a track matched him;\n"
        " strict trk, strict f/m: the same with the strict matcher (0.5 m and 15 degrees) on separable\n"
        " frames (apart, and nobody within 0.25 m in range and 0.15 m/s in radial speed), and its\n"
        " false tracks per minute;\n"
        " unmeasured: longest time a confirmed track was kept without a measurement of its own;\n"
        " outside: track rows reported outside the field of view)\n");
}

// One person alone in the room, on paths across the line of sight and with
// sharp turns, scored with the strict matcher.
void print_one_person(Rig& rig)
{
    rig.side_by_side.section("One person alone");
    std::printf("\nOne person alone, strict matcher (a track within %.1f m and %.0f degrees of him)\n",
                kStrictDistance, kStrictAngle);
    std::printf("%-50s %7s %9s %8s %10s %6s %9s\n", "scene", "ghosts", "tracked", "confirm", "false/min",
                "id sw", "outside");
    std::vector<Scene> scenes = {empty_room_scene(false), walker_scene(false)};
    for (Scene& s : one_person_scenes())
        scenes.push_back(std::move(s));
    for (const Scene& scene : scenes)
    {
        const SceneResult r = run_scene(rig, scene);
        const ScoreCard& c = r.strict;
        if (c.people() == 0)
        {
            std::printf("%-50s %6.1f%% %9s %8s %10.1f %6s %9u\n", scene.name.c_str(),
                        100.0 * c.ghost_frame_share(), "-", "-", c.false_tracks_per_minute(), "-",
                        r.outside_view);
            continue;
        }
        std::printf("%-50s %6.1f%% %8.1f%% %7.2fs %10.1f %6u %9u\n", scene.name.c_str(),
                    100.0 * c.ghost_frame_share(), 100.0 * c.worst_kept_after_confirmation(),
                    c.time_to_confirm_s(), c.false_tracks_per_minute(), c.identity_switches(),
                    r.outside_view);
    }
    for (const float corrupt : {1e9f, 1e19f})
    {
        const std::string name = std::string("one person walking, one sample ") +
                                 (corrupt > 1e10f ? "1e19" : "1e9") + " in frame 40";
        Scene scene = walker_scene(false);
        scene.name = name;
        const SceneResult r = run_scene(rig, scene, nullptr, {1.0, 0.0, corrupt});
        std::printf("%-50s %6.1f%% %8.1f%% %7.2fs %10.1f %6u %9u\n", name.c_str(),
                    100.0 * r.strict.ghost_frame_share(), 100.0 * r.strict.worst_kept_after_confirmation(),
                    r.strict.time_to_confirm_s(), r.strict.false_tracks_per_minute(),
                    r.strict.identity_switches(), r.outside_view);
    }
    std::printf("(goals: ghosts <= 5 %% of frames, tracked >= 90 %% of his frames from his first track on;\n"
                " ghosts: frames with a track matched to nobody)\n");
}

// The same on the simulated board's own frames: its echo model and noise,
// and the ground truth its walker and sitter follow.
void print_board_one_person(Rig& rig)
{
    rig.side_by_side.section("One person alone on the board's frames");
    std::printf("\nOne person alone on the simulated board's frames, strict matcher\n");
    std::printf("%-50s %7s %9s %8s %10s %6s %9s\n", "scene", "ghosts", "tracked", "confirm", "false/min",
                "id sw", "outside");
    for (const BoardScene& scene : board_one_person_scenes())
    {
        BoardFrames board(scene.first_json, rig.device);
        for (const auto& [frame, json] : scene.stages)
            board.then_at(frame, json);
        if (!board.ok())
        {
            rig.fail(scene.truth.name + ": simulated board not available");
            return;
        }
        const SceneResult r = run_scene(rig, scene.truth, &board);
        const ScoreCard& c = r.strict;
        std::printf("%-50s %6.1f%% %8.1f%% %7.2fs %10.1f %6u %9u\n", scene.truth.name.c_str(),
                    100.0 * c.ghost_frame_share(), 100.0 * c.worst_kept_after_confirmation(),
                    c.time_to_confirm_s(), c.false_tracks_per_minute(), c.identity_switches(),
                    r.outside_view);
    }
}

// The noise seeds of the board scenes below (0 is the kit's own board).
const std::vector<uint32_t> kBoardSeeds = {0, 7, 8, 11};

// One board scene with every build, on one noise seed.
std::vector<SceneResult> run_board_scene(Rig& rig, const BoardScene& scene, uint32_t seed,
                                         FrameChange change = {})
{
    BoardFrames board(scene.first_json, rig.device, seed);
    for (const auto& [frame, json] : scene.stages)
        board.then_at(frame, json);
    if (!board.ok())
    {
        rig.fail(scene.truth.name + ": simulated board not available");
        return {};
    }
    return run_scene_all(rig, scene.truth, &board, change);
}

// The same over the seeds: per seed, the results of every build; empty when
// the scene could not run.
std::vector<std::vector<SceneResult>> run_board_seeds(Rig& rig, const BoardScene& scene,
                                                      const std::vector<uint32_t>& seeds)
{
    std::vector<std::vector<SceneResult>> per_seed;
    for (const uint32_t seed : seeds)
    {
        per_seed.push_back(run_board_scene(rig, scene, seed));
        if (rig.failed)
            return {};
    }
    return per_seed;
}

double still_share(const SceneResult& r)
{
    return r.still_frames > 0 ? double(r.still_tracked) / double(r.still_frames) : -1.0;
}

// A sitter while someone walks near him: outside the view on the other
// side, or out round the edge of the view and back beside him. Per build:
// the sitter's share of his sitting frames with a track on him, per seed
// and the worst; the walker's share of his trackable frames (the mean over
// the seeds); identity switches and ghost frames over the seeds.
void print_sitters(Rig& rig, const std::vector<uint32_t>& seeds, bool smoke)
{
    rig.side_by_side.section("A sitter while someone walks near him (board frames)");
    std::printf("\nA sitter while someone walks near him, board frames, strict matcher, noise seeds");
    for (const uint32_t seed : seeds)
        std::printf(" %u", seed);
    std::printf("\n%-62s %-5s %-26s %8s %8s %6s %7s\n", "scene", "build", "sitter at rest, per seed", "worst",
                "walker", "id sw", "ghosts");
    const double sit_s = smoke ? 8.0 : 30.0;
    std::vector<BoardScene> scenes;
    const std::vector<double> angles =
        smoke ? std::vector<double>{40, 55} : std::vector<double>{30, 40, 45, 50, 55};
    for (const double side : {1.0, -1.0})
    {
        for (const OutsideWalk walk :
             {OutsideWalk::along_the_wall, OutsideWalk::pacing_wide, OutsideWalk::pacing_narrow})
            for (const double angle : angles)
                scenes.push_back(sitter_with_walker_outside(side * angle, walk, sit_s));
        for (const double angle : {30.0, 45.0})
            for (const double gap : {0.4, 0.7, -0.5})
                scenes.push_back(passer_beside_sitter(side * angle, gap, sit_s));
        if (smoke)
            break;
    }
    for (const BoardScene& scene : scenes)
    {
        const std::vector<std::vector<SceneResult>> per_seed = run_board_seeds(rig, scene, seeds);
        if (per_seed.empty())
            return;
        for (size_t b = 0; b < rig.builds.size(); ++b)
        {
            std::string shares;
            double worst = 1.0, walker = 0.0, ghosts = 0.0;
            uint32_t switches = 0, walker_runs = 0;
            for (const std::vector<SceneResult>& results : per_seed)
            {
                const SceneResult& r = results[b];
                const double s = still_share(r);
                char text[16];
                std::snprintf(text, sizeof(text), s < 0 ? "   -" : "%4.0f", 100.0 * s);
                shares += (shares.empty() ? "" : " ") + std::string(text);
                worst = s < 0 ? worst : std::min(worst, s);
                if (r.strict.tracked_share(1) >= 0)
                {
                    walker += r.strict.tracked_share(1);
                    ++walker_runs;
                }
                switches += r.strict.identity_switches();
                ghosts += r.strict.ghost_frame_share();
            }
            char walker_text[16] = "-";
            if (walker_runs > 0)
                std::snprintf(walker_text, sizeof(walker_text), "%.1f%%", 100.0 * walker / walker_runs);
            std::printf("%-62s %-5c %-26s %7.1f%% %8s %6u %6.1f%%\n", b == 0 ? scene.truth.name.c_str() : "",
                        char('A' + b), shares.c_str(), 100.0 * worst, walker_text, switches,
                        100.0 * ghosts / per_seed.size());
        }
    }
    std::printf(
        "(sitter at rest: the share of his sitting frames with a track within 0.5 m and 15 degrees of\n"
        " him; walker: his share of his trackable frames, the mean over the seeds (outside the view he\n"
        " has none); id sw: identity switches over the seeds; ghosts: frames with a track matched to\n"
        " nobody, the mean over the seeds;\n"
        " goal: the sitter kept in >= 95 %% of his sitting frames, and in no smaller share than an\n"
        " earlier build given with --compare kept him, beyond the spread of the seeds)\n");
}

// Walkers straight towards and away from the board: the mean of the
// reported minus the true range over the frames in which a track is on him.
void print_approach(Rig& rig, const std::vector<uint32_t>& seeds)
{
    rig.side_by_side.section("Approaching and receding (board frames)");
    std::printf(
        "\nApproaching and receding walkers, 4.6 to 0.8 m at 10 degrees, board frames, strict matcher\n");
    std::printf("%-26s %-5s %-36s %9s %8s %7s\n", "scene", "build", "range bias per seed (m)", "mean",
                "tracked", "ghosts");
    for (const bool approach : {true, false})
    {
        for (const double speed : {0.3, 0.5, 1.0})
        {
            const BoardScene scene = radial_walker(approach, speed);
            const std::vector<std::vector<SceneResult>> per_seed = run_board_seeds(rig, scene, seeds);
            if (per_seed.empty())
                return;
            for (size_t b = 0; b < rig.builds.size(); ++b)
            {
                std::string biases;
                double bias = 0.0, tracked = 0.0, ghosts = 0.0;
                for (const std::vector<SceneResult>& results : per_seed)
                {
                    const ScoreCard& c = results[b].strict;
                    char text[16];
                    std::snprintf(text, sizeof(text), "%+.3f", c.mean_range_error_m());
                    biases += (biases.empty() ? "" : " ") + std::string(text);
                    bias += c.mean_range_error_m();
                    tracked += std::max(0.0, c.tracked_share(0));
                    ghosts += c.ghost_frame_share();
                }
                const double n = double(per_seed.size());
                std::printf("%-26s %-5c %-36s %+9.3f %7.1f%% %6.1f%%\n",
                            b == 0 ? scene.truth.name.c_str() : "", char('A' + b), biases.c_str(), bias / n,
                            100.0 * tracked / n, 100.0 * ghosts / n);
            }
        }
    }
    std::printf("(range bias: reported minus true range where a track is on him; tracked: his share of his\n"
                " frames, the mean over the seeds; goal: the bias within 0.08 m on average)\n");
}

// Frames in another scale: the board's walker with every sample times a
// factor plus an offset, as a source in converter counts or other units
// gives them, and with one huge sample in frame 40.
void print_scales(Rig& rig)
{
    rig.side_by_side.section("Frames in another scale (board frames)");
    std::printf("\nOne person walking, the board's frames in another scale, strict matcher\n");
    std::printf("%-44s %-5s %9s %9s %8s\n", "frames", "build", "tracked", "refused", "ghosts");
    BoardScene scene;
    scene.truth.name = "board: out and back at 15 deg, 20 s";
    scene.truth.duration_s = 20.0;
    const std::vector<BoardPoint> path = {board_point(1.0, 15.0), board_point(4.5, 15.0)};
    Person p;
    walk_stage(p, 0, 201, path, 0.7, false);
    scene.truth.people = {p};
    scene.first_json = BoardFrames::default_room_with(walker_target(path, 0.7, false));
    const struct
    {
        const char* name;
        FrameChange change;
    } cases[] = {
        {"normalised", {}},
        {"x 4095 (converter counts)", {4095.0, 0.0, 0.0f}},
        {"+ 5", {1.0, 5.0, 0.0f}},
        {"- 3", {1.0, -3.0, 0.0f}},
        {"x 1e-3", {1e-3, 0.0, 0.0f}},
        {"x 1e6", {1e6, 0.0, 0.0f}},
        {"x 4095 - 2048", {4095.0, -2048.0, 0.0f}},
        {"normalised, one sample 1e9 in frame 40", {1.0, 0.0, 1e9f}},
        {"x 4095, one sample 1e9 x 4095 in frame 40", {4095.0, 0.0, 1e9f}},
        {"x 1e-3, one sample 1e3 x 1e-3 in frame 40", {1e-3, 0.0, 1e3f}},
    };
    rig.quiet_errors = true;
    for (const auto& [name, change] : cases)
    {
        Scene named = scene.truth;
        named.name = name;
        BoardScene run = scene;
        run.truth = named;
        const std::vector<SceneResult> results = run_board_scene(rig, run, 0, change);
        for (size_t b = 0; b < results.size(); ++b)
        {
            const SceneResult& r = results[b];
            std::printf("%-44s %-5c %8.1f%% %6u/%u %7.1f%%\n", b == 0 ? name : "", char('A' + b),
                        100.0 * std::max(0.0, r.strict.tracked_share(0)), r.refused, r.frames,
                        100.0 * r.strict.ghost_frame_share());
        }
    }
    // The vital check reads the spectrum in the frame's own scale.
    for (const BoardScene& sits : board_one_person_scenes())
    {
        if (sits.truth.name.find("sits") == std::string::npos)
            continue;
        for (const double scale : {1.0, 4095.0, 1e-3})
        {
            BoardScene run = sits;
            run.truth.name = sits.truth.name + (scale == 1.0 ? "" : scale > 1.0 ? ", x 4095" : ", x 1e-3");
            const std::vector<SceneResult> results = run_board_scene(rig, run, 0, {scale, 0.0, 0.0f});
            for (size_t b = 0; b < results.size(); ++b)
            {
                const SceneResult& r = results[b];
                std::printf("%-44s %-5c %8.1f%% %6u/%u %7.1f%%   at rest %.1f%%\n",
                            b == 0 ? run.truth.name.c_str() : "", char('A' + b),
                            100.0 * std::max(0.0, r.strict.tracked_share(0)), r.refused, r.frames,
                            100.0 * r.strict.ghost_frame_share(), 100.0 * std::max(0.0, still_share(r)));
            }
        }
    }
    rig.quiet_errors = false;
    std::printf(
        "(tracked: the person's share of his frames with a track on him; refused: frames the build\n"
        " reported an error for; at rest: the sitter's share of his sitting frames tracked; goal: any\n"
        " scale or offset tracked as the normalised frames, >= 95 %%, and one huge sample costing\n"
        " <= 5 %% of his frames)\n");
}

// The crowd scenes on several noise seeds (one seed swings widely with
// small changes), scored with the strict matcher on separable frames.
void print_crowds(Rig& rig, uint32_t seeds)
{
    rig.side_by_side.section("Crowds");
    std::printf("\nCrowds over %u noise seeds, strict matcher on separable frames\n", seeds);
    std::printf("%-26s %5s %9s %9s %9s %9s %10s %11s %11s %8s\n", "scene", "seed", "worst trk", "after 1st",
                "settled", "mean trk", "false/min", "sw/p/min", "apart sw", "ghosts");
    qdx_Segmentation_Config_t config = rig.config;
    const uint32_t output_limit = config.max_num_tracks;
    config.max_num_tracks = 8;
    rig.config = config;
    for (const Scene& base : {five_walkers_scene(), eight_walkers_scene()})
    {
        // Sums and the worst over the seeds: worst share, after the first
        // track, settled, mean share, false tracks, switches, switches while
        // apart.
        constexpr int kShares = 4, kFigures = 7;
        double sum[kFigures] = {}, worst[kFigures] = {1, 1, 1, 1, 0, 0, 0};
        for (uint32_t k = 0; k < seeds; ++k)
        {
            Scene scene = base;
            scene.seed = base.seed + 1000 * k;
            const SceneResult r = run_scene(rig, scene);
            const ScoreCard& c = r.strict;
            double mean = 0;
            uint32_t counted = 0;
            for (size_t p = 0; p < c.people(); ++p)
            {
                if (c.apart_share(p) >= 0)
                {
                    mean += c.apart_share(p);
                    ++counted;
                }
            }
            const double v[kFigures] = {c.worst_apart_share(),
                                        c.worst_apart_share_after_first_match(),
                                        c.worst_apart_share_settled(),
                                        counted > 0 ? mean / counted : 1.0,
                                        c.false_tracks_per_minute(),
                                        c.worst_switches_per_minute(),
                                        c.worst_apart_switches_per_minute()};
            std::printf("%-26s %5u %8.1f%% %8.1f%% %8.1f%% %8.1f%% %10.2f %11.2f %11.2f %7.1f%%\n",
                        scene.name.c_str(), scene.seed, 100.0 * v[0], 100.0 * v[1], 100.0 * v[2],
                        100.0 * v[3], v[4], v[5], v[6], 100.0 * c.ghost_frame_share());
            for (int i = 0; i < kFigures; ++i)
            {
                sum[i] += v[i];
                worst[i] = i < kShares ? std::min(worst[i], v[i]) : std::max(worst[i], v[i]);
            }
        }
        for (const bool mean : {true, false})
        {
            const double* x = mean ? sum : worst;
            const double n = mean ? seeds : 1.0;
            std::printf("%-26s %5s %8.1f%% %8.1f%% %8.1f%% %8.1f%% %10.2f %11.2f %11.2f   (%s)\n",
                        base.name.c_str(), "all", 100.0 * x[0] / n, 100.0 * x[1] / n, 100.0 * x[2] / n,
                        100.0 * x[3] / n, x[4] / n, x[5] / n, x[6] / n,
                        mean ? "mean over seeds" : "worst seed");
        }
    }
    config.max_num_tracks = output_limit;
    rig.config = config;
    std::printf(
        "(worst trk, mean trk: the worst and the mean person's share of his separable frames tracked;\n"
        " after 1st: the worst share from the person's first track on (a track is confirmed after 5\n"
        " hits, so everyone's first 4 frames are lost); settled: the worst share leaving aside every\n"
        " person's first 4 frames in reach (at the start and after he was outside the range or the\n"
        " view) and his first 4 frames out of a range-and-speed cell he shared with someone for a\n"
        " second or more (no measurement of his own there: his track was lost, a new one needs 5 hits);\n"
        " sw/p/min: the worst person's identity switches per minute over all frames; apart sw: only\n"
        " those within a stretch of separable frames;\n"
        " goals: five walking worst >= 90 %%, <= 1 switch per person and <= 1 false track per minute;\n"
        " eight walking worst >= 75 %%, <= 2 false tracks per minute)\n");
}

void print_quality(Rig& rig)
{
    rig.side_by_side.section("Tracking quality");
    std::printf(
        "Tracking quality (default configuration, frames of %.0f ms, receiver noise %.4f unless noted)\n",
        rig.radar.frame_period_s * 1000, kBoardNoise);
    std::printf("%-34s %8s %10s %7s %8s %8s %8s %6s %8s %9s\n", "scene", "detect", "false/min", "ghosts",
                "rng err", "rng RMS", "OSPA m", "id sw", "confirm", "kept min");
    const Scene scenes[] = {
        empty_room_scene(false),    with_noise(empty_room_scene(false), 2.0, "empty room, noise x2"),
        walker_scene(false),        with_noise(walker_scene(false), 2.0, "one person walking, noise x2"),
        crossing_scene(false),      close_crossing_scene(false),
        room_of_three_scene(false), room_of_five_scene(),
        sitting_scene(false),
    };
    for (const Scene& scene : scenes)
        print_result(scene.name, run_scene(rig, scene));

    // The simulated board itself: its default scene without the people.
    for (const double factor : {1.0, 2.0})
    {
        Scene empty = empty_room_scene(false);
        empty.people.clear();
        empty.duration_s = 60.0;
        empty.name = factor == 1.0 ? "board: empty default room, 60 s" : "board: same, noise x2";
        BoardFrames board(factor == 1.0 ? BoardFrames::empty_default_room()
                                        : BoardFrames::empty_default_room(factor * kBoardNoise),
                          rig.device);
        if (!board.ok())
        {
            rig.fail("empty default room: simulated board not available");
            return;
        }
        print_result(factor == 1.0 ? "board: empty default room, 60 s" : "board: same, noise x2",
                     run_scene(rig, empty, &board));
    }
    std::printf("(ghosts: frames with a track matched to nobody; rng err: mean of reported minus true range; "
                "kept min:\n the worst person's share of frames tracked after his first track)\n");
}

// The tracker alone with exactly n confirmed tracks: n people walking
// radially, measured exactly once per frame each (the pipeline's masking and
// merging left out), so its share of the frame can be read for 0 to 8 tracks.
void print_tracker_time(Rig& rig)
{
    std::printf("\nTracker alone, n people measured exactly (median of 200 frames after the first 20)\n");
    std::printf("%8s %10s %12s %14s\n", "people", "tracked", "ms/frame", "of 100 ms");
    qdx_Segmentation_s* seg = qdx_segmentation_create(&rig.config);
    const qdx_Tracker_Config_t config = seg->tracker_config;
    const qdx_Matrix_C_s spectrum = qdx_cube_get_slice_c(qdx_rai_get_rx_spectrum(seg->rai), 0);
    for (uint32_t people = 0; people <= 8; ++people)
    {
        qdx_Tracker_s* tracker = qdx_tracker_create(&config);
        qdx_Track_Vector_s* confirmed = qdx_track_vector_create(config.max_tracks, config.max_measurements,
                                                                config.num_chirps, config.vital_window);
        qdx_Matrix_R_s* rows = qdx_mat_create_r(config.max_measurements, 6);
        std::vector<double> times;
        for (uint32_t f = 0; f < 220; ++f)
        {
            const double t = f * rig.radar.frame_period_s;
            for (uint32_t p = 0; p < people; ++p)
            {
                // Out and back over 1.5 m at 0.5 m/s, each from its own start.
                const double phase = std::fmod(t * 0.5, 3.0);
                const bool out = phase < 1.5;
                const double range = 1.0 + 0.45 * p + (out ? phase : 3.0 - phase);
                const double angle =
                    (-45.0 + 90.0 * (people > 1 ? p / double(people - 1) : 0.5)) * kPi / 180.0;
                const double speed = out ? 0.5 : -0.5;
                const float row[6] = {float(range), float(speed), float(angle * 180.0 / kPi),
                                      float(range), float(angle), float(speed)};
                for (uint32_t c = 0; c < 6; ++c)
                    rows->data[p * rows->stride + c] = row[c];
            }
            const auto t0 = Clock::now();
            qdx_tracker_run(tracker, rows, people, &spectrum, confirmed);
            const auto t1 = Clock::now();
            qdx_error_get_and_clear();
            if (f >= 20)
                times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        const double ms = bench::median(times);
        std::printf("%8u %10u %12.4f %13.3f%%\n", people, confirmed->num_active, ms,
                    ms / (rig.radar.frame_period_s * 1000.0) * 100.0);
        qdx_tracker_destroy(tracker);
        qdx_track_vector_destroy(confirmed);
        qdx_mat_destroy_r(rows);
    }
    qdx_segmentation_destroy(seg);
}

void print_run_time(Rig& rig)
{
    std::printf("\nRun time per frame, one core, up to 8 tracks reported (median of 3 x 50 frames after "
                "the first 10);\npeople walking together, 1.1 m apart in range up to 4 people, closer beyond "
                "(tracked: mean tracks reported)\n");
    std::printf("%8s %10s %12s %14s %16s", "people", "tracked", "ms/frame", "of 100 ms", "x range-angle");
    for (size_t b = 1; b < rig.builds.size(); ++b)
        std::printf("   %c ms/frame %c/A", char('A' + b), char('A' + b));
    std::printf("\n");
    qdx_Segmentation_Config_t config = rig.config;
    config.max_num_tracks = 8;
    // Anchor: the kit's range-angle image alone on the same frames.
    qdx_Segmentation_s* probe = qdx_segmentation_create(&config);
    for (uint32_t people = 0; people <= 8; ++people)
    {
        const Scene scene = crowd_scene(people, 6.0, people <= 4 ? 1.1 : 3.4 / (people - 1));
        std::vector<qdx_Segmentation_s*> handles;
        for (const SegtrackLibrary& build : rig.builds)
            handles.push_back(build.create(&config));
        qdx_Cube_R_s* frame = qdx_cube_create_r(rig.radar.chirps, rig.radar.samples, 2);
        qdx_Vector_R_s* segments = qdx_vec_create_r(3);
        qdx_Matrix_R_s* tracks = qdx_mat_create_r(config.max_num_tracks, 4);
        std::vector<std::vector<double>> full(rig.builds.size());
        std::vector<double> anchor;
        uint64_t reported = 0, timed = 0;
        for (int pass = 0; pass < 3; ++pass)
        {
            FrameSynth synth(rig.radar, scene);
            for (uint32_t f = 0; f < synth.num_frames(); ++f)
            {
                synth.render(f, frame);
                const auto t0 = Clock::now();
                qdx_rai_run_r(probe->rai, frame, probe->rai_out);
                const auto t1 = Clock::now();
                if (f >= 10)
                    anchor.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                for (size_t b = 0; b < rig.builds.size(); ++b)
                {
                    const auto start = Clock::now();
                    rig.builds[b].run(handles[b], frame, segments, tracks);
                    const auto end = Clock::now();
                    if (f >= 10)
                        full[b].push_back(std::chrono::duration<double, std::milli>(end - start).count());
                    if (b == 0 && f >= 10)
                    {
                        for (uint32_t r = 0; r < tracks->rows; ++r)
                            reported += tracks->data[r * tracks->stride] != 0.0f ? 1 : 0;
                        ++timed;
                    }
                }
                qdx_error_get_and_clear();
            }
        }
        const double ms = bench::median(full[0]);
        std::printf("%8u %10.1f %12.3f %13.2f%% %16.2f", people, double(reported) / double(timed), ms,
                    ms / (rig.radar.frame_period_s * 1000.0) * 100.0, ms / bench::median(anchor));
        for (size_t b = 1; b < rig.builds.size(); ++b)
            std::printf(" %13.3f %5.2f", bench::median(full[b]), bench::median(full[b]) / ms);
        std::printf("\n");
        for (size_t b = 0; b < rig.builds.size(); ++b)
            rig.builds[b].destroy(handles[b]);
        qdx_cube_destroy_r(frame);
        qdx_vec_destroy_r(segments);
        qdx_mat_destroy_r(tracks);
    }
    qdx_segmentation_destroy(probe);
    if (rig.builds.size() > 1)
        std::printf("(B/A: the other build's time over this build's on the same frames, in the same run)\n");
    print_tracker_time(rig);
}

void print_memory(Rig& rig)
{
    const struct mallinfo2 before = mallinfo2();
    const int64_t live_before = qdx_test_mem_live_count();
    qdx_Segmentation_s* seg = qdx_segmentation_create(&rig.config);
    const struct mallinfo2 after = mallinfo2();
    const int64_t live_after = qdx_test_mem_live_count();
    const double bytes =
        static_cast<double>((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
    std::printf("\nMemory per handle (default configuration, track capacity %u): %.2f MB in %lld "
                "allocations\n",
                seg->capacity, bytes / (1024.0 * 1024.0), static_cast<long long>(live_after - live_before));
    qdx_segmentation_destroy(seg);
}

constexpr const char* kUsage =
    "usage: segtrack_bench [--compare LIBRARY] [--smoke] [TABLE [SEEDS]]\n"
    "  TABLE: one-person, board, goals, crowds [SEEDS], sitters, approach, scale, run-time;\n"
    "      without one every table is printed\n"
    "  --compare LIBRARY: runs another build of the library (a libradar_segtrack.so) beside\n"
    "      this one on the same frames and prints the figures of both, scene by scene\n"
    "  --smoke: every table on one noise seed and fewer, shorter board scenes: a check that\n"
    "      the bench runs, not figures to read\n"
    "The program exits with 1 when a scene cannot run (a library that does not load or\n"
    "lacks a function, a board or frame that fails, a scene with no frame scored), 2 on\n"
    "a wrong command line.\n";

} // namespace

int main(int argc, char** argv)
{
    Rig rig;
    std::vector<std::string> args;
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--smoke")
        {
            smoke = true;
        }
        else if (arg == "--compare" && i + 1 < argc)
        {
            SegtrackLibrary other = SegtrackLibrary::load(argv[++i]);
            if (!other.ok())
            {
                std::printf("cannot run: %s\n", other.error().c_str());
                return 1;
            }
            rig.builds.push_back(other);
        }
        else if (arg == "--help" || arg == "-h")
        {
            std::printf("%s", kUsage);
            return 0;
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
        else
        {
            args.push_back(arg);
        }
    }
    std::vector<std::string> names;
    for (const SegtrackLibrary& build : rig.builds)
        names.push_back(build.name());
    rig.side_by_side = SideBySide(names);
    const std::string table = args.empty() ? "" : args[0];
    const std::vector<uint32_t> board_seeds = smoke ? std::vector<uint32_t>{0} : kBoardSeeds;
    const uint32_t seeds =
        args.size() > 1 ? static_cast<uint32_t>(std::max(1, std::atoi(args[1].c_str()))) : 0;
    if (table == "one-person")
    {
        print_one_person(rig);
        print_board_one_person(rig);
    }
    else if (table == "crowds")
    {
        print_crowds(rig, seeds > 0 ? seeds : 8);
    }
    else if (table == "board")
    {
        print_board_one_person(rig);
    }
    else if (table == "goals")
    {
        print_goals(rig);
    }
    else if (table == "run-time")
    {
        print_run_time(rig);
    }
    else if (table == "sitters")
    {
        print_sitters(rig, board_seeds, smoke);
    }
    else if (table == "approach")
    {
        print_approach(rig, board_seeds);
    }
    else if (table == "scale")
    {
        print_scales(rig);
    }
    else if (table.empty())
    {
        print_quality(rig);
        print_one_person(rig);
        print_board_one_person(rig);
        print_goals(rig);
        print_crowds(rig, smoke ? 1 : 4);
        print_sitters(rig, board_seeds, smoke);
        print_approach(rig, board_seeds);
        print_scales(rig);
        print_run_time(rig);
        print_memory(rig);
    }
    else
    {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    rig.side_by_side.print();
    return rig.failed ? 1 : 0;
}
