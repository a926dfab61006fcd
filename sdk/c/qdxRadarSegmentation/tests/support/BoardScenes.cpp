// One-person scenes of the simulated board: the person's truth follows the
// board's walker (back and forth along an open path, round a closed one, at
// constant speed from the scene's start) and sitter (still, breathing).
#include "BoardScenes.h"

#include <cmath>
#include <cstdio>

#include "BoardFrames.h"

namespace segtrack_scene
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeriod = 0.1;

struct BoardPoint
{
    double x, y; // the board's axes: x to the right, y straight ahead
};

std::string json_point(BoardPoint p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "[%.4f, %.4f]", p.x, p.y);
    return buffer;
}

std::string json_path(const std::vector<BoardPoint>& path)
{
    std::string s = "[";
    for (size_t i = 0; i < path.size(); ++i)
        s += (i == 0 ? "" : ", ") + json_point(path[i]);
    return s + "]";
}

std::string walker_json(const std::vector<BoardPoint>& path, double speed, bool loop)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.3f", speed);
    return BoardFrames::default_room_with(std::string("{\"type\": \"walker\", \"path\": ") + json_path(path) +
                                          ", \"speed\": " + buffer + (loop ? ", \"loop\": true}" : "}"));
}

BoardPoint walker_at(std::vector<BoardPoint> path, double speed, bool loop, double t)
{
    if (loop)
        path.push_back(path.front());
    std::vector<double> at{0.0};
    for (size_t i = 1; i < path.size(); ++i)
        at.push_back(at.back() + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
    const double total = at.back();
    double s = std::fmod(speed * t, loop ? total : 2.0 * total);
    if (!loop && s > total)
        s = 2.0 * total - s;
    size_t i = 1;
    while (i + 1 < at.size() && at[i] < s)
        ++i;
    const double f = (s - at[i - 1]) / (at[i] - at[i - 1]);
    return {path[i - 1].x + f * (path[i].x - path[i - 1].x), path[i - 1].y + f * (path[i].y - path[i - 1].y)};
}

void add_truth(Person& p, double t_s, BoardPoint at)
{
    p.path.push_back({t_s, std::hypot(at.x, at.y), std::atan2(at.x, at.y) * 180.0 / kPi});
}

// A walker from frame `from` for `frames` frames, appended to the truth.
void walk_stage(Person& p, uint32_t from, uint32_t frames, const std::vector<BoardPoint>& path, double speed,
                bool loop)
{
    for (uint32_t f = 0; f < frames; ++f)
        add_truth(p, (from + f) * kPeriod, walker_at(path, speed, loop, f * kPeriod));
}

BoardScene walker_scene_of(const std::string& name, const std::vector<BoardPoint>& path, double speed,
                           bool loop, double duration_s)
{
    BoardScene s;
    s.truth.name = name;
    s.truth.duration_s = duration_s;
    Person p;
    walk_stage(p, 0, static_cast<uint32_t>(std::lround(duration_s / kPeriod)) + 1, path, speed, loop);
    s.truth.people.push_back(p);
    s.first_json = walker_json(path, speed, loop);
    return s;
}

double length(const std::vector<BoardPoint>& path)
{
    double l = 0.0;
    for (size_t i = 1; i < path.size(); ++i)
        l += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return l;
}

// Across the view 1 m in front of the board on a path at path_angle_deg to
// the line of sight, kept within 50 degrees and 0.6-4.5 m.
BoardScene across_at_1m(double path_angle_deg)
{
    const double a = path_angle_deg * kPi / 180.0;
    const auto inside = [&](double t)
    {
        const double ahead = 1.0 + t * std::cos(a), right = t * std::sin(a);
        const double r = std::hypot(ahead, right);
        return ahead > 0.0 && r >= 0.6 && r <= 4.5 &&
               std::fabs(std::atan2(right, ahead)) <= 50.0 * kPi / 180.0;
    };
    double low = 0.0, high = 0.0;
    while (inside(low - 0.05))
        low -= 0.05;
    while (inside(high + 0.05))
        high += 0.05;
    const std::vector<BoardPoint> path = {{low * std::sin(a), 1.0 + low * std::cos(a)},
                                          {high * std::sin(a), 1.0 + high * std::cos(a)}};
    const std::string name =
        "board: across at 1 m, path at " + std::to_string(static_cast<int>(path_angle_deg)) + " deg";
    return walker_scene_of(name, path, 1.0, false, 4.0 * length(path) + 0.5);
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
    const uint32_t walking_in = static_cast<uint32_t>(std::floor(length(in) / 0.8 / kPeriod));
    const uint32_t sitting = 300;
    const uint32_t walking_off = static_cast<uint32_t>(std::floor(length(off) / 0.8 / kPeriod)) + 5;
    walk_stage(p, 0, walking_in, in, 0.8, false);
    s.first_json = walker_json(in, 0.8, false);
    for (uint32_t f = 0; f < sitting; ++f)
        add_truth(p, (walking_in + f) * kPeriod, in.back());
    s.stages.emplace_back(walking_in, BoardFrames::default_room_with(
                                          "{\"type\": \"sitter\", \"position\": " + json_point(in.back()) +
                                          ", \"breathing_rate_hz\": 0.3, \"breathing_amplitude_m\": 0.005}"));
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
