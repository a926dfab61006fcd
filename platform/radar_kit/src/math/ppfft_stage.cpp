/*
 * Checks a transform's configuration and prepares its input rows. init builds the window once and
 * must succeed before either load runs; the loads then take off the mean if asked, apply the
 * window and pad with zeros to the transform size through the chosen kernel table.
 */
#include "ppfft_stage.h"

#include "check.h"
#include "kernels.h"
#include "window.h"

namespace qdx
{

bool PpfftStage::init(const qdx_PPFFT_Config_t& config, bool needComplex)
{
    const bool typeOk = config.fft_type == QDX_MATH_FFT_TYPE_C2C ||
                        (config.fft_type == QDX_MATH_FFT_TYPE_R2C && !needComplex);
    QDX_REQUIRE_OR(typeOk && config.fft_size >= 2 && config.fft_size <= (1u << 24) &&
                       config.window.size <= config.fft_size && windowValid(config.window),
                   QDX_ERROR_INVALID_CONFIG, false);
    if (!window_.allocate(config.window.size))
        return false;
    if (!fillWindow(config.window, config.is_normalized_window != 0, window_.data()))
        return false;
    fftSize_ = config.fft_size;
    windowSize_ = config.window.size;
    meanRemoval_ = config.mean_removal != 0;
    return true;
}

void PpfftStage::loadReal(const float* src, size_t stride, float* dst) const
{
    // The mean covers the windowSize_ samples read, not the padded length.
    const float mean =
        meanRemoval_ ? kernels::table().sum(src, stride, windowSize_) / float(windowSize_) : 0.0f;
    kernels::table().windowReal(src, stride, mean, window_.data(), windowSize_, fftSize_, dst);
}

void PpfftStage::loadComplex(const qdx_Complex_t* src, size_t stride, qdx_Complex_t* dst) const
{
    qdx_Complex_t mean{0.0f, 0.0f};
    if (meanRemoval_)
    {
        const float* flat = &src[0].re;
        // Real and imaginary parts alternate, so each is summed as floats at twice the stride, the
        // imaginary ones starting at flat + 1.
        mean = {kernels::table().sum(flat, 2 * stride, windowSize_) / float(windowSize_),
                kernels::table().sum(flat + 1, 2 * stride, windowSize_) / float(windowSize_)};
    }
    kernels::table().windowComplex(src, stride, mean, window_.data(), windowSize_, fftSize_, dst);
}

} // namespace qdx
