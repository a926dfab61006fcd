// Builders for spectrum test records and analytic signals.
#ifndef QDX_TESTS_MATH_SPECTRUM_FIXTURES_H
#define QDX_TESTS_MATH_SPECTRUM_FIXTURES_H

#include <cmath>
#include <vector>

#include "qdx/fft.h"
#include "qdx/types.h"

namespace qdx_test
{

constexpr double kPi = 3.14159265358979323846;

inline qdx_PPFFT_Config_t stage(uint32_t fftType, uint32_t fftSize, uint32_t windowType, uint32_t windowSize,
                                bool normalized = true, bool meanRemoval = false, float attenuationDb = 0.0f,
                                float scale = 1.0f)
{
    qdx_PPFFT_Config_t c{};
    c.fft_type = fftType;
    c.fft_size = fftSize;
    c.mean_removal = meanRemoval ? 1 : 0;
    c.window.type = windowType;
    c.window.size = windowSize;
    c.window.attenuation_db = attenuationDb;
    c.window.scale = scale;
    c.is_normalized_window = normalized ? 1 : 0;
    return c;
}

// Matrix over a caller-owned buffer.
struct RealMatrix
{
    std::vector<float> data;
    qdx_Matrix_R_s m{};
    RealMatrix(uint32_t rows, uint32_t cols) : data(size_t(rows) * cols, 0.0f)
    {
        m = qdx_Matrix_R_s{data.data(), rows, cols, cols, 0};
    }
    float& at(uint32_t r, uint32_t c) { return data[size_t(r) * m.stride + c]; }
};

struct ComplexMatrix
{
    std::vector<qdx_Complex_t> data;
    qdx_Matrix_C_s m{};
    ComplexMatrix(uint32_t rows, uint32_t cols) : data(size_t(rows) * cols, qdx_Complex_t{0, 0})
    {
        m = qdx_Matrix_C_s{data.data(), rows, cols, cols, 0};
    }
    qdx_Complex_t& at(uint32_t r, uint32_t c) { return data[size_t(r) * m.stride + c]; }
};

struct RealVector
{
    std::vector<float> data;
    qdx_Vector_R_s v{};
    explicit RealVector(uint32_t len) : data(len, 0.0f) { v = qdx_Vector_R_s{data.data(), len, 1, 0}; }
};

// Mean of a symmetric cosine-sum window a0 - a1 cos + a2 cos 2x - a3 cos 3x
// of n points: every cosine sums to 1 over the symmetric grid.
inline double cosineSumMean(uint32_t n, double a0, double a1, double a2, double a3)
{
    return (a0 * n - a1 + a2 - a3) / n;
}

} // namespace qdx_test

#endif
