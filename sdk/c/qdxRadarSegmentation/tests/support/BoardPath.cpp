// Targets and ground truth of the simulated board.
#include "BoardPath.h"

#include <cmath>
#include <cstdio>

namespace segtrack_scene
{

namespace
{
// Turns one list of points into both the JSON that moves a simulated target and the matching
// ground truth. walk_stage() asks walker_at() for the place at each frame and passes it to
// add_truth(), which stores range and angle. The two sides agree only while both are given the
// same path, speed and loop flag.
constexpr double kPi = 3.14159265358979323846;

std::string json_path(const std::vector<BoardPoint>& path)
{
    std::string s = "[";
    for (size_t i = 0; i < path.size(); ++i)
        s += (i == 0 ? "" : ", ") + json_point(path[i]);
    return s + "]";
}
} // namespace

BoardPoint board_point(double range_m, double angle_deg)
{
    const double a = angle_deg * kPi / 180.0;
    return {range_m * std::sin(a), range_m * std::cos(a)};
}

std::string json_point(BoardPoint p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "[%.4f, %.4f]", p.x, p.y);
    return buffer;
}

std::string walker_target(const std::vector<BoardPoint>& path, double speed, bool loop)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.3f", speed);
    return std::string("{\"type\": \"walker\", \"path\": ") + json_path(path) + ", \"speed\": " + buffer +
           (loop ? ", \"loop\": true}" : "}");
}

std::string sitter_target(BoardPoint at)
{
    return "{\"type\": \"sitter\", \"position\": " + json_point(at) +
           ", \"breathing_rate_hz\": 0.3, \"breathing_amplitude_m\": 0.005}";
}

double path_length(const std::vector<BoardPoint>& path)
{
    double l = 0.0;
    for (size_t i = 1; i < path.size(); ++i)
        l += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return l;
}

BoardPoint walker_at(std::vector<BoardPoint> path, double speed, bool loop, double t)
{
    if (loop)
        path.push_back(path.front());
    std::vector<double> at{0.0};
    for (size_t i = 1; i < path.size(); ++i)
        at.push_back(at.back() + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
    const double total = at.back();
    // An open path repeats after going out and back, and the second half is folded: on 5 m at 1
    // m/s, t = 7 s gives s = 7, then 10 - 7 = 3 m from the start. The path needs a length above
    // zero.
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
    // x comes first in atan2, so straight ahead is 0 degrees and the right is positive: (1, 1)
    // gives 45.
    p.path.push_back({t_s, std::hypot(at.x, at.y), std::atan2(at.x, at.y) * 180.0 / kPi});
}

void walk_stage(Person& p, uint32_t from, uint32_t frames, const std::vector<BoardPoint>& path, double speed,
                bool loop)
{
    // The walker's own clock starts with the stage: with from = 20, f = 3 is stamped 2.3 s but
    // placed where he is after 0.3 s.
    for (uint32_t f = 0; f < frames; ++f)
        add_truth(p, (from + f) * kBoardFramePeriod, walker_at(path, speed, loop, f * kBoardFramePeriod));
}

} // namespace segtrack_scene
