// One-person scenes of the simulated board: the person's truth follows the
// board's walker (back and forth along an open path, round a closed one, at
// constant speed from the scene's start) and sitter (still, breathing).
#include "BoardScenes.h"

#include <cmath>
#include <cstdio>

#include "BoardFrames.h"
#include "BoardPath.h"

namespace segtrack_scene
{

namespace
{
// Builds the list of one-person board scenes, each with its truth and the JSON that makes the
// board act it out. All but one are a single walker through walker_scene_of(), which hands the
// same path, speed and loop flag to both sides. sits_then_walks_off() joins three stages, and its
// frame counts set both where the truth continues and when the board's scene is swapped. Points
// are x to the right and y ahead.
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeriod = kBoardFramePeriod;

std::string walker_json(const std::vector<BoardPoint>& path, double speed, bool loop)
{
    return BoardFrames::default_room_with(walker_target(path, speed, loop));
}

BoardScene walker_scene_of(const std::string& name, const std::vector<BoardPoint>& path, double speed,
                           bool loop, double duration_s)
{
    BoardScene s;
    s.truth.name = name;
    s.truth.duration_s = duration_s;
    Person p;
    // One point more than there are periods, so that the truth reaches the end: 20 s gives 201
    // points, from 0 to 20.0 s.
    walk_stage(p, 0, static_cast<uint32_t>(std::lround(duration_s / kPeriod)) + 1, path, speed, loop);
    s.truth.people.push_back(p);
    s.first_json = walker_json(path, speed, loop);
    return s;
}

// Across the view 1 m in front of the board on a path at path_angle_deg to
// the line of sight, kept within 50 degrees and 0.6-4.5 m.
BoardScene across_at_1m(double path_angle_deg)
{
    const double a = path_angle_deg * kPi / 180.0;
    const auto inside = [&](double t)
    {
        // t is the signed distance along the path from the point 1 m straight ahead.
        const double ahead = 1.0 + t * std::cos(a), right = t * std::sin(a);
        const double r = std::hypot(ahead, right);
        return ahead > 0.0 && r >= 0.6 && r <= 4.5 &&
               std::fabs(std::atan2(right, ahead)) <= 50.0 * kPi / 180.0;
    };
    double low = 0.0, high = 0.0;
    // Each step is tried before it is taken, so the ends stay inside. At 90 degrees the limit is
    // tan(50 degrees) = 1.19 m, and the search stops at 1.15 m on both sides.
    while (inside(low - 0.05))
        low -= 0.05;
    while (inside(high + 0.05))
        high += 0.05;
    const std::vector<BoardPoint> path = {{low * std::sin(a), 1.0 + low * std::cos(a)},
                                          {high * std::sin(a), 1.0 + high * std::cos(a)}};
    const std::string name =
        "board: across at 1 m, path at " + std::to_string(static_cast<int>(path_angle_deg)) + " deg";
    // Four lengths are two trips out and back at 1 m/s: the 2.3 m path at 90 degrees lasts 9.7 s.
    return walker_scene_of(name, path, 1.0, false, 4.0 * path_length(path) + 0.5);
}

// Walks to a seat, sits 30 s breathing, then walks off out of range.
BoardScene sits_then_walks_off()
{
    BoardScene s;
    s.truth.name = "board: sits 30 s, then walks off";
    Person p;
    p.breathing_mm = 5.0;
    p.breathing_hz = 0.3;
    const std::vector<BoardPoint> in = {{-1.0, 4.0}, {0.4, 2.0}};
    const std::vector<BoardPoint> off = {{0.4, 2.0}, {1.2, 3.5}, {1.2, 6.0}};
    const uint32_t walking_in = static_cast<uint32_t>(std::floor(path_length(in) / 0.8 / kPeriod));
    const uint32_t sitting = 300;
    // 4.2 m at 0.8 m/s is 52 whole frames; the 5 more run past the end of the path, where the
    // walker has turned and come back by up to 0.28 m.
    const uint32_t walking_off = static_cast<uint32_t>(std::floor(path_length(off) / 0.8 / kPeriod)) + 5;
    walk_stage(p, 0, walking_in, in, 0.8, false);
    s.first_json = walker_json(in, 0.8, false);
    for (uint32_t f = 0; f < sitting; ++f)
        add_truth(p, (walking_in + f) * kPeriod, in.back());
    s.stages.emplace_back(walking_in, BoardFrames::default_room_with(sitter_target(in.back())));
    walk_stage(p, walking_in + sitting, walking_off, off, 0.8, false);
    s.stages.emplace_back(walking_in + sitting, walker_json(off, 0.8, false));
    s.truth.people.push_back(p);
    s.truth.duration_s = (walking_in + sitting + walking_off) * kPeriod;
    return s;
}

} // namespace

std::vector<BoardScene> board_one_person_scenes()
{
    std::vector<BoardScene> scenes;
    scenes.push_back(across_at_1m(60.0));
    scenes.push_back(across_at_1m(90.0));
    scenes.push_back(walker_scene_of("board: across at 1.5 m, x -2.5 to 2.5 m", {{-2.5, 1.5}, {2.5, 1.5}},
                                     1.0, false, 20.0));
    // The loop flag adds the fourth side, so a round is 11 m and 22 s hold two.
    scenes.push_back(walker_scene_of("board: round a 3 x 2.5 m room",
                                     {{-1.5, 1.5}, {-1.5, 4.0}, {1.5, 4.0}, {1.5, 1.5}}, 1.0, true, 22.0));
    scenes.push_back(sits_then_walks_off());
    const double a = 10.0 * kPi / 180.0;
    scenes.push_back(walker_scene_of("board: radial at 2 m/s with turns",
                                     {{std::sin(a), std::cos(a)}, {4.5 * std::sin(a), 4.5 * std::cos(a)}},
                                     2.0, false, 8.0));
    scenes.push_back(walker_scene_of("board: 0.6 m U-turn, 2 m/s",
                                     {{-0.3, 1.0}, {-0.3, 4.0}, {0.3, 4.0}, {0.3, 1.0}}, 2.0, true, 7.0));
    scenes.push_back(walker_scene_of("board: across at 2.5 m", {{-2.5, 2.5}, {2.5, 2.5}}, 1.0, false, 20.0));
    return scenes;
}

} // namespace segtrack_scene
