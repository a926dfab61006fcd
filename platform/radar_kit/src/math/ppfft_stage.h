// One pre-processed FFT stage: validated configuration, window coefficients
// and the loading of an input sequence (mean removal, window, zero padding)
// into the transform's input buffer.
#ifndef QDX_SRC_MATH_PPFFT_STAGE_H
#define QDX_SRC_MATH_PPFFT_STAGE_H

#include <cstddef>

#include "handle.h"
#include "qdx/fft.h"
#include "qdx/types.h"

namespace qdx
{

class PpfftStage
{
public:
    // Validates the record (QDX_ERROR_INVALID_CONFIG) and builds the window
    // (QDX_ERROR_ALLOCATION). needComplex: the stage's input is complex.
    bool init(const qdx_PPFFT_Config_t& config, bool needComplex);

    uint32_t fftSize() const { return fftSize_; }
    uint32_t windowSize() const { return windowSize_; }
    const float* window() const { return window_.data(); }
    bool meanRemoval() const { return meanRemoval_; }

    // dst[0 .. fftSize) := windowed samples src[i * stride], zero padded.
    void loadReal(const float* src, size_t stride, float* dst) const;
    void loadComplex(const qdx_Complex_t* src, size_t stride, qdx_Complex_t* dst) const;

private:
    uint32_t fftSize_ = 0;
    uint32_t windowSize_ = 0;
    bool meanRemoval_ = false;
    Buffer<float> window_;
};

} // namespace qdx

#endif
