// Synthetic FMCW frames of known scenes.
#include "SceneSynth.h"

#include <algorithm>
#include <cmath>

namespace segtrack_scene
{

namespace
{
// Computes radar frames from scene descriptions and supplies many of the scenes. render() fills
// the cube with offset and noise, add_point() adds a tone per reflector and person, and a last
// pass clips and rounds to converter levels; the order matters because the tones are summed.
// person_at() serves both the rendering and truth(), so the two agree. The random generator runs
// on between frames, so identical noise needs the same seed and the same sequence of frames.
constexpr double kPi = 3.14159265358979323846;
// The simulated board's echo model and converter.
constexpr double kAmplitudeAt1m = 0.05;
// Shorter ranges count as this one in the amplitude, which bounds it near the board: 0.05 / 0.09 =
// 0.56 for an rcs of 1.
constexpr double kNearest = 0.3;
constexpr double kLevels = 4095.0;
} // namespace

// Interpolates range and angle linearly between the two waypoints around t. The path needs at
// least one waypoint and times in ascending order. Before the first and after the last the person
// stands there with speed 0. Between (0 s, 1.2 m) and (3.5 s, 4.0 m), t = 1.75 s gives 2.6 m and
// 0.8 m/s.
TruthPoint person_at(const Person& person, double t)
{
    const std::vector<Waypoint>& p = person.path;
    if (t <= p.front().t_s)
        return {p.front().range_m, p.front().angle_deg, 0.0, false};
    if (t >= p.back().t_s)
        return {p.back().range_m, p.back().angle_deg, 0.0, false};
    size_t i = 1;
    while (p[i].t_s < t)
        ++i;
    const Waypoint& a = p[i - 1];
    const Waypoint& b = p[i];
    const double span = b.t_s - a.t_s;
    const double u = span > 0 ? (t - a.t_s) / span : 1.0;
    const double speed = span > 0 ? (b.range_m - a.range_m) / span : 0.0;
    // The last field looks at the radial speed alone: someone whose range holds while his angle
    // changes counts as still, and render() lets him breathe.
    return {a.range_m + u * (b.range_m - a.range_m), a.angle_deg + u * (b.angle_deg - a.angle_deg), speed,
            std::fabs(speed) > 1e-9};
}

FrameSynth::FrameSynth(const RadarParams& radar, const Scene& scene)
    : radar_(radar), scene_(scene), rng_(scene.seed)
{
}

uint32_t FrameSynth::num_frames() const
{
    return static_cast<uint32_t>(std::lround(scene_.duration_s / radar_.frame_period_s));
}

std::vector<TruthPoint> FrameSynth::truth(uint32_t frame) const
{
    std::vector<TruthPoint> out;
    const double t = frame * radar_.frame_period_s;
    for (const Person& p : scene_.people)
        out.push_back(person_at(p, t));
    return out;
}

void FrameSynth::add_point(qdx_Cube_R_s* cube, double t0, double range, double speed, double angle_deg,
                           double rcs, double breathing_mm, double breathing_hz)
{
    const double amplitude = kAmplitudeAt1m * std::sqrt(rcs) / std::pow(std::max(range, kNearest), 2.0);
    const double n_samples = radar_.samples;
    // The tone makes k cycles over the chirp's samples, so with a resolution of 0.15 m a target at
    // 3 m peaks in range bin 20.
    const double k = range / radar_.range_resolution_m;
    const double sin_theta = std::sin(angle_deg * kPi / 180.0);
    // The loops run over the radar's sizes, while render() fills and rounds by the cube's, so the
    // cube has to have the radar's dimensions.
    for (uint32_t m = 0; m < radar_.chirps; ++m)
    {
        // Breathing follows absolute time and so runs on smoothly between frames, while the walk
        // counts from the frame's start, where range was taken.
        const double t = t0 + m * radar_.chirp_time_s;
        double r_m = range + speed * (m * radar_.chirp_time_s);
        r_m += breathing_mm * 1e-3 * std::sin(2.0 * kPi * breathing_hz * t);
        // The echo travels both ways, so half a wavelength of range turns the phase once.
        const double chirp_phase = 4.0 * kPi * r_m / radar_.wavelength_m;
        for (uint32_t a = 0; a < radar_.antennas; ++a)
        {
            // Each further antenna lags by pi sin(theta), as with half a wavelength of spacing: at
            // 30 degrees that is a quarter turn.
            const double phase0 = chirp_phase - kPi * a * sin_theta;
            float* row = cube->data + a * cube->slice_stride + m * cube->stride;
            // The frequency stays that of the range at the frame's start; within the frame only
            // the phase follows the motion.
            const double step = 2.0 * kPi * k / n_samples;
            for (uint32_t n = 0; n < radar_.samples; ++n)
            {
                row[n] += static_cast<float>(amplitude * std::cos(step * n + phase0));
            }
        }
    }
}

void FrameSynth::render(uint32_t frame, qdx_Cube_R_s* cube)
{
    std::normal_distribution<float> noise(0.0f, static_cast<float>(scene_.noise_sd));
    for (uint32_t a = 0; a < cube->slices; ++a)
    {
        for (uint32_t m = 0; m < cube->rows; ++m)
        {
            float* row = cube->data + a * cube->slice_stride + m * cube->stride;
            for (uint32_t n = 0; n < cube->cols; ++n)
                row[n] = 0.5f + noise(rng_);
        }
    }
    const double t0 = frame * radar_.frame_period_s;
    for (const Reflector& r : scene_.static_reflectors)
    {
        add_point(cube, t0, r.range_m, 0.0, r.angle_deg, r.rcs, 0.0, 0.0);
    }
    for (const Person& p : scene_.people)
    {
        const TruthPoint at = person_at(p, t0);
        add_point(cube, t0, at.range_m, at.speed_mps, at.angle_deg, p.rcs, at.moving ? 0.0 : p.breathing_mm,
                  p.breathing_hz);
    }
    for (uint32_t a = 0; a < cube->slices; ++a)
    {
        for (uint32_t m = 0; m < cube->rows; ++m)
        {
            float* row = cube->data + a * cube->slice_stride + m * cube->stride;
            // Rounding waits until the echoes are summed: 0.50005 is 2047.7 levels, goes to 2048
            // and comes out as 0.50012.
            for (uint32_t n = 0; n < cube->cols; ++n)
                row[n] =
                    static_cast<float>(std::nearbyint(std::clamp(row[n], 0.0f, 1.0f) * kLevels) / kLevels);
        }
    }
}

Scene walker_scene(bool short_version)
{
    Scene s;
    s.name = "one person walking";
    Person p;
    if (short_version)
    {
        p.path = {{0.0, 1.2, 15.0}, {3.5, 4.0, 15.0}, {7.0, 1.2, 15.0}};
        s.duration_s = 7.0;
    }
    else
    {
        p.path = {{0.0, 1.0, 15.0}, {4.5, 4.6, 15.0}, {9.0, 1.0, 15.0}};
        s.duration_s = 9.0;
    }
    s.people = {p};
    s.static_reflectors = {{5.5, -30.0, 1.0}};
    s.seed = 11;
    return s;
}

namespace
{
// Two people walking past each other in range along angles -a and +a.
Scene crossing(const char* name, double near, double far, double angle_deg, double t, uint32_t seed)
{
    Scene s;
    s.name = name;
    Person a;
    // The ranges run in opposite directions over the same span and are equal at t / 2: for 1.2 and
    // 4.2 m both are at 2.7 m.
    a.path = {{0.0, near, -angle_deg}, {t, far, -angle_deg}};
    Person b;
    b.path = {{0.0, far, angle_deg}, {t, near, angle_deg}};
    s.people = {a, b};
    s.duration_s = t;
    s.seed = seed;
    return s;
}
} // namespace

Scene crossing_scene(bool short_version)
{
    return crossing("two crossing", 1.2, 4.2, 20.0, short_version ? 4.0 : 6.0, 12);
}

Scene room_of_three_scene(bool short_version)
{
    Scene s;
    s.name = "three in a room";
    Person a;
    a.path = {{0.0, 1.5, -30.0}, {3.0, 4.0, -30.0}, {6.0, 1.5, -30.0}, {9.0, 4.0, -30.0}};
    Person b;
    b.path = {{0.0, 4.2, 0.0}, {4.0, 1.8, 0.0}, {8.0, 4.2, 0.0}};
    Person c;
    c.path = {{0.0, 2.0, 32.0}, {2.5, 3.5, 32.0}, {5.0, 2.0, 32.0}, {7.5, 3.5, 32.0}};
    s.people = {a, b, c};
    s.duration_s = short_version ? 4.0 : 9.0;
    s.static_reflectors = {{4.8, 10.0, 1.5}, {3.0, -45.0, 0.5}};
    s.seed = 13;
    return s;
}

Scene sitting_scene(bool short_version)
{
    Scene s;
    s.name = "one sitting and breathing";
    Person p;
    // No waypoint is needed for the sitting: after 2.5 s person_at() holds the last one as still,
    // and the breathing sets in.
    p.path = {{0.0, 4.0, 10.0}, {2.5, 2.0, 10.0}};
    p.breathing_mm = 5.0;
    p.breathing_hz = 0.3;
    s.people = {p};
    s.duration_s = short_version ? 10.0 : 20.0;
    s.seed = 14;
    return s;
}

Scene empty_room_scene(bool short_version)
{
    Scene s;
    s.name = "empty room";
    // The reflectors of the simulated board's default scene.
    s.static_reflectors = {{7.57, 7.6, 3.0}, {4.72, -32.0, 1.0}};
    s.duration_s = short_version ? 3.0 : 10.0;
    s.seed = 15;
    return s;
}

Scene room_of_five_scene()
{
    Scene s = crowd_scene(5, 9.0);
    s.name = "five in a room";
    s.static_reflectors = {{4.8, 10.0, 1.5}, {3.0, -45.0, 0.5}};
    s.seed = 16;
    return s;
}

// They pass at 2.7 m, 10 degrees apart: 0.47 m.
Scene close_crossing_scene(bool short_version)
{
    return crossing("two crossing within 0.5 m", 1.3, 4.1, 5.0, short_version ? 4.0 : 6.0, 17);
}

// All walk the same way at the same speed, so their spacing in range holds.
Scene crowd_scene(uint32_t people, double duration_s, double spacing_m)
{
    Scene s;
    s.name = "crowd";
    const double spacing = spacing_m;
    // Aims to keep the farthest person within 4.6 m: five at a spacing of 0.5 m leave 1.6, cut to
    // 1.2 m, while eight leave 0.1, raised to 0.3 m, so the last reaches 4.8 m. The test for 0
    // keeps the unsigned people - 1 from wrapping.
    const double travel = std::max(0.3, std::min(1.2, 4.6 - 1.0 - spacing * (people > 0 ? people - 1 : 0)));
    for (uint32_t i = 0; i < people; ++i)
    {
        Person p;
        const double angle = -45.0 + 90.0 * (people > 1 ? i / double(people - 1) : 0.5);
        const double near = 1.0 + spacing * i;
        p.path = {{0.0, near, angle}};
        // Out and back again, at 0.5 m/s or slower.
        const double leg = std::max(travel / 0.5, 1e-3);
        // Goes on until the last waypoint lies beyond the duration, or people would stop early:
        // with a leg of 2.4 s and 9 s, t is 2.4 and 7.2, and the path ends at 9.6 s.
        for (double t = leg; t <= duration_s + leg; t += 2 * leg)
        {
            p.path.push_back({t, near + travel, angle});
            p.path.push_back({t + leg, near, angle});
        }
        s.people.push_back(p);
    }
    s.duration_s = duration_s;
    s.seed = 20 + people;
    return s;
}

// Ten people a metre apart from 1 m to 10 m, at three speeds (one per
// Doppler band of the range-angle maps), already walking at the first frame.
Scene many_clusters_scene()
{
    Scene s;
    s.name = "many clusters";
    const double speeds[3] = {0.5, 1.25, 1.75};
    for (uint32_t i = 0; i < 10; ++i)
    {
        Person p;
        const double start = 1.0 + 1.0 * i;
        const double angle = i % 2 == 0 ? -20.0 : 20.0;
        // Starting before 0 puts the first frame between two waypoints; a path from 0 would count
        // as still there.
        p.path = {{-0.05, start, angle}, {1.0, start + 1.05 * speeds[i % 3], angle}};
        s.people.push_back(p);
    }
    s.duration_s = 0.3;
    s.seed = 40;
    return s;
}

// A straight line is not straight in range and angle, which person_at() interpolates, so each leg
// is cut into pieces of at most about 0.2 s. The line needs at least one point and the speed must
// be above 0.
Person walk(const std::vector<Xy>& line, double speed, double t0)
{
    constexpr double kStep = 0.2; // s
    Person p;
    double t = t0;
    auto add = [&](const Xy& at) {
        p.path.push_back({t, std::hypot(at.x, at.y), std::atan2(at.y, at.x) * 180.0 / kPi});
    };
    add(line.front());
    for (size_t i = 1; i < line.size(); ++i)
    {
        const Xy a = line[i - 1], b = line[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // 1.5 m at 0.8 m/s gives 9.375, so 10 pieces of 0.1875 s. At least one piece keeps a leg
        // of no length from dividing by zero.
        const auto steps = static_cast<int>(std::max(1.0, std::ceil(length / (speed * kStep))));
        for (int k = 1; k <= steps; ++k)
        {
            const double u = static_cast<double>(k) / steps;
            t += length / speed / steps;
            add({a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)});
        }
    }
    return p;
}

Scene scene_of(const char* name, std::vector<Person> people, double duration_s, uint32_t seed)
{
    Scene s;
    s.name = name;
    s.people = std::move(people);
    s.duration_s = duration_s;
    s.static_reflectors = {{4.8, 10.0, 1.5}, {3.0, -45.0, 0.5}};
    s.seed = seed;
    return s;
}

Scene line_of_sight_scene()
{
    // From 70 degrees left to 70 degrees right and back, 1 m in front.
    return scene_of("one person across the line of sight at 1 m",
                    {walk({{1.0, -2.7}, {1.0, 2.7}, {1.0, -2.7}}, 0.9, 0.5)}, 13.0, 50);
}

Scene side_to_side_scene()
{
    return scene_of("one person in at one side, out at the other",
                    {walk({{1.2, -3.5}, {3.0, 0.0}, {1.5, 3.5}, {3.5, 2.5}, {2.5, -4.5}}, 1.0, 0.5)}, 16.0,
                    51);
}

Scene up_to_the_board_scene()
{
    return scene_of("one person up to 0.3 m from the board",
                    {walk({{4.0, 0.8}, {0.3, 0.05}, {3.5, -1.0}, {0.3, 0.1}, {3.0, 0.6}}, 0.8, 0.5)}, 22.0,
                    52);
}

// The walks take from 12.4 to 18.2 s, after which each person stands at the end of his line until
// 20 s.
Scene five_walkers_scene()
{
    return scene_of("five walking in a room",
                    {walk({{1.0, -0.8}, {4.0, -2.4}, {1.0, -0.8}, {4.0, -2.4}}, 0.6, 0.0),
                     walk({{4.2, -1.0}, {1.5, -0.3}, {4.2, -1.0}, {1.5, -0.3}}, 0.5, 0.0),
                     walk({{1.2, 0.3}, {3.0, 0.6}, {1.2, 0.3}, {3.0, 0.6}, {1.2, 0.3}}, 0.4, 0.0),
                     walk({{3.5, 0.9}, {2.0, 1.6}, {4.3, 2.5}, {2.0, 1.6}, {3.5, 0.9}}, 0.5, 0.0),
                     walk({{1.4, 1.9}, {2.5, 3.4}, {1.4, 1.9}, {2.5, 3.4}}, 0.45, 0.0)},
                    20.0, 53);
}

Scene eight_walkers_scene()
{
    Scene s = five_walkers_scene();
    s.name = "eight walking in a room";
    s.people.push_back(walk({{4.6, -3.0}, {2.6, -2.4}, {4.6, -3.0}, {2.6, -2.4}}, 0.45, 0.0));
    s.people.push_back(walk({{2.2, 0.0}, {4.6, 0.2}, {2.2, 0.0}, {4.6, 0.2}}, 0.55, 0.0));
    s.people.push_back(walk({{0.9, 0.7}, {1.8, 3.0}, {0.9, 0.7}, {1.8, 3.0}}, 0.5, 0.0));
    s.seed = 54;
    return s;
}

// Different speeds make up for different distances: 2.01 m at 0.61 m/s and 1.80 m at 0.55 m/s both
// take about 3.3 s.
Scene three_crossing_at_a_point_scene()
{
    // All three reach (2.5 m, 0) together, 3.3 s after they start.
    return scene_of("three crossing at one point",
                    {walk({{1.0, -1.0}, {2.5, 0.0}, {4.0, 1.0}}, 0.55, 0.0),
                     walk({{4.3, -0.9}, {2.5, 0.0}, {0.7, 0.9}}, 0.61, 0.0),
                     walk({{2.5, -1.8}, {2.5, 0.0}, {2.5, 1.8}}, 0.55, 0.0)},
                    7.0, 55);
}

} // namespace segtrack_scene
