// Bodies of the row kernels, compiled once per instruction set into the
// namespace QDX_KERNEL_NS (see kernels_base.cpp, kernels_avx2.cpp). Index
// arithmetic is in size_t so the compiler sees contiguous accesses.
#ifndef QDX_KERNEL_NS
#error "define QDX_KERNEL_NS before including kernels_impl.h"
#endif

namespace qdx::kernels::QDX_KERNEL_NS
{

namespace
{

// Adds up in float; n of 0 gives 0. The unit stride has a loop of its own, so the compiler sees
// adjacent reads there.
float sum(const float* v, size_t stride, uint32_t n)
{
    float s = 0.0f;
    if (stride == 1)
    {
        for (size_t i = 0; i < n; ++i)
            s += v[i];
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            s += v[i * stride];
    }
    return s;
}

// Takes the mean off before weighting, so the window tapers the centred samples. The output
// pointer is __restrict, so dst must not overlap src or w.
void windowReal(const float* src, size_t stride, float mean, const float* w, uint32_t n, uint32_t padded,
                float* dst)
{
    float* __restrict out = dst;
    if (stride == 1)
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = (src[i] - mean) * w[i];
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = (src[i * stride] - mean) * w[i];
    }
    // Clears the tail, so a transform over padded points reads no stale values: n = 6 and padded =
    // 8 zero out[6] and out[7].
    for (size_t i = n; i < padded; ++i)
        out[i] = 0.0f;
}

void windowComplex(const qdx_Complex_t* src, size_t stride, qdx_Complex_t mean, const float* w, uint32_t n,
                   uint32_t padded, qdx_Complex_t* dst)
{
    const float* __restrict in = &src[0].re;
    float* __restrict out = &dst[0].re;
    // Positions count floats, two per complex value: stride 3 gives step 6, so sample 2 is read
    // from in[12] and in[13].
    const size_t step = 2 * stride;
    for (size_t i = 0; i < n; ++i)
    {
        out[2 * i] = (in[i * step] - mean.re) * w[i];
        out[2 * i + 1] = (in[i * step + 1] - mean.im) * w[i];
    }
    // Widening before doubling keeps 2 * n from wrapping in 32 bits.
    for (size_t i = 2 * size_t(n); i < 2 * size_t(padded); ++i)
        out[i] = 0.0f;
}

// Adds onto what acc already holds, so the caller must set acc before the first row.
void addMagnitudes(const qdx_Complex_t* z, uint32_t n, float* acc)
{
    const float* __restrict f = &z[0].re;
    float* __restrict a = acc;
    for (size_t i = 0; i < n; ++i)
        a[i] += std::sqrt(f[2 * i] * f[2 * i] + f[2 * i + 1] * f[2 * i + 1]);
}

void addRow(const float* row, uint32_t n, float* acc)
{
    const float* __restrict r = row;
    float* __restrict a = acc;
    for (size_t i = 0; i < n; ++i)
        a[i] += r[i];
}

void centreScale(float* row, const float* mean, float scale, uint32_t n)
{
    float* __restrict r = row;
    const float* __restrict m = mean;
    for (size_t i = 0; i < n; ++i)
        r[i] = (r[i] - m[i]) * scale;
}

// Eight cells at a time: the powers of eight interleaved complex values,
// shuffled within the halves of the vectors only (cells 0 1 4 5 2 3 6 7),
// and put back in order when stored.
using Floats = float __attribute__((vector_size(32)));
using Words = uint32_t __attribute__((vector_size(32)));
using Ints = int32_t __attribute__((vector_size(32)));

// Puts x in all eight lanes; x is evaluated eight times, so it must have no side effects.
#define QDX_SPLAT(x)                                                                                         \
    Floats                                                                                                   \
    {                                                                                                        \
        x, x, x, x, x, x, x, x                                                                               \
    }
// On vectors this compares and selects lane by lane. If a is NaN the comparison is false and b is
// taken.
#define QDX_LARGER(a, b) ((a) > (b) ? (a) : (b))
// The powers of n cells into out, each through eight() eight at a time and
// one() for the cells after the last whole eight, both given the power
// raised to at least lowest; returns the largest power and peak. Vectors go
// by reference: passed by value their ABI depends on the instruction set.
template <class Eight, class One>
inline float powersPeak(const qdx_Complex_t* z, uint32_t n, float* out, float lowest, float peak, Eight eight,
                        One one)
{
    const float* __restrict f = &z[0].re;
    float* __restrict o = out;
    size_t i = 0;
    Floats peaks = QDX_SPLAT(peak);
    const Floats low = QDX_SPLAT(lowest);
    // Takes whole blocks only: with n = 19 it covers cells 0 to 15 and leaves 16 to 18 to the
    // scalar loop.
    for (; i + 8 <= n; i += 8)
    {
        // memcpy puts no alignment demand on the row. lo receives cells 0 to 3 and hi cells 4 to
        // 7, as re, im pairs.
        Floats lo, hi;
        std::memcpy(&lo, f + 2 * i, sizeof lo);
        std::memcpy(&hi, f + 2 * i + 8, sizeof hi);
        // Even lanes hold real parts and odd lanes imaginary ones; indices from 8 up select from
        // hi.
        const Floats re = __builtin_shufflevector(lo, hi, 0, 2, 8, 10, 4, 6, 12, 14);
        const Floats im = __builtin_shufflevector(lo, hi, 1, 3, 9, 11, 5, 7, 13, 15);
        const Floats p = re * re + im * im;
        // The peak takes the power before it is raised to lowest, so a row of zeros does not
        // report lowest as its peak.
        peaks = QDX_LARGER(p, peaks);
        const Floats x = QDX_LARGER(p, low);
        Floats v;
        eight(x, v);
        // The cell order is its own inverse: swapping the middle two pairs again restores 0 to 7.
        const Floats ordered = __builtin_shufflevector(v, v, 0, 1, 4, 5, 2, 3, 6, 7);
        std::memcpy(o + i, &ordered, sizeof ordered);
    }
    // Every lane started from the peak passed in, so this reduction keeps the caller's value when
    // no cell exceeds it.
    for (int k = 0; k < 8; ++k)
        peak = peaks[k] > peak ? peaks[k] : peak;
    for (; i < n; ++i)
    {
        const float p = f[2 * i] * f[2 * i] + f[2 * i + 1] * f[2 * i + 1];
        peak = p > peak ? p : peak;
        o[i] = one(p > lowest ? p : lowest);
    }
    return peak;
}

float decibelsPeak(const qdx_Complex_t* z, uint32_t n, float* out, float lowest, float factor, float peak)
{
    return powersPeak(
        z, n, out, lowest, peak,
        [factor](const Floats& x, Floats& out)
        {
            // fastLog10, eight at a time.
            const Words shifted = (Words)x + (0x3f800000u - 0x3f3504f3u);
            // x is at least lowest > 0, so the sign bit is clear and the shift leaves the exponent
            // alone.
            const Ints e = (Ints)(shifted >> 23) - 127;
            const Floats m = (Floats)((shifted & 0x007fffffu) + 0x3f3504f3u);
            const Floats t = m - 1.0f;
            const Floats q =
                1.4425215936847533f +
                t * (-0.7204009888973325f +
                     t * (0.4882263954758307f + t * (-0.3924648305098525f + t * 0.24239270828116957f)));
            // e + t * q is the base-2 logarithm; the constant turns it into base 10.
            out = factor * ((__builtin_convertvector(e, Floats) + t * q) * 0.30102999566398120f);
        },
        [factor](float x) { return factor * fastLog10(x); });
}

// Writes magnitudes but returns a power: a cell of 3 + 4i stores 5 and competes for the peak with
// 25.
float rootsPeak(const qdx_Complex_t* z, uint32_t n, float* out, float lowest, float peak)
{
    return powersPeak(
        z, n, out, lowest, peak,
        [](const Floats& x, Floats& out)
        {
            for (int k = 0; k < 8; ++k)
                out[k] = std::sqrt(x[k]);
        },
        [](float x) { return std::sqrt(x); });
}

#undef QDX_SPLAT
#undef QDX_LARGER

void offsetRow(float* row, uint32_t n, float c)
{
    for (size_t i = 0; i < n; ++i)
        row[i] += c;
}

void scaleRow(float* row, uint32_t n, float f)
{
    for (size_t i = 0; i < n; ++i)
        row[i] *= f;
}

// Does the work of addRow and a unit-stride sum in one pass over the row.
float addRowSum(const float* row, uint32_t n, float* acc)
{
    const float* __restrict r = row;
    float* __restrict a = acc;
    float s = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        a[i] += r[i];
        s += r[i];
    }
    return s;
}

void windowCentred(const float* src, float offset, const float* centre, const float* w, float scale,
                   uint32_t n, uint32_t padded, float* dst)
{
    const float* __restrict in = src;
    const float* __restrict c = centre;
    float* __restrict out = dst;
    // offset is one value for the whole row, while centre differs per cell. With src 5, offset 1,
    // centre 2, weight 0.5 and scale 4 the result is (5 - 1 - 2) * 2 = 4.
    for (size_t i = 0; i < n; ++i)
        out[i] = (in[i] - offset - c[i]) * (w[i] * scale);
    for (size_t i = n; i < padded; ++i)
        out[i] = 0.0f;
}

} // namespace

// The initialiser is positional, so it must follow the member order of Table; offsetRow and
// scaleRow share a type, and swapping them would still compile. The extern declaration in
// kernels.h gives this const object external linkage, while the kernels stay local to their
// translation unit.
const Table kTable = {sum,          windowReal, windowComplex, addMagnitudes, addRow,    centreScale,
                      decibelsPeak, rootsPeak,  offsetRow,     scaleRow,      addRowSum, windowCentred};

} // namespace qdx::kernels::QDX_KERNEL_NS
