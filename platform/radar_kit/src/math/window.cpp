// Window coefficients, computed in double precision once per handle.
#include "window.h"

#include <cmath>

#include "handle.h"

namespace qdx
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

// The terms alternate in sign so that the window peaks at x = pi, where all of them add up; for
// Hamming that is 0.54 + 0.46 = 1, against 0.54 - 0.46 = 0.08 at the edges.
double cosineSum(double x, double a0, double a1, double a2, double a3)
{
    return a0 - a1 * std::cos(x) + a2 * std::cos(2 * x) - a3 * std::cos(3 * x);
}

// Chebyshev polynomial T_order(x) for any real x.
double chebyshevPoly(double order, double x)
{
    // acos is defined only on [-1, 1], so the polynomial continues with cosh outside that range.
    if (x > 1.0)
        return std::cosh(order * std::acosh(x));
    if (x < -1.0)
    {
        // T_order(-x) equals T_order(x) for even orders and its negative for odd ones. The cast
        // relies on order being a whole number, which n - 1 is.
        const double sign = (static_cast<long>(order) % 2 == 0) ? 1.0 : -1.0;
        return sign * std::cosh(order * std::acosh(-x));
    }
    return std::cos(order * std::acos(x));
}

// Dolph-Chebyshev window: the inverse DFT of the Chebyshev polynomial
// sampled on the unit circle, peak normalised to 1. Built by a direct DFT
// (O(n^2)), done once when a handle is created. scratch holds 3 n values.
void chebyshev(uint32_t n, double attenuationDb, double* scratch, double* out)
{
    const double order = n - 1.0;
    // Chosen so that T_order(beta) is the wanted amplitude ratio: 60 dB gives 1000. The division
    // by order requires n > 1, which fillWindow ensures.
    const double beta = std::cosh(std::acosh(std::pow(10.0, attenuationDb / 20.0)) / order);
    double* re = scratch;
    double* im = scratch + n;
    double* w = scratch + 2 * size_t(n);
    for (uint32_t k = 0; k < n; ++k)
    {
        const double p = chebyshevPoly(order, beta * std::cos(kPi * k / n));
        if (n % 2 == 1)
        {
            re[k] = p;
            im[k] = 0.0;
        }
        else
        {
            // Half-sample shift so the even-length window is symmetric.
            re[k] = p * std::cos(kPi * k / n);
            im[k] = p * std::sin(kPi * k / n);
        }
    }
    for (uint32_t m = 0; m < n; ++m)
    {
        double sum = 0.0;
        for (uint32_t k = 0; k < n; ++k)
        {
            const double phase = -2.0 * kPi * double(k) * m / n;
            sum += re[k] * std::cos(phase) - im[k] * std::sin(phase);
        }
        w[m] = sum;
    }
    // w holds the right half starting at the centre; mirror it.
    if (n % 2 == 1)
    {
        // For n = 5, half is 3: w[0] goes to the centre out[2], w[1] to out[3] and out[1], w[2] to
        // out[4] and out[0].
        const uint32_t half = (n + 1) / 2;
        for (uint32_t i = 0; i < half; ++i)
        {
            out[half - 1 + i] = w[i];
            out[half - 1 - i] = w[i];
        }
    }
    else
    {
        // An even window has no centre sample, so w[0] is skipped. For n = 4, w[1] goes to out[2]
        // and out[1], w[2] to out[3] and out[0].
        const uint32_t half = n / 2 + 1;
        for (uint32_t i = 1; i < half; ++i)
        {
            out[n / 2 - 1 + i] = w[i];
            out[n / 2 - i] = w[i];
        }
    }
    double peak = 0.0;
    for (uint32_t i = 0; i < n; ++i)
        peak = std::fmax(peak, out[i]);
    for (uint32_t i = 0; i < n; ++i)
        out[i] /= peak;
}

} // namespace

bool windowValid(const qdx_Window_Config_t& config)
{
    if (config.size == 0 || !std::isfinite(config.scale) || config.scale <= 0.0f)
        return false;
    switch (config.type)
    {
    case QDX_MATH_WINDOW_HAMMING:
    case QDX_MATH_WINDOW_HANNING:
    case QDX_MATH_WINDOW_BLACKMAN_HARRIS:
    case QDX_MATH_WINDOW_BLACKMAN:
        return true;
    case QDX_MATH_WINDOW_CHEBYSHEV:
        // Zero is excluded because the ratio would be 1 and beta would collapse to 1.
        return std::isfinite(config.attenuation_db) && config.attenuation_db > 0.0f &&
               config.attenuation_db < 1000.0f;
    default:
        return false;
    }
}

bool fillWindow(const qdx_Window_Config_t& config, bool normalized, float* out)
{
    const uint32_t n = config.size;
    Buffer<double> scratch;
    // The first n values hold the window, the other 3 n are working space for chebyshev.
    if (!scratch.allocate(4 * size_t(n)))
        return false;
    double* w = scratch.data();
    for (uint32_t i = 0; i < n; ++i)
        w[i] = 1.0;
    // A single-point window stays at 1; denom would be 0.
    if (n > 1)
    {
        const double denom = n - 1.0;
        for (uint32_t i = 0; i < n && config.type != QDX_MATH_WINDOW_CHEBYSHEV; ++i)
        {
            const double x = 2.0 * kPi * i / denom;
            switch (config.type)
            {
            case QDX_MATH_WINDOW_HAMMING:
                w[i] = cosineSum(x, 0.54, 0.46, 0.0, 0.0);
                break;
            case QDX_MATH_WINDOW_HANNING:
                w[i] = cosineSum(x, 0.5, 0.5, 0.0, 0.0);
                break;
            case QDX_MATH_WINDOW_BLACKMAN_HARRIS:
                w[i] = cosineSum(x, 0.35875, 0.48829, 0.14128, 0.01168);
                break;
            // This is Blackman: windowValid has ruled out unknown types and the loop condition
            // skips Chebyshev.
            default:
                w[i] = cosineSum(x, 0.42, 0.5, 0.08, 0.0);
                break;
            }
        }
        if (config.type == QDX_MATH_WINDOW_CHEBYSHEV)
            chebyshev(n, config.attenuation_db, w + n, w);
    }
    double mean = 0.0;
    for (uint32_t i = 0; i < n; ++i)
        mean += w[i];
    mean /= n;
    // A 5-point Hann window {0, 0.5, 1, 0.5, 0} has mean 0.4, so a scale of 1 gives factor 2.5 and
    // a peak of 2.5. With 2 points both values are 0, and the mean test avoids dividing by zero.
    const double factor = normalized && mean > 0.0 ? config.scale / mean : config.scale;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(w[i] * factor);
    return true;
}

} // namespace qdx
