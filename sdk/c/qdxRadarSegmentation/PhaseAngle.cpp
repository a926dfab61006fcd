// The direction of one echo from the phase between the two receive antennas.
#include "PhaseAngle.h"

#include <algorithm>
#include <cmath>

#include "Access.h"

namespace segtrack
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

} // namespace

float phase_angle_deg(const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d, float spacing, float min_deg,
                      float max_deg, float fallback)
{
    if (spectrum == nullptr || spectrum->slices < 2 || r >= spectrum->rows || d >= spectrum->cols ||
        !(spacing > 0.0f))
        return fallback;
    // Antenna a receives exp(-j 2 pi spacing a sin(theta)) relative to
    // antenna 0, so s1 conj(s0) turns by -2 pi spacing sin(theta).
    double re = 0.0, im = 0.0;
    const uint32_t low = d > 0 ? d - 1 : 0;
    const uint32_t high = d + 1 < spectrum->cols ? d + 1 : d;
    for (uint32_t c = low; c <= high; ++c)
    {
        const qdx_Complex_t a = at(spectrum, r, c, 0);
        const qdx_Complex_t b = at(spectrum, r, c, 1);
        re += double(b.re) * a.re + double(b.im) * a.im;
        im += double(b.im) * a.re - double(b.re) * a.im;
    }
    if (!(re != 0.0 || im != 0.0) || !std::isfinite(re) || !std::isfinite(im))
        return fallback;
    const double sine = std::clamp(-std::atan2(im, re) / (2.0 * kPi * spacing), -1.0, 1.0);
    const auto angle = static_cast<float>(std::asin(sine) * 180.0 / kPi);
    return std::clamp(angle, min_deg, max_deg);
}

} // namespace segtrack
