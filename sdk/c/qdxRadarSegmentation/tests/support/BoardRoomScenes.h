// Scenes of the simulated board (its own echo model and noise) with a
// sitter and someone walking near him, and walkers straight towards or away
// from the board, with the ground truth the board's targets follow.
#ifndef SEGTRACK_BOARD_ROOM_SCENES_H
#define SEGTRACK_BOARD_ROOM_SCENES_H

#include "BoardScenes.h"

namespace segtrack_scene
{

// How someone walks outside the field of view (beyond 60 degrees) at about
// 2 m: along the side wall from 60 to 84 degrees at 0.8 m/s, or pacing at
// 0.5 m/s between 62 and 85 or between 62 and 70 degrees.
enum class OutsideWalk
{
    along_the_wall,
    pacing_wide,
    pacing_narrow,
};

// Person 0 walks in and sits breathing at 2 m and sitter_angle_deg
// (positive: right) for sit_s; from the moment he sits, person 1 walks
// outside the view on the other side.
BoardScene sitter_with_walker_outside(double sitter_angle_deg, OutsideWalk walk, double sit_s);
// Person 0 sits as above; from the moment he sits, person 1 walks at
// 0.8 m/s from 3.2 m near the line of sight past him (gap_m beyond him in
// range, or nearer when negative) out round the edge of the view to
// 75 degrees, and back the same way.
BoardScene passer_beside_sitter(double sitter_angle_deg, double gap_m, double sit_s);
// One person walking at speed straight towards the board from 4.6 to 0.8 m
// at 10 degrees, or (approach false) away from it.
BoardScene radial_walker(bool approach, double speed);

} // namespace segtrack_scene

#endif
