// Row kernels of the per-frame spectrum paths. Each is built for AVX-512,
// for AVX2 with FMA and for the baseline instruction set; the table of the
// processor's best variant is chosen once, on first use. Inputs are finite
// samples, so the kernels may reorder their reductions.
#ifndef QDX_SRC_MATH_KERNELS_H
#define QDX_SRC_MATH_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "qdx/types.h"

namespace qdx::kernels
{

struct Table
{
    // Sum of v[i * stride], i < n.
    float (*sum)(const float* v, size_t stride, uint32_t n);
    // dst[i] := (src[i * stride] - mean) * w[i] for i < n, zeros up to padded.
    void (*windowReal)(const float* src, size_t stride, float mean, const float* w, uint32_t n,
                       uint32_t padded, float* dst);
    void (*windowComplex)(const qdx_Complex_t* src, size_t stride, qdx_Complex_t mean, const float* w,
                          uint32_t n, uint32_t padded, qdx_Complex_t* dst);
    // acc[i] += |z[i]| for i < n.
    void (*addMagnitudes)(const qdx_Complex_t* z, uint32_t n, float* acc);
    // acc[i] += row[i], and in place row[i] := (row[i] - mean[i]) * scale, for i < n.
    void (*addRow)(const float* row, uint32_t n, float* acc);
    void (*centreScale)(float* row, const float* mean, float scale, uint32_t n);
    // out[i] := factor * log10(max(|z[i]|^2, lowest)) or sqrt(max(|z[i]|^2,
    // lowest)), lowest > 0; return the largest |z[i]|^2 and peak.
    float (*decibelsPeak)(const qdx_Complex_t* z, uint32_t n, float* out, float lowest, float factor,
                          float peak);
    float (*rootsPeak)(const qdx_Complex_t* z, uint32_t n, float* out, float lowest, float peak);
    // row[i] += c and row[i] *= f.
    void (*offsetRow)(float* row, uint32_t n, float c);
    void (*scaleRow)(float* row, uint32_t n, float f);
    // acc[i] += row[i] for i < n; returns the sum of row[i].
    float (*addRowSum)(const float* row, uint32_t n, float* acc);
    // dst[i] := (src[i] - offset - centre[i]) * w[i] * scale for i < n, zeros
    // up to padded.
    void (*windowCentred)(const float* src, float offset, const float* centre, const float* w, float scale,
                          uint32_t n, uint32_t padded, float* dst);
};

const Table& table();

namespace base
{
extern const Table kTable;
}
namespace avx2
{
extern const Table kTable;
}
namespace avx512
{
extern const Table kTable;
}

} // namespace qdx::kernels

#endif
