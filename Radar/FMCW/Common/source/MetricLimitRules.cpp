#include <Radar/FMCW/Common/MetricLimitRules.h>

#include <cmath>
#include <cstdlib>

namespace MetricLimitRules
{
namespace
{
template <class T> T nearer(T v, T lo, T hi)
{
    if (lo <= v && v <= hi)
        return v;
    const double toLo = std::fabs(static_cast<double>(v) - static_cast<double>(lo));
    const double toHi = std::fabs(static_cast<double>(v) - static_cast<double>(hi));
    return toLo < toHi ? lo : hi;
}

// 2^k x lo for k = log2(ratio) rounded half away from zero, one step lower
// when that passes hi.
double stepOf(double ratio, double lo, double hi)
{
    // Bounded so that the conversion to int stays defined; ldexp saturates.
    const int k = static_cast<int>(std::fmax(-2000.0, std::fmin(2000.0, std::round(std::log2(ratio)))));
    double candidate = std::ldexp(lo, k);
    if (candidate > hi)
        candidate = std::ldexp(lo, k - 1);
    return candidate;
}
} // namespace

uint32_t nearerBound(uint32_t v, uint32_t lo, uint32_t hi)
{
    return nearer(v, lo, hi);
}

float nearerBound(float v, float lo, float hi)
{
    return nearer(v, lo, hi);
}

float powerOfTwo(float v, float lo, float hi)
{
    if (lo == 0.0f)
        return 0.0f;
    // Powers of two of a bound that is not positive (or not a number) mean
    // nothing; such bounds only clamp.
    if (!(lo > 0.0f) || !std::isfinite(v) || !std::isfinite(hi))
        return nearerBound(v, lo, hi);
    const double dv = v;
    const double dlo = lo;
    const double dhi = hi;
    if (dlo <= dv && dv <= dhi)
        return static_cast<float>(stepOf(dv / dlo, dlo, dhi));
    const double candidate = stepOf(dhi / dlo, dlo, dhi);
    return std::fabs(dv - dlo) < std::fabs(dv - dhi) ? lo : static_cast<float>(candidate);
}
} // namespace MetricLimitRules
