// Board scenes of a sitter with someone walking near him, and of radial
// walkers.
#include "BoardRoomScenes.h"

#include <cmath>
#include <cstdio>

#include "BoardFrames.h"
#include "BoardPath.h"

namespace segtrack_scene
{

namespace
{

// Composes scenes in which the board's JSON and the truth are made from the same points and
// speeds. The scenes with a sitter share sitter_and_walker(): the first JSON holds only the person
// walking in, and a stage at frame walking_in swaps in the seated person and the second walker.
// The truth switches at that same frame, which keeps both in step. radial_walker() needs no stage.
// The public functions choose the paths and add the name.
constexpr double kSeatRange = 2.0; // m
constexpr double kWalkInSpeed = 0.8;

std::string degrees(double angle_deg)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%+.0f", angle_deg);
    return text;
}

// Person 0 walks in radially from 3.2 m to his seat and sits breathing
// there; person 1 walks the path from that moment on. The scene's name is
// left to the caller.
BoardScene sitter_and_walker(double sitter_angle_deg, const std::vector<BoardPoint>& path, double speed,
                             double sit_s)
{
    BoardScene s;
    const std::vector<BoardPoint> in = {board_point(3.2, sitter_angle_deg),
                                        board_point(kSeatRange, sitter_angle_deg)};
    // The way in is 1.2 m, 1.5 s at 0.8 m/s, so about 15 frames. Rounding down ends the stage
    // before the walker, who would go back and forth, turns round.
    const uint32_t walking_in =
        static_cast<uint32_t>(std::floor(path_length(in) / kWalkInSpeed / kBoardFramePeriod));
    const uint32_t sitting = static_cast<uint32_t>(std::lround(sit_s / kBoardFramePeriod));
    Person sitter;
    sitter.breathing_mm = 5.0;
    sitter.breathing_hz = 0.3;
    walk_stage(sitter, 0, walking_in, in, kWalkInSpeed, false);
    for (uint32_t f = 0; f < sitting; ++f)
        add_truth(sitter, (walking_in + f) * kBoardFramePeriod, in.back());
    Person walker;
    // His scene is loaded at walking_in, so his truth begins there and not at frame 0, unlike the
    // sitter's.
    walk_stage(walker, walking_in, sitting, path, speed, false);
    s.truth.people = {sitter, walker};
    s.truth.duration_s = (walking_in + sitting) * kBoardFramePeriod;
    s.first_json = BoardFrames::default_room_with(walker_target(in, kWalkInSpeed, false));
    s.stages.emplace_back(walking_in, BoardFrames::default_room_with(sitter_target(in.back()) + ",\n      " +
                                                                     walker_target(path, speed, false)));
    return s;
}

} // namespace

BoardScene sitter_with_walker_outside(double sitter_angle_deg, OutsideWalk walk, double sit_s)
{
    const double other = sitter_angle_deg < 0.0 ? 1.0 : -1.0; // the walker's side
    std::vector<BoardPoint> path;
    double speed = 0.5;
    std::string how;
    switch (walk)
    {
    case OutsideWalk::along_the_wall:
        // A wall 1.9 m to the side: 84 degrees at 0.2 m ahead, 60 at 1.1 m.
        path = {{other * 1.9, 0.2}, {other * 1.9, 1.1}};
        speed = 0.8;
        how = "along the wall at " + degrees(other * 60) + ".." + degrees(other * 84) + " deg";
        break;
    case OutsideWalk::pacing_wide:
        // The walk is the straight chord between the two points, so midway the range dips to 2
        // cos(11.5 degrees) = 1.96 m.
        path = {board_point(kSeatRange, other * 62), board_point(kSeatRange, other * 85)};
        how = "pacing at " + degrees(other * 62) + ".." + degrees(other * 85) + " deg";
        break;
    case OutsideWalk::pacing_narrow:
        // A leg is only 0.28 m, so at 0.5 m/s he turns about every 0.56 s.
        path = {board_point(kSeatRange, other * 62), board_point(kSeatRange, other * 70)};
        how = "pacing at " + degrees(other * 62) + ".." + degrees(other * 70) + " deg";
        break;
    }
    BoardScene s = sitter_and_walker(sitter_angle_deg, path, speed, sit_s);
    s.truth.name = "sitter at " + degrees(sitter_angle_deg) + " deg, walker " + how;
    return s;
}

BoardScene passer_beside_sitter(double sitter_angle_deg, double gap_m, double sit_s)
{
    // The passer leaves on the sitter's own side. A sitter at 0 degrees counts as right here,
    // while sitter_with_walker_outside() puts the walker of such a sitter on the left.
    const double side = sitter_angle_deg < 0.0 ? -1.0 : 1.0;
    const double range = kSeatRange + gap_m;
    const std::vector<BoardPoint> path = {board_point(3.2, side * 12.0), board_point(range, sitter_angle_deg),
                                          board_point(range, side * 75.0)};
    BoardScene s = sitter_and_walker(sitter_angle_deg, path, 0.8, sit_s);
    char gap[32];
    std::snprintf(gap, sizeof(gap), "%.1f m %s", std::fabs(gap_m), gap_m < 0.0 ? "nearer" : "beyond");
    s.truth.name = "sitter at " + degrees(sitter_angle_deg) + " deg, passer " + gap + " round the edge";
    return s;
}

BoardScene radial_walker(bool approach, double speed)
{
    std::vector<BoardPoint> path = {board_point(4.6, 10.0), board_point(0.8, 10.0)};
    if (!approach)
        std::swap(path[0], path[1]);
    BoardScene s;
    char name[64];
    std::snprintf(name, sizeof(name), "%s at %.1f m/s", approach ? "approaching" : "receding", speed);
    s.truth.name = name;
    // At 1.5 m/s the 3.8 m take 2.53 s, which gives 25 frames and a duration of 2.5 s. The extra
    // truth point below covers the end of that time, and he stops short of the turn.
    const uint32_t frames = static_cast<uint32_t>(std::floor(path_length(path) / speed / kBoardFramePeriod));
    Person p;
    walk_stage(p, 0, frames + 1, path, speed, false);
    s.truth.people = {p};
    s.truth.duration_s = frames * kBoardFramePeriod;
    s.first_json = BoardFrames::default_room_with(walker_target(path, speed, false));
    return s;
}

} // namespace segtrack_scene
