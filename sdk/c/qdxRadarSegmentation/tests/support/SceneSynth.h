// Synthetic FMCW frames of known scenes, with the ground truth of every
// frame, for the tests and the bench of the segmentation library.
//
// The samples follow the radar kit's simulated board: for Rx slice r and
// chirp m the IF sample n is A cos(2 pi k n / N + 4 pi R_m / lambda -
// pi r sin theta) with k = R / dr, so a receding target (R_m growing) has a
// growing chirp phase and a positive angle lies to the right. A target of
// cross-section s at range R has A = 0.05 sqrt(s) / R^2 (R at least 0.3 m);
// receiver noise is added around the converter's mid level and the result
// is quantised to 12 bits, as the board delivers it.
#ifndef SEGTRACK_SCENE_SYNTH_H
#define SEGTRACK_SCENE_SYNTH_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qdx/types.h"

namespace segtrack_scene
{

struct RadarParams
{
    uint32_t samples = 128; // N
    uint32_t chirps = 64;   // M
    uint32_t antennas = 2;
    double range_resolution_m = 0.15; // c / (2 B)
    double wavelength_m = 0.0049570;  // c / fc
    double chirp_time_s = 0.00050564;
    double frame_period_s = 0.1;
};

// A point on a person's path: at time t the person is at range r along
// angle theta (degrees, positive to the right).
struct Waypoint
{
    double t_s;
    double range_m;
    double angle_deg;
};

// Standard deviation of the simulated board's receiver noise (its default).
constexpr double kBoardNoise = 0.0005;

struct Person
{
    std::vector<Waypoint> path; // holds still before the first and after the last point
    double rcs = 1.0;           // m^2
    double breathing_mm = 0.0;  // chest displacement amplitude while standing still
    double breathing_hz = 0.25;
};

struct Reflector
{
    double range_m;
    double angle_deg;
    double rcs; // m^2
};

struct Scene
{
    std::string name;
    double duration_s = 4.0;
    std::vector<Person> people;
    std::vector<Reflector> static_reflectors;
    double noise_sd = kBoardNoise;
    uint32_t seed = 1;
};

struct TruthPoint
{
    double range_m;
    double angle_deg;
    double speed_mps; // radial, positive receding
    bool moving;
};

// Position of a person at time t.
TruthPoint person_at(const Person& person, double t_s);

// Fills frame (chirps x samples x antennas) with frame index f of the scene.
class FrameSynth
{
public:
    FrameSynth(const RadarParams& radar, const Scene& scene);
    uint32_t num_frames() const;
    void render(uint32_t frame, qdx_Cube_R_s* cube);
    std::vector<TruthPoint> truth(uint32_t frame) const;

private:
    void add_point(qdx_Cube_R_s* cube, double t0, double range, double speed, double angle_deg, double rcs,
                   double breathing_mm, double breathing_hz);
    RadarParams radar_;
    Scene scene_;
    std::mt19937 rng_;
};

// The scenes of the bench; short_version trims them for the tests.
Scene walker_scene(bool short_version);
Scene crossing_scene(bool short_version);
Scene room_of_three_scene(bool short_version);
Scene sitting_scene(bool short_version);
Scene empty_room_scene(bool short_version);
Scene room_of_five_scene();
// Two people who pass each other within 0.5 m, at nearly the same angle.
Scene close_crossing_scene(bool short_version);
// n people walking radially, spread over the field of view from -45 to
// +45 degrees, spacing_m apart in range at any time.
Scene crowd_scene(uint32_t people, double duration_s, double spacing_m = 0.6);
// Ten people at three speeds over three frames: more clusters than the
// tracker takes measurements.
Scene many_clusters_scene();

// One person on paths that are hard for the tracker: across the line of
// sight 1 m in front of the board, in at one side of the field of view and
// out at the other, and up to 0.3 m from the board and back.
Scene line_of_sight_scene();
Scene side_to_side_scene();
Scene up_to_the_board_scene();
// People on their own paths through a room (not walking in step): five,
// eight, and three who cross at one point at the same time.
Scene five_walkers_scene();
Scene eight_walkers_scene();
Scene three_crossing_at_a_point_scene();

} // namespace segtrack_scene

#endif
