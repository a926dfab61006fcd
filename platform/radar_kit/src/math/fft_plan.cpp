/*
 * Builds FFTW plans for batches of one-dimensional transforms and ties each plan's lifetime to an
 * FftPlan object. Each make function takes the planner lock, describes the memory layout to FFTW
 * and hands the result to adopt, which stores the plan or records an error. The destructor takes
 * the same lock to destroy it. A make function must have returned true before the plan is
 * executed.
 */
#include "fft_plan.h"

#include <mutex>

#include "qdx/error.h"

namespace qdx
{

namespace
{

// A function-local static is constructed on first use, even by concurrent callers, so the lock
// exists before any plan needs it.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

unsigned flags(Planning planning)
{
    return planning == Planning::Measured ? FFTW_MEASURE : FFTW_ESTIMATE;
}

fftwf_complex* asFftw(qdx_Complex_t* p)
{
    return reinterpret_cast<fftwf_complex*>(p);
}

} // namespace

static_assert(sizeof(qdx_Complex_t) == sizeof(fftwf_complex), "complex layouts differ");

FftPlan::~FftPlan()
{
    // An object whose plan was never made, or failed, has nothing to destroy and skips the lock.
    if (plan_ == nullptr)
        return;
    std::lock_guard<std::mutex> guard(plannerLock());
    fftwf_destroy_plan(plan_);
}

bool FftPlan::adopt(fftwf_plan plan)
{
    if (plan == nullptr)
    {
        QDX_ERROR_SET(QDX_ERROR_ALLOCATION);
        return false;
    }
    plan_ = plan;
    return true;
}

bool FftPlan::makeR2C(uint32_t n, float* in, qdx_Complex_t* out, uint32_t count)
{
    const int size = int(n);
    std::lock_guard<std::mutex> guard(plannerLock());
    // Real input of n points has n / 2 + 1 distinct bins, so for n = 8 the outputs lie 5 elements
    // apart while the inputs lie 8 apart.
    return adopt(fftwf_plan_many_dft_r2c(1, &size, int(count), in, nullptr, 1, size, asFftw(out), nullptr, 1,
                                         size / 2 + 1, FFTW_ESTIMATE));
}

bool FftPlan::makeC2C(uint32_t n, qdx_Complex_t* in, qdx_Complex_t* out, int sign, uint32_t count)
{
    const int size = int(n);
    std::lock_guard<std::mutex> guard(plannerLock());
    return adopt(fftwf_plan_many_dft(1, &size, int(count), asFftw(in), nullptr, 1, size, asFftw(out), nullptr,
                                     1, size, sign, FFTW_ESTIMATE));
}

// With outStride = count and outDist = 1, bin k of transform i lands at out[k * count + i], which
// transposes the result while it is written.
bool FftPlan::makeR2CStrided(uint32_t n, uint32_t count, float* in, qdx_Complex_t* out, uint32_t outStride,
                             uint32_t outDist, Planning planning)
{
    const int size = int(n);
    std::lock_guard<std::mutex> guard(plannerLock());
    return adopt(fftwf_plan_many_dft_r2c(1, &size, int(count), in, nullptr, 1, size, asFftw(out), nullptr,
                                         int(outStride), int(outDist), flags(planning)));
}

bool FftPlan::makeC2CStrided(uint32_t n, uint32_t count, qdx_Complex_t* in, uint32_t inStride,
                             uint32_t inDist, qdx_Complex_t* out, uint32_t outStride, uint32_t outDist,
                             int sign, Planning planning)
{
    const int size = int(n);
    std::lock_guard<std::mutex> guard(plannerLock());
    return adopt(fftwf_plan_many_dft(1, &size, int(count), asFftw(in), nullptr, int(inStride), int(inDist),
                                     asFftw(out), nullptr, int(outStride), int(outDist), sign,
                                     flags(planning)));
}

} // namespace qdx
