// Ranges the pipeline measures from synthetic frames of one moving target:
// the chain from samples to range bins to metres must not shift by a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "SceneSynth.h"
#include "Segmentation.h"
#include "qdx/cube.h"
#include "qdx/matrix.h"
#include "qdx/radar_segmentation.h"
#include "qdx/vector.h"

namespace
{

// A cluster's range is (floor(mean row) + 1) x dr with row r at (r + 1) x dr,
// so every measurement lies within one cell below the true range.
TEST(MeasuredRange, LiesWithinOneCellBelowTheTrueRange)
{
    qdx_Device_Config_t device;
    qdx_Segmentation_Config_t config;
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    segtrack_scene::RadarParams radar;
    radar.range_resolution_m = 3e8 / (2.0 * config.bandwidth_hz);
    radar.wavelength_m = 3e8 / config.center_frequency_hz;
    radar.chirp_time_s = config.chirp_repetition_time_s;
    const double cell = radar.range_resolution_m;
    qdx_Cube_R_s* frame = qdx_cube_create_r(radar.chirps, radar.samples, 2);
    qdx_Vector_R_s* segments = qdx_vec_create_r(3);
    qdx_Matrix_R_s* tracks = qdx_mat_create_r(8, 4);
    // Ranges at several phases within a cell, on both sides of the boresight.
    const struct
    {
        double range_m, angle_deg;
    } cases[] = {{0.90, -30.0}, {1.23, 15.0}, {1.29, -30.0}, {2.04, 15.0}, {2.08, -30.0}, {3.00, 15.0},
                 {3.10, -30.0}, {4.43, 15.0}};
    int measured = 0;
    for (const auto& c : cases)
    {
        qdx_Segmentation_s* seg = qdx_segmentation_create(&config);
        ASSERT_NE(seg, nullptr);
        segtrack_scene::Scene scene;
        segtrack_scene::Person walker;
        walker.path = {{-1.0, c.range_m - 0.8, c.angle_deg}, {1.0, c.range_m + 0.8, c.angle_deg}};
        scene.people = {walker};
        scene.duration_s = 0.3;
        segtrack_scene::FrameSynth synth(radar, scene);
        for (uint32_t f = 0; f < synth.num_frames(); ++f)
        {
            synth.render(f, frame);
            qdx_segmentation_run(seg, frame, segments, tracks);
            ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
            const double truth = synth.truth(f)[0].range_m;
            for (uint32_t k = 0; k < seg->result->num_clusters; ++k)
            {
                const double range = seg->result->range_m->data[k * seg->result->range_m->stride];
                // Slack for the board's noise, which can move a cluster's
                // mean row by a fraction of a cell.
                EXPECT_GE(range, truth - cell - 0.03) << c.range_m << " m, frame " << f;
                EXPECT_LE(range, truth + 0.03) << c.range_m << " m, frame " << f;
                ++measured;
            }
        }
        qdx_segmentation_destroy(seg);
    }
    EXPECT_GE(measured, 3 * static_cast<int>(std::size(cases)));
    qdx_cube_destroy_r(frame);
    qdx_vec_destroy_r(segments);
    qdx_mat_destroy_r(tracks);
    qdx_vec_destroy_r(config.segments_degrees);
}

// With more clusters in range than the tracker takes measurements, the
// measurement rows hold the first clusters in cluster order, each once, and
// the frame goes through the tracker without an error.
TEST(MeasurementRows, HoldTheFirstDistinctClustersUpToTheirNumber)
{
    qdx_Device_Config_t device;
    qdx_Segmentation_Config_t config;
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
    config.max_detection_range_m = 10.0f;
    segtrack_scene::RadarParams radar;
    qdx_Segmentation_s* seg = qdx_segmentation_create(&config);
    ASSERT_NE(seg, nullptr);
    qdx_Cube_R_s* frame = qdx_cube_create_r(radar.chirps, radar.samples, 2);
    qdx_Vector_R_s* segments = qdx_vec_create_r(3);
    qdx_Matrix_R_s* tracks = qdx_mat_create_r(8, 4);
    const qdx_Matrix_R_s* rows = seg->measurements;
    ASSERT_EQ(rows->rows, 8u);
    uint32_t most = 0;
    segtrack_scene::FrameSynth synth(radar, segtrack_scene::many_clusters_scene());
    for (uint32_t f = 0; f < synth.num_frames(); ++f)
    {
        synth.render(f, frame);
        qdx_segmentation_run(seg, frame, segments, tracks);
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE) << "frame " << f;
        const qdx_ParamEstimation_Result_t* r = seg->result;
        std::vector<std::array<float, 3>> expected;
        for (uint32_t k = 0; k < r->num_clusters && expected.size() < rows->rows; ++k)
        {
            const std::array<float, 3> m = {r->range_m->data[k], r->speed_mps->data[k], r->angle_deg->data[k]};
            if (m[0] <= config.max_detection_range_m && std::fabs(m[2]) <= 60.0f &&
                std::find(expected.begin(), expected.end(), m) == expected.end())
            {
                expected.push_back(m);
            }
        }
        most = std::max<uint32_t>(most, r->num_clusters);
        for (size_t j = 0; j < expected.size(); ++j)
        {
            const float* row = rows->data + j * rows->stride;
            EXPECT_EQ(row[0], expected[j][0]) << "frame " << f << " row " << j;
            EXPECT_EQ(row[1], expected[j][1]) << "frame " << f << " row " << j;
            EXPECT_EQ(row[2], expected[j][2]) << "frame " << f << " row " << j;
            EXPECT_EQ(row[3], row[0]);
            EXPECT_EQ(row[5], row[1]);
        }
    }
    EXPECT_GT(most, rows->rows) << "the scene must give more clusters than measurement rows";
    qdx_segmentation_destroy(seg);
    qdx_cube_destroy_r(frame);
    qdx_vec_destroy_r(segments);
    qdx_mat_destroy_r(tracks);
    qdx_vec_destroy_r(config.segments_degrees);
}

} // namespace
