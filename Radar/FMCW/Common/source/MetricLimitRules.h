#pragma once
// How a metric is brought into the range [lo, hi] that the SDK allows for
// it. The device applies these while it clamps metrics to a board's limits.

#include <cstdint>

namespace MetricLimitRules
{
// v when lo <= v <= hi; otherwise the nearer bound, lo only when v lies
// strictly nearer to it.
uint32_t nearerBound(uint32_t v, uint32_t lo, uint32_t hi);
float nearerBound(float v, float lo, float hi);

// Values of the form 2^k x lo, as the FFT-based sizes behind them need:
// 0 when lo is 0; inside the bounds the nearest such value (k rounded, one
// step lower when it would pass hi); outside them lo when v is strictly
// nearer to lo, else the largest such value that the rounding of hi / lo
// gives (again one step lower when it would pass hi).
float powerOfTwo(float v, float lo, float hi);
} // namespace MetricLimitRules
