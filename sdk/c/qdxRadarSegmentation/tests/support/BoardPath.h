// The simulated board's targets as scene JSON, and the ground truth of its
// walkers and sitters frame by frame.
#ifndef SEGTRACK_BOARD_PATH_H
#define SEGTRACK_BOARD_PATH_H

#include <cstdint>
#include <string>
#include <vector>

#include "SceneSynth.h"

namespace segtrack_scene
{

constexpr double kBoardFramePeriod = 0.1; // s

struct BoardPoint
{
    double x, y; // the board's axes: x to the right, y straight ahead
};

// The point at range_m and angle_deg (positive to the right).
BoardPoint board_point(double range_m, double angle_deg);
std::string json_point(BoardPoint p);
// A walker target (a JSON object): back and forth along the path, or round
// it with loop, at speed m/s.
std::string walker_target(const std::vector<BoardPoint>& path, double speed, bool loop);
// A sitter breathing 5 mm at 0.3 Hz.
std::string sitter_target(BoardPoint at);
double path_length(const std::vector<BoardPoint>& path);
// Where the board's walker is t s after his scene was loaded.
BoardPoint walker_at(std::vector<BoardPoint> path, double speed, bool loop, double t);
// The person's truth at t_s.
void add_truth(Person& p, double t_s, BoardPoint at);
// A walker from frame `from` for `frames` frames, appended to the truth.
void walk_stage(Person& p, uint32_t from, uint32_t frames, const std::vector<BoardPoint>& path, double speed,
                bool loop);

} // namespace segtrack_scene

#endif
