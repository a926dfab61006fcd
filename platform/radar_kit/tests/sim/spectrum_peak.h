// Peak bin of a frame's spectrum, computed with the kit's range spectrum.
#pragma once

#include <gtest/gtest.h>

#include "qdx/range_spectrum.h"
#include "qdx/vector.h"

namespace simtest
{

// Index of the largest bin (bin 0 skipped) of the Hanning-windowed
// spectrum of a 1-row real or complex matrix.
template <typename Matrix, typename Run> uint32_t spectrumPeak(const Matrix& m, uint32_t fftType, Run run)
{
    qdx_RS_Config_t config{};
    config.threshold = 0.0f;
    config.output_scale_type = QDX_MATH_SCALE_TYPE_LINEAR;
    config.fft_config =
        qdx_PPFFT_Config_t{fftType, m.cols, 1, {QDX_MATH_WINDOW_HANNING, m.cols, 0.0f, 1.0f}, 0};
    config.num_chirps = 0;
    qdx_RS_s* handle = qdx_rangespectrum_create(&config);
    EXPECT_NE(nullptr, handle);
    qdx_Vector_R_s* out = qdx_vec_create_r(m.cols / 2);
    run(handle, &m, out);
    EXPECT_EQ(0u, qdx_error_get_and_clear());
    uint32_t best = 1;
    for (uint32_t i = 1; i < out->len; ++i)
    {
        if (out->data[i * out->stride] > out->data[best * out->stride])
        {
            best = i;
        }
    }
    qdx_vec_destroy_r(out);
    qdx_rangespectrum_destroy(handle);
    return best;
}

} // namespace simtest
