// The level of the frames given to a pipeline handle. Samples may come in
// any scale and offset (normalised to the converter's full scale, in its
// counts, with its mid level or without): each chirp's mean is removed, a
// sample far outside the spread of its own frame is refused, and
// power-of-two gains keep the work within float range and bring the maps to
// the level at which the detection floor of the OS-CFAR stage holds.
#ifndef QDX_SEGTRACK_FRAME_LEVEL_H
#define QDX_SEGTRACK_FRAME_LEVEL_H

#include <cstdint>

#include "qdx/types.h"

namespace segtrack
{

struct FrameLevel
{
    uint32_t rows = 0;         // rows of a frame: chirps x antennas
    double* spreads = nullptr; // per row: mean absolute deviation from its mean
    double* peaks = nullptr;   // per row: largest absolute deviation
    uint32_t cells = 0;        // cells of one map
    float* floor_cells = nullptr;
    int32_t frame_exp = 0; // the frame's gain, 2^frame_exp
    int32_t map_exp = 0;   // the maps' power gain, 2^map_exp
};

// Buffers for frames of `rows` rows and maps of `cells` cells; false (with
// the error set) when they cannot be made.
bool frame_level_create(FrameLevel& level, uint32_t rows, uint32_t cells);
void frame_level_destroy(FrameLevel& level);

// Writes the frame into copy (same dimensions), every row less its mean and
// times the frame's gain. False when the frame holds a sample that is NaN or
// infinite or lies far beyond the spread of its frame (what no converter
// delivers: a flipped exponent bit); the gains then stay as they were.
bool frame_level_copy(FrameLevel& level, const qdx_Cube_R_s* frame, qdx_Cube_R_s* copy);

// Scales the maps (linear powers) so that their noise floor lies where it
// lies on the simulated board's normalised frames.
void frame_level_maps(FrameLevel& level, qdx_Cube_R_s* maps);

} // namespace segtrack

#endif
