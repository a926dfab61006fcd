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

struct Xy
{
    double x, y; // m; x along the line of sight, y to the right
};

// A person walking the polyline at speed (m/s) from time t0, as waypoints
// every 0.2 s in range and angle (so the radial speed follows the path);
// he stands at its start before t0 and at its end afterwards.
Person walk(const std::vector<Xy>& line, double speed, double t0);
// A scene of these people in a room with two static reflectors.
Scene scene_of(const char* name, std::vector<Person> people, double duration_s, uint32_t seed);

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

// One person on paths that walk across the line of sight or turn sharply,
// with no one else in the room: a straight path through (1 m, 0) at the
// given angle to the line of sight (90: straight across), there and back.
Scene across_at_1m_scene(double path_angle_deg);
// Side to side at 1.5 m in front, from 2.5 m left to 2.5 m right and back.
Scene across_at_1_5m_scene();
// Side to side at 2.5 m in front, 2.5 m to each side.
Scene across_at_2_5m_scene();
// In and out along the edge of the view (50 degrees), 1 to 3 m, at 1.2 m/s.
Scene along_the_edge_scene();
// Round a room 3 m wide and 2.5 m deep in front of the board, twice.
Scene round_the_room_scene();
// Walks in, sits breathing for 30 s, gets up and walks away out of range.
Scene sits_then_walks_off_scene();
// Radially out and in at 2 m/s, turning at 1 m and at 4.5 m.
Scene fast_radial_turns_scene();
// Out along one line and back along another 0.6 m beside it, at 2 m/s.
Scene u_turn_scene();
// The one-person scenes above, in the order listed.
std::vector<Scene> one_person_scenes();

} // namespace segtrack_scene

#endif
