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
// so it lies within one cell below the true range; the measurement the
// tracker gets is placed between the rows, at the true range.
TEST(MeasuredRange, OfAClusterWithinOneCellBelowAndOfItsMeasurementAtTheTrueRange)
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
    } cases[] = {{0.90, -30.0}, {1.23, 15.0}, {1.29, -30.0}, {2.04, 15.0},
                 {2.08, -30.0}, {3.00, 15.0}, {3.10, -30.0}, {4.43, 15.0}};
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
            // The measurement the tracker gets lies between the cells.
            if (seg->result->num_clusters == 1)
            {
                const double error = seg->measurements->data[0] - truth;
                EXPECT_LE(std::fabs(error), 0.1 * cell) << c.range_m << " m, frame " << f;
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
        // Distinct in range and speed; the row's angle is read from the
        // phase between the antennas, so it is only bounded here.
        std::vector<std::array<float, 2>> expected;
        for (uint32_t k = 0; k < r->num_clusters && expected.size() < rows->rows; ++k)
        {
            const std::array<float, 2> m = {r->range_m->data[k], r->speed_mps->data[k]};
            if (m[0] <= config.max_detection_range_m &&
                std::find(expected.begin(), expected.end(), m) == expected.end())
            {
                expected.push_back(m);
            }
        }
        most = std::max<uint32_t>(most, r->num_clusters);
        for (size_t j = 0; j < expected.size(); ++j)
        {
            const float* row = rows->data + j * rows->stride;
            // The row's range is placed between the cells around the
            // cluster's row (up to half a row below it or one and a half
            // above).
            const float cell = 3e8f / (2.0f * config.bandwidth_hz);
            EXPECT_GE(row[0], expected[j][0] - 0.5f * cell) << "frame " << f << " row " << j;
            EXPECT_LE(row[0], expected[j][0] + 1.5f * cell) << "frame " << f << " row " << j;
            EXPECT_EQ(row[1], expected[j][1]) << "frame " << f << " row " << j;
            EXPECT_LE(std::fabs(row[2]), 56.0f) << "frame " << f << " row " << j;
            EXPECT_FLOAT_EQ(row[4], row[2] * 3.14159265f / 180.0f);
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

// The measurement rows of every frame of a scene, run through the default
// pipeline.
struct Row
{
    float range_m, speed_mps, angle_deg;
};
struct MeasuredFrame
{
    std::vector<segtrack_scene::TruthPoint> truth;
    std::vector<Row> rows;
    uint32_t clusters_at_both_ends = 0; // pairs of end-beam clusters of one range and speed
};

std::vector<MeasuredFrame> measure_scene(const segtrack_scene::Scene& scene)
{
    qdx_Device_Config_t device;
    qdx_Segmentation_Config_t config;
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
    segtrack_scene::RadarParams radar;
    radar.range_resolution_m = 3e8 / (2.0 * config.bandwidth_hz);
    radar.wavelength_m = 3e8 / config.center_frequency_hz;
    radar.chirp_time_s = config.chirp_repetition_time_s;
    qdx_Segmentation_s* seg = qdx_segmentation_create(&config);
    qdx_Cube_R_s* frame = qdx_cube_create_r(radar.chirps, radar.samples, 2);
    qdx_Vector_R_s* segments = qdx_vec_create_r(3);
    qdx_Matrix_R_s* tracks = qdx_mat_create_r(8, 4);
    std::vector<MeasuredFrame> frames;
    segtrack_scene::FrameSynth synth(radar, scene);
    for (uint32_t f = 0; f < synth.num_frames(); ++f)
    {
        synth.render(f, frame);
        // Rows past the frame's measurements stay 0.
        qdx_mat_clear_r(seg->measurements);
        qdx_segmentation_run(seg, frame, segments, tracks);
        EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NONE) << "frame " << f;
        MeasuredFrame out;
        out.truth = synth.truth(f);
        const qdx_Matrix_R_s* m = seg->measurements;
        for (uint32_t j = 0; j < m->rows; ++j)
        {
            const float* row = m->data + j * m->stride;
            if (row[0] != 0.0f)
                out.rows.push_back({row[0], row[1], row[2]});
        }
        const qdx_ParamEstimation_Result_t* r = seg->result;
        for (uint32_t a = 0; a < r->num_clusters; ++a)
        {
            for (uint32_t b = 0; b < r->num_clusters; ++b)
            {
                out.clusters_at_both_ends += r->range_m->data[a] == r->range_m->data[b] &&
                                             r->speed_mps->data[a] == r->speed_mps->data[b] &&
                                             r->angle_deg->data[a] <= -55.5f &&
                                             r->angle_deg->data[b] >= 55.5f;
            }
        }
        frames.push_back(out);
    }
    qdx_segmentation_destroy(seg);
    qdx_cube_destroy_r(frame);
    qdx_vec_destroy_r(segments);
    qdx_mat_destroy_r(tracks);
    qdx_vec_destroy_r(config.segments_degrees);
    return frames;
}

segtrack_scene::Person radial_walker(double range_m, double angle_deg, double speed_mps)
{
    segtrack_scene::Person p;
    p.path = {{0.0, range_m, angle_deg}, {2.0, range_m + 2.0 * speed_mps, angle_deg}};
    return p;
}

// Checks every measurement row of a scene of two people against the one
// whose speed (by_speed) or range it measured; returns the rows checked.
uint32_t expect_own_angles(const segtrack_scene::Scene& scene, bool by_speed, double tolerance_deg)
{
    uint32_t checked = 0;
    for (const MeasuredFrame& f : measure_scene(scene))
    {
        for (const Row& row : f.rows)
        {
            const auto& a = f.truth[0];
            const auto& b = f.truth[1];
            const bool first =
                by_speed ? std::fabs(row.speed_mps - a.speed_mps) < std::fabs(row.speed_mps - b.speed_mps)
                         : std::fabs(row.range_m - a.range_m) < std::fabs(row.range_m - b.range_m);
            const auto& own = first ? a : b;
            EXPECT_NEAR(row.angle_deg, own.angle_deg, tolerance_deg)
                << "row at " << row.range_m << " m, " << row.speed_mps << " m/s; people at " << a.angle_deg
                << " and " << b.angle_deg << " degrees";
            ++checked;
        }
    }
    return checked;
}

// An echo that lights two neighbouring range rows gives two clusters, both
// placed at the peak between the rows: measured twice, the second row starts
// a tentative track beside the person's own and delays his (in the room of
// five, the middle walker's echo splits so in two of its first frames).
TEST(MeasurementRows, OnePerPersonWhoseEchoLightsTwoNeighbouringRows)
{
    uint32_t rows = 0;
    for (const MeasuredFrame& f : measure_scene(segtrack_scene::room_of_five_scene()))
    {
        for (const auto& person : f.truth)
        {
            uint32_t own = 0;
            for (const Row& row : f.rows)
                own += std::fabs(row.range_m - person.range_m) < 0.3 &&
                       std::fabs(row.angle_deg - person.angle_deg) < 10.0;
            EXPECT_LE(own, 1u) << "person at " << person.range_m << " m, " << person.angle_deg << " degrees";
            rows += own;
        }
    }
    EXPECT_GE(rows, 400u);
}

// Two people a few range rows apart who walk at different speeds: Capon
// over every Doppler bin of those rows mixed their directions (one angle
// for two antennas) and gave one of them the other's angle or one in
// between. Each measurement takes the angle of the person whose speed it
// measured (they differ by 4 Doppler bins).
TEST(MeasuredAngle, IsThatOfThePersonWhoseSpeedWasMeasured)
{
    segtrack_scene::Scene scene;
    scene.people = {radial_walker(2.0, 35.0, 0.5), radial_walker(2.3, -25.0, 0.2)};
    scene.duration_s = 1.5;
    scene.seed = 7;
    EXPECT_GE(expect_own_angles(scene, true, 8.0), 14u);
}

// Two people apart (0.6 m in range, or a beam width in angle) who walk at
// the same speed three or four range rows from each other: Capon reads the
// covariance of five rows, so each pulled the other's angle towards his own
// (by 10 degrees and more). Each row's angle is that of the person at its
// range.
TEST(MeasuredAngle, IsThatOfThePersonAtItsRangeBesideANeighbourOfTheSameSpeed)
{
    const struct
    {
        double near_angle, far_angle, apart_m;
    } cases[] = {{35.0, -25.0, 0.45}, {-10.0, 30.0, 0.6}, {5.0, -45.0, 0.6}, {-30.0, 20.0, 0.6}};
    for (const auto& c : cases)
    {
        segtrack_scene::Scene scene;
        scene.people = {radial_walker(2.0, c.near_angle, 0.4),
                        radial_walker(2.0 + c.apart_m, c.far_angle, 0.4)};
        scene.duration_s = 1.5;
        scene.seed = 8;
        EXPECT_GE(expect_own_angles(scene, false, 6.0), 20u)
            << c.near_angle << " and " << c.far_angle << " degrees";
    }
}

// Someone just inside the end of the view also lights the opposite end
// beam (his phase between the antennas is near pi), which gives a cluster
// of his range and speed there, walked first. Of the two, the measurement
// keeps the angle inside the view: the far end is no one.
TEST(MeasuredAngle, OfSomeoneNearTheEndOfTheViewIsOnHisSide)
{
    segtrack_scene::Scene scene;
    scene.people = {radial_walker(2.0, 54.0, 0.45)};
    scene.duration_s = 2.0;
    scene.seed = 7;
    uint32_t both_ends = 0;
    uint32_t rows = 0;
    for (const MeasuredFrame& f : measure_scene(scene))
    {
        both_ends += f.clusters_at_both_ends;
        for (const Row& row : f.rows)
        {
            EXPECT_GT(row.angle_deg, 40.0f) << "row at " << row.range_m << " m";
            ++rows;
        }
    }
    EXPECT_GE(rows, 15u);
    EXPECT_GE(both_ends, 2u) << "the scene must light the opposite end beam";
}

// Someone beyond the edge of the view (70 degrees) has an Rx phase near pi;
// limited to the outermost beam he read as someone at the end of the view,
// often at the opposite end. He is measured only while his own track is
// there: someone who walks out past the edge keeps his track for the frames
// his turn takes, and nobody else is measured there.
TEST(MeasuredAngle, OfSomeoneBeyondTheEdgeOfTheViewOnlyForHisTrackThere)
{
    const struct
    {
        const char* what;
        std::vector<segtrack_scene::Waypoint> path;
        bool measured_beyond;
    } cases[] = {
        {"walking out there", {{0.0, 2.0, 70.0}, {2.0, 2.9, 70.0}}, false},
        {"walking out past the edge", {{0.0, 1.4, 42.0}, {3.0, 2.8, 72.0}}, true},
    };
    for (const auto& c : cases)
    {
        segtrack_scene::Scene scene;
        segtrack_scene::Person p;
        p.path = c.path;
        scene.people = {p};
        scene.duration_s = 3.0;
        scene.seed = 7;
        uint32_t beyond = 0, measured = 0;
        for (const MeasuredFrame& f : measure_scene(scene))
        {
            if (!(f.truth[0].angle_deg > 61.0))
                continue;
            ++beyond;
            measured += std::any_of(f.rows.begin(), f.rows.end(),
                                    [](const Row& row) { return std::fabs(row.angle_deg) > 55.0f; });
        }
        ASSERT_GE(beyond, 5u) << c.what;
        if (c.measured_beyond)
            EXPECT_GE(measured, 3u) << c.what;
        else
            EXPECT_EQ(measured, 0u) << c.what;
    }
}

// Someone who walks into the view from just beyond its edge lights both
// end beams, Capon's mirror of him beside him, before any track is near
// him; the phase between the antennas in his row tells his side. Inside the
// view he is measured on his side in every frame, never at the other end.
TEST(MeasuredAngle, OfSomeoneWalkingInPastTheEdgeOfTheViewIsOnHisSide)
{
    for (const double side : {-1.0, 1.0})
    {
        segtrack_scene::Scene scene;
        segtrack_scene::Person p;
        p.path = {{0.0, 2.5, side * 67.0}, {2.0, 1.5, side * 51.0}};
        scene.people = {p};
        scene.duration_s = 2.0;
        scene.seed = 7;
        uint32_t at_the_end = 0, measured_at_the_end = 0;
        for (const MeasuredFrame& f : measure_scene(scene))
        {
            const double truth = std::fabs(f.truth[0].angle_deg);
            const bool his_side = std::any_of(f.rows.begin(), f.rows.end(),
                                              [&](const Row& row) { return row.angle_deg * side > 50.0f; });
            const bool other_end = std::any_of(f.rows.begin(), f.rows.end(),
                                               [&](const Row& row) { return row.angle_deg * side < -50.0f; });
            if (truth > 56.5 && truth < 59.5)
            {
                ++at_the_end;
                measured_at_the_end += his_side;
                EXPECT_FALSE(other_end) << "side " << side << ", at " << f.truth[0].angle_deg << " degrees";
            }
        }
        ASSERT_GE(at_the_end, 3u) << "side " << side;
        EXPECT_EQ(measured_at_the_end, at_the_end) << "side " << side;
    }
}

} // namespace
