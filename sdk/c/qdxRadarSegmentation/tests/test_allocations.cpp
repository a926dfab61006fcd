// A run of the pipeline allocates nothing once the handle exists: every heap
// allocation of the running thread during qdx_segmentation_run is counted
// (see AllocationCounter.h), and so is every allocation of the radar kit.
#include <gtest/gtest.h>

#include <cstdint>

#include "AllocationCounter.h"
#include "SceneSynth.h"
#include "TestSupport.h"
#include "qdx/cube.h"
#include "qdx/radar_segmentation.h"

namespace
{

using segtrack_test::el;

struct Counted
{
    long allocations = 0; // all allocators of the thread
    uint64_t kit = 0;     // the radar kit's allocations
    uint32_t frames = 0;  // runs counted
    uint32_t tracked = 0; // counted runs that reported a track
};

// Runs every frame of the scene on a new handle; counts the runs after the
// first warm_up frames. Frames are rendered outside the counted span.
Counted count_runs(const segtrack_scene::Scene& scene, uint32_t warm_up)
{
    Counted counted;
    qdx_Device_Config_t device;
    qdx_Segmentation_Config_t config{};
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    segtrack_scene::RadarParams radar;
    radar.samples = config.num_samples_per_chirp;
    radar.chirps = config.num_chirps_per_frame;
    radar.range_resolution_m = 3e8 / (2.0 * config.bandwidth_hz);
    radar.wavelength_m = 3e8 / config.center_frequency_hz;
    radar.chirp_time_s = config.chirp_repetition_time_s;
    qdx_Cube_R_s* frame = qdx_cube_create_r(radar.chirps, radar.samples, 2);
    qdx_Vector_R_s* segments = qdx_vec_create_r(3);
    qdx_Matrix_R_s* tracks = qdx_mat_create_r(8, 4);
    qdx_Segmentation_s* seg = qdx_segmentation_create(&config);
    EXPECT_NE(seg, nullptr);
    segtrack_scene::FrameSynth synth(radar, scene);
    for (uint32_t f = 0; seg != nullptr && f < synth.num_frames(); ++f)
    {
        synth.render(f, frame);
        const bool count = f >= warm_up;
        const uint64_t kit_before = qdx_test_mem_alloc_count();
        if (count)
            sorvan_alloc::start_counting();
        qdx_segmentation_run(seg, frame, segments, tracks);
        const long allocations = sorvan_alloc::stop_counting();
        EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE) << scene.name << " frame " << f;
        if (count)
        {
            counted.allocations += allocations;
            counted.kit += qdx_test_mem_alloc_count() - kit_before;
            counted.frames += 1;
            counted.tracked += el(tracks, 0, 0) != 0.0f ? 1 : 0;
        }
    }
    qdx_segmentation_destroy(seg);
    qdx_cube_destroy_r(frame);
    qdx_vec_destroy_r(segments);
    qdx_mat_destroy_r(tracks);
    qdx_vec_destroy_r(config.segments_degrees);
    return counted;
}

// People walking, crossing and sitting down: detections, clusters, track
// births, confirmations, vital checks and ends all happen in counted frames.
TEST(SegmentationAllocations, SteadyStateRunsAllocateNothing)
{
    const segtrack_scene::Scene scenes[] = {segtrack_scene::room_of_three_scene(true),
                                            segtrack_scene::sitting_scene(true),
                                            segtrack_scene::crossing_scene(true)};
    for (const segtrack_scene::Scene& scene : scenes)
    {
        const Counted c = count_runs(scene, 5);
        EXPECT_GT(c.frames, 10u) << scene.name;
        EXPECT_GT(c.tracked, c.frames / 2) << scene.name; // the pipeline tracked someone
        EXPECT_EQ(c.allocations, 0) << scene.name << ": over " << c.frames << " runs";
        EXPECT_EQ(c.kit, 0u) << scene.name << ": over " << c.frames << " runs";
    }
}

} // namespace
