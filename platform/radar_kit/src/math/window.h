// Window coefficients of the FFT stages.
#ifndef QDX_SRC_MATH_WINDOW_H
#define QDX_SRC_MATH_WINDOW_H

#include "qdx/fft.h"

namespace qdx
{

// True when the window record describes a window the kit can build.
bool windowValid(const qdx_Window_Config_t& config);

// Writes config.size coefficients (scale and optional normalisation to a
// mean of 1 applied) to out. Requires windowValid(config). False when its
// scratch memory is not available (QDX_ERROR_ALLOCATION set).
bool fillWindow(const qdx_Window_Config_t& config, bool normalized, float* out);

} // namespace qdx

#endif
