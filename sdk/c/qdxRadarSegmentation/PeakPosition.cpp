// Where an echo lies between the range rows of the Rx spectrum.
#include "PeakPosition.h"

#include <algorithm>
#include <cmath>

#include "Access.h"
#include "qdx/vector.h"

namespace segtrack
{

namespace
{

float log_power(const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d)
{
    return std::log(qdx_complex_abs(at(spectrum, r, d, 0)));
}

// The vertex of the parabola through three log magnitudes, the middle one
// the largest: the peak of a Gaussian main lobe. 0 if they hold no peak.
float vertex(float below, float middle, float above)
{
    const float curvature = below - 2.0f * middle + above;
    if (!(curvature < 0.0f) || !std::isfinite(below) || !std::isfinite(above) || !std::isfinite(middle))
        return 0.0f;
    return std::clamp(0.5f * (below - above) / curvature, -0.5f, 0.5f);
}

} // namespace

float peak_range_m(const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d, float resolution_m, float fallback)
{
    if (spectrum == nullptr || r >= spectrum->rows || d >= spectrum->cols)
        return fallback;
    if (r + 1 < spectrum->rows && log_power(spectrum, r + 1, d) > log_power(spectrum, r, d))
        r += 1;
    if (r == 0 || r + 1 >= spectrum->rows)
        return fallback;
    const float offset =
        vertex(log_power(spectrum, r - 1, d), log_power(spectrum, r, d), log_power(spectrum, r + 1, d));
    return (static_cast<float>(r) + 1.0f + offset) * resolution_m;
}

} // namespace segtrack
