// The direction of one echo from the phase between the two receive antennas.
#ifndef QDX_SEGTRACK_PHASE_ANGLE_H
#define QDX_SEGTRACK_PHASE_ANGLE_H

#include <cstdint>

#include "qdx/types.h"

namespace segtrack
{

// Angle (degrees, positive to the right) of the echo in range row r around
// Doppler bin d of a two-antenna Rx spectrum (rows x chirps x antennas):
// the phase of antenna 1 against antenna 0, summed over the bin and one on
// each side (the window spreads one speed over about three bins), read for
// antennas spacing wavelengths apart and limited to [min_deg, max_deg].
// Capon reads its covariance over several range rows, so a neighbour one or
// two rows away at the same speed pulled the angle towards his own; one row
// and one speed hold one person. Returns fallback where the spectrum has no
// such cell or no power there.
float phase_angle_deg(const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d, float spacing, float min_deg,
                      float max_deg, float fallback);

} // namespace segtrack

#endif
