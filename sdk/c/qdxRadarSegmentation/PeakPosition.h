// Where an echo lies between the range rows of the Rx spectrum.
#ifndef QDX_SEGTRACK_PEAK_POSITION_H
#define QDX_SEGTRACK_PEAK_POSITION_H

#include <cstdint>

#include "qdx/types.h"

namespace segtrack
{

// Range (metres) of the echo in Doppler column d around range row r of
// slice 0 (row r at (r + 1) x resolution): a Gaussian through the stronger
// of rows r and r + 1 and its two neighbours. The cell alone lies up to one
// row short. Returns fallback where there is no such peak.
float peak_range_m(const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d, float resolution_m, float fallback);

} // namespace segtrack

#endif
