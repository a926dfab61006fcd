// FFTW single-precision plans. FFTW's planner is not thread-safe, so every
// plan is made and destroyed under one process-wide lock; executing a plan
// on its own arrays needs no lock.
#ifndef QDX_SRC_MATH_FFT_PLAN_H
#define QDX_SRC_MATH_FFT_PLAN_H

#include <fftw3.h>

#include <cstdint>

#include "qdx/types.h"

namespace qdx
{

// How a plan is chosen. Estimated: from FFTW's model of the costs, at once,
// leaving the arrays alone. Measured: by timing candidate plans on the
// plan's own arrays, which it overwrites; FFTW keeps what it measured for
// the rest of the process, so that a plan of the same problem made again
// is the same plan, made at once.
enum class Planning
{
    Estimated,
    Measured
};

class FftPlan
{
public:
    FftPlan() = default;
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;
    ~FftPlan();

    // count real-to-complex transforms of n points; transform i reads
    // in[i * n ..] and writes n / 2 + 1 bins to out[i * (n / 2 + 1) ..].
    bool makeR2C(uint32_t n, float* in, qdx_Complex_t* out, uint32_t count = 1);
    // count complex transforms of n points, each n elements after the last;
    // sign FFTW_FORWARD or FFTW_BACKWARD.
    bool makeC2C(uint32_t n, qdx_Complex_t* in, qdx_Complex_t* out, int sign, uint32_t count = 1);

    // count real-to-complex transforms of n points whose bins are written
    // with the given stride and distance (complex elements).
    bool makeR2CStrided(uint32_t n, uint32_t count, float* in, qdx_Complex_t* out, uint32_t outStride,
                        uint32_t outDist, Planning planning = Planning::Estimated);
    // count complex transforms of n points with explicit layouts (element
    // strides and distances between transforms, in complex elements).
    bool makeC2CStrided(uint32_t n, uint32_t count, qdx_Complex_t* in, uint32_t inStride, uint32_t inDist,
                        qdx_Complex_t* out, uint32_t outStride, uint32_t outDist, int sign,
                        Planning planning = Planning::Estimated);

    void execute() const { fftwf_execute(plan_); }
    // The plan's complex transforms on other arrays of the same layout and
    // alignment as those it was made for.
    void execute(qdx_Complex_t* in, qdx_Complex_t* out) const
    {
        fftwf_execute_dft(plan_, reinterpret_cast<fftwf_complex*>(in), reinterpret_cast<fftwf_complex*>(out));
    }

private:
    bool adopt(fftwf_plan plan);
    fftwf_plan plan_ = nullptr;
};

} // namespace qdx

#endif
