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
    for (size_t i = n; i < padded; ++i)
        out[i] = 0.0f;
}

void windowComplex(const qdx_Complex_t* src, size_t stride, qdx_Complex_t mean, const float* w, uint32_t n,
                   uint32_t padded, qdx_Complex_t* dst)
{
    const float* __restrict in = &src[0].re;
    float* __restrict out = &dst[0].re;
    const size_t step = 2 * stride;
    for (size_t i = 0; i < n; ++i)
    {
        out[2 * i] = (in[i * step] - mean.re) * w[i];
        out[2 * i + 1] = (in[i * step + 1] - mean.im) * w[i];
    }
    for (size_t i = 2 * size_t(n); i < 2 * size_t(padded); ++i)
        out[i] = 0.0f;
}

void addMagnitudes(const qdx_Complex_t* z, uint32_t n, float* acc)
{
    const float* __restrict f = &z[0].re;
    float* __restrict a = acc;
    for (size_t i = 0; i < n; ++i)
        a[i] += std::sqrt(f[2 * i] * f[2 * i] + f[2 * i + 1] * f[2 * i + 1]);
}

void centreWindow(qdx_Complex_t* z, const float* w, uint32_t n, bool removeMean)
{
    float* __restrict f = &z[0].re;
    float re = 0.0f, im = 0.0f;
    if (removeMean && n > 0)
    {
        for (size_t i = 0; i < n; ++i)
        {
            re += f[2 * i];
            im += f[2 * i + 1];
        }
        re /= float(n);
        im /= float(n);
    }
    for (size_t i = 0; i < n; ++i)
    {
        f[2 * i] = (f[2 * i] - re) * w[i];
        f[2 * i + 1] = (f[2 * i + 1] - im) * w[i];
    }
}

float decibelsPeak(const qdx_Complex_t* z, uint32_t n, float* out, float lowest, float factor, float peak)
{
    const float* __restrict f = &z[0].re;
    float* __restrict o = out;
    for (size_t i = 0; i < n; ++i)
    {
        const float p = f[2 * i] * f[2 * i] + f[2 * i + 1] * f[2 * i + 1];
        peak = p > peak ? p : peak;
        o[i] = factor * fastLog10(p > lowest ? p : lowest);
    }
    return peak;
}

float rootsPeak(const qdx_Complex_t* z, uint32_t n, float* out, float lowest, float peak)
{
    const float* __restrict f = &z[0].re;
    float* __restrict o = out;
    for (size_t i = 0; i < n; ++i)
    {
        const float p = f[2 * i] * f[2 * i] + f[2 * i + 1] * f[2 * i + 1];
        peak = p > peak ? p : peak;
        o[i] = std::sqrt(p > lowest ? p : lowest);
    }
    return peak;
}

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

} // namespace

const Table kTable = {sum,          windowReal, windowComplex, addMagnitudes, centreWindow,
                      decibelsPeak, rootsPeak,  offsetRow,     scaleRow};

} // namespace qdx::kernels::QDX_KERNEL_NS
