// Beam grid and steering phases of a uniform linear array: element n sits
// n x spacing wavelengths to the right, so a wave from angle theta
// (positive to the right) reaches it with phase -2 pi spacing n sin(theta).
#ifndef QDX_SRC_MATH_STEERING_H
#define QDX_SRC_MATH_STEERING_H

#include <cmath>
#include <cstdint>

#include "qdx/types.h"

namespace qdx
{

inline double beamAngleDeg(uint32_t beam, uint32_t beams, double minDeg, double maxDeg)
{
    return beams > 1 ? minDeg + beam * (maxDeg - minDeg) / (beams - 1) : minDeg;
}

// out[b * antennas + n] = e^{+j 2 pi spacing n sin(theta_b)}: the weights
// that add the elements of a wave from beam b in phase.
inline void fillSteering(uint32_t beams, uint32_t antennas, double minDeg, double maxDeg, double spacing,
                         qdx_Complex_t* out)
{
    constexpr double kPi = 3.14159265358979323846;
    for (uint32_t b = 0; b < beams; ++b)
    {
        const double s = std::sin(beamAngleDeg(b, beams, minDeg, maxDeg) * kPi / 180.0);
        for (uint32_t n = 0; n < antennas; ++n)
        {
            const double phase = 2.0 * kPi * spacing * n * s;
            out[size_t(b) * antennas + n] = {float(std::cos(phase)), float(std::sin(phase))};
        }
    }
}

} // namespace qdx

#endif
