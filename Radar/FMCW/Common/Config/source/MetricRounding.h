#pragma once
// Maximum ranges are kept to 0.1 m wherever they are stored.

#include <cmath>

// floor(10x) / 10 in single precision, so that a float such as 0.7f stays
// 0.7f; an infinite 10x leaves x unchanged.
inline float floorToTenth(float x)
{
    const float tenfold = x * 10.0f;
    if (std::isinf(tenfold))
        return x;
    return std::floor(tenfold) / 10.0f;
}
