// Tracking quality of the segmentation library on synthetic scenes with
// ground truth, its run time per frame against the frame period, and its
// memory per handle.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "SceneSynth.h"
#include "ScoreCard.h"
#include "Segmentation.h"
#include "qdx/cube.h"
#include "qdx/error.h"
#include "qdx/matrix.h"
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
    RadarParams radar;
    Rig()
    {
        qdx_Device_Config_t device;
        qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
        radar.range_resolution_m = 3e8 / (2.0 * config.bandwidth_hz);
        radar.wavelength_m = 3e8 / config.center_frequency_hz;
        radar.chirp_time_s = config.chirp_repetition_time_s;
    }
    ~Rig() { qdx_vec_destroy_r(config.segments_degrees); }
};

struct SceneResult
{
    ScoreCard card;
    uint32_t vital_entries = 0;
    uint32_t sitting_frames = 0, sitting_kept = 0;
};

// Runs one scene; for people who stop, also follows whether their track stays.
SceneResult run_scene(Rig& rig, const Scene& scene, double noise_factor = 1.0)
{
    Scene s = scene;
    s.noise_sd *= noise_factor;
    SceneResult result{ScoreCard(s.people.size(), rig.radar.frame_period_s)};
    qdx_Segmentation_s* seg = qdx_segmentation_create(&rig.config);
    qdx_Cube_R_s* frame = qdx_cube_create_r(rig.radar.chirps, rig.radar.samples, 2);
    qdx_Vector_R_s* segments = qdx_vec_create_r(3);
    qdx_Matrix_R_s* tracks = qdx_mat_create_r(rig.config.max_num_tracks, 4);
    FrameSynth synth(rig.radar, s);
    std::vector<bool> walked(s.people.size(), false);
    std::vector<uint8_t> vital_before(seg->tracks->num_slots, 0);
    for (uint32_t f = 0; f < synth.num_frames(); ++f)
    {
        synth.render(f, frame);
        qdx_segmentation_run(seg, frame, segments, tracks);
        if (qdx_error_get_and_clear() != QDX_ERROR_NONE)
            std::printf("  frame %u: error\n", f);
        const std::vector<TruthPoint> truth = synth.truth(f);
        std::vector<Point2> points;
        std::vector<bool> present;
        for (size_t p = 0; p < truth.size(); ++p)
        {
            walked[p] = walked[p] || truth[p].moving;
            points.push_back(xy(truth[p].range_m, truth[p].angle_deg));
            present.push_back(walked[p]);
        }
        std::vector<Estimate> estimates;
        for (uint32_t r = 0; r < tracks->rows; ++r)
        {
            const float* row = tracks->data + r * tracks->stride;
            if (row[0] != 0.0f)
                estimates.push_back({static_cast<uint32_t>(row[0]), xy(row[1], row[2])});
        }
        std::vector<uint32_t> ids_before;
        for (size_t p = 0; p < truth.size(); ++p)
            ids_before.push_back(result.card.last_id(p));
        result.card.add_frame(points, present, estimates);
        for (size_t p = 0; p < truth.size(); ++p)
        {
            if (!walked[p] || truth[p].moving || ids_before[p] == 0)
                continue;
            ++result.sitting_frames;
            for (const Estimate& e : estimates)
            {
                if (e.id == ids_before[p])
                    ++result.sitting_kept;
            }
        }
        for (uint32_t i = 0; i < seg->tracks->num_slots; ++i)
        {
            const uint8_t now = seg->tracks->tracks[i].vital_mode;
            if (now != 0 && vital_before[i] == 0)
                ++result.vital_entries;
            vital_before[i] = now;
        }
    }
    qdx_segmentation_destroy(seg);
    qdx_cube_destroy_r(frame);
    qdx_vec_destroy_r(segments);
    qdx_mat_destroy_r(tracks);
    return result;
}

void print_quality(Rig& rig)
{
    std::printf("Tracking quality (default configuration, frames of %.0f ms)\n",
                rig.radar.frame_period_s * 1000);
    std::printf("%-34s %8s %10s %8s %8s %8s %10s\n", "scene", "detect", "false/min", "RMSE m", "OSPA m",
                "id sw", "confirm s");
    struct Entry
    {
        Scene scene;
        double noise;
        const char* label;
    };
    const Entry entries[] = {
        {walker_scene(false), 1.0, nullptr},
        {crossing_scene(false), 1.0, nullptr},
        {room_of_three_scene(false), 1.0, nullptr},
        {sitting_scene(false), 1.0, nullptr},
        {empty_room_scene(false), 1.0, nullptr},
        {empty_room_scene(false), 30.0, "empty room, noise x30"},
        {walker_scene(false), 30.0, "one person walking, noise x30"},
    };
    for (const Entry& e : entries)
    {
        const SceneResult r = run_scene(rig, e.scene, e.noise);
        const ScoreCard& c = r.card;
        std::printf("%-34s %7.1f%% %10.1f %8.3f %8.3f %8u %10.2f\n",
                    e.label != nullptr ? e.label : e.scene.name.c_str(), 100.0 * c.detection_rate(),
                    c.false_tracks_per_minute(), c.rmse_m(), c.ospa_m(), c.identity_switches(),
                    c.time_to_confirm_s());
        if (r.sitting_frames > 0)
        {
            std::printf("  %s: track kept in %u of %u frames after stopping; vital mode entered %u time(s)\n",
                        e.scene.name.c_str(), r.sitting_kept, r.sitting_frames, r.vital_entries);
        }
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void print_run_time(Rig& rig)
{
    std::printf("\nRun time per frame, one core, default configuration (median of 3 x 40 frames)\n");
    std::printf("%8s %12s %14s %16s\n", "people", "ms/frame", "of 100 ms", "x range-angle");
    // Anchor: the kit's range-angle image alone on the same frames.
    qdx_Segmentation_s* probe = qdx_segmentation_create(&rig.config);
    for (uint32_t people = 0; people <= 8; ++people)
    {
        const Scene scene = crowd_scene(people, 4.0);
        qdx_Segmentation_s* seg = qdx_segmentation_create(&rig.config);
        qdx_Cube_R_s* frame = qdx_cube_create_r(rig.radar.chirps, rig.radar.samples, 2);
        qdx_Vector_R_s* segments = qdx_vec_create_r(3);
        qdx_Matrix_R_s* tracks = qdx_mat_create_r(rig.config.max_num_tracks, 4);
        std::vector<double> full, anchor;
        for (int pass = 0; pass < 3; ++pass)
        {
            FrameSynth synth(rig.radar, scene);
            for (uint32_t f = 0; f < synth.num_frames(); ++f)
            {
                synth.render(f, frame);
                const auto t0 = Clock::now();
                qdx_segmentation_run(seg, frame, segments, tracks);
                const auto t1 = Clock::now();
                qdx_rai_run_r(probe->rai, frame, probe->rai_out);
                const auto t2 = Clock::now();
                qdx_error_get_and_clear();
                if (f >= 10)
                {
                    full.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                    anchor.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
                }
            }
        }
        const double ms = median(full);
        std::printf("%8u %12.3f %13.2f%% %16.2f\n", people, ms, ms / 100.0 * 100.0, ms / median(anchor));
        qdx_segmentation_destroy(seg);
        qdx_cube_destroy_r(frame);
        qdx_vec_destroy_r(segments);
        qdx_mat_destroy_r(tracks);
    }
    qdx_segmentation_destroy(probe);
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

} // namespace

int main()
{
    Rig rig;
    print_quality(rig);
    print_run_time(rig);
    print_memory(rig);
    return 0;
}
