// Logarithm for whole spectra and maps: branch-free, no division, so the
// compiler can vectorise the loops that call it.
#ifndef QDX_SRC_MATH_FAST_MATH_H
#define QDX_SRC_MATH_FAST_MATH_H

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "qdx/fft.h"

namespace qdx
{

// log10 of a normal positive float: x = m 2^e with m in [sqrt(1/2), sqrt(2)),
// log2(m) from a degree-5 polynomial in m - 1 (error below 2e-5, i.e.
// below 1e-4 dB).
inline float fastLog10(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint32_t shifted = bits + (0x3f800000u - 0x3f3504f3u);
    const int e = int(shifted >> 23) - 127;
    const uint32_t mbits = (shifted & 0x007fffffu) + 0x3f3504f3u;
    float m;
    std::memcpy(&m, &mbits, sizeof m);
    const float t = m - 1.0f;
    const float p = 1.4425215936847533f +
                    t * (-0.7204009888973325f +
                         t * (0.4882263954758307f + t * (-0.3924648305098525f + t * 0.24239270828116957f)));
    return (float(e) + t * p) * 0.30102999566398120f;
}

// Output scale of a linear magnitude already raised to the threshold.
inline float scaleMagnitude(float m, uint32_t scaleType)
{
    if (scaleType == QDX_MATH_SCALE_TYPE_LINEAR)
        return m;
    const float safe = m < FLT_MIN ? FLT_MIN : m;
    const float factor = scaleType == QDX_MATH_SCALE_TYPE_DECIBEL_10LOG ? 10.0f : 20.0f;
    return factor * fastLog10(safe);
}

inline bool scaleTypeValid(uint32_t scaleType)
{
    return scaleType == QDX_MATH_SCALE_TYPE_LINEAR || scaleType == QDX_MATH_SCALE_TYPE_DECIBEL_10LOG ||
           scaleType == QDX_MATH_SCALE_TYPE_DECIBEL_20LOG;
}

} // namespace qdx

#endif
