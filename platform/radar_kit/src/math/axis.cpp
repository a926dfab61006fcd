// Range, frequency and speed axes.
#include "qdx/axis.h"

#include <cmath>

#include "check.h"

namespace
{

// Metres per second, rounded. The range and speed steps are both derived from it.
constexpr double kSpeedOfLight = 3.0e8;

// NaN already fails the comparison, but infinity would pass it, so the isfinite test is needed as
// well.
bool positive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

// Scales in double and narrows to float only at the end, so each field is rounded once.
void write(qdx_Math_Axis_Spec_s* axis, double scale, double min, double max, double step)
{
    axis->min = static_cast<float>(min * scale);
    axis->max = static_cast<float>(max * scale);
    axis->step = static_cast<float>(step * scale);
}

} // namespace

extern "C"
{

    void qdx_math_get_range_axis(float scale, uint32_t fft_size, uint32_t num_samples, float bandwidth_hz,
                                 qdx_Math_Axis_Spec_s* axis)
    {
        QDX_REQUIRE(axis != nullptr, QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(positive(scale) && fft_size >= 2 && num_samples > 0 && positive(bandwidth_hz),
                    QDX_ERROR_INVALID_CONFIG);
        // Evaluated left to right in double, so num_samples / fft_size is never an integer
        // division. With 150 MHz, 64 samples and an FFT of 256, the step is 1 m * 64 / 256 = 0.25
        // m and the last bin, 127, lies at 31.75 m.
        const double step = kSpeedOfLight / (2.0 * bandwidth_hz) * num_samples / fft_size;
        write(axis, scale, 0.0, (fft_size / 2 - 1) * step, step);
    }

    void qdx_math_get_frequency_axis(float scale, uint32_t fft_size, float sampling_rate_hz,
                                     qdx_Math_Axis_Spec_s* axis)
    {
        QDX_REQUIRE(axis != nullptr, QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(positive(scale) && fft_size >= 2 && positive(sampling_rate_hz), QDX_ERROR_INVALID_CONFIG);
        // 1 MHz over 256 points gives 3906.25 Hz per bin. The axis stops at bin fft_size / 2 - 1,
        // one short of half the sampling rate.
        const double step = double(sampling_rate_hz) / fft_size;
        write(axis, scale, 0.0, (fft_size / 2 - 1) * step, step);
    }

    void qdx_math_get_speed_axis(float scale, uint32_t doppler_fft_size, float center_frequency_hz,
                                 float pulse_repetition_time_s, qdx_Math_Axis_Spec_s* axis)
    {
        QDX_REQUIRE(axis != nullptr, QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(positive(scale) && doppler_fft_size >= 2 && positive(center_frequency_hz) &&
                        positive(pulse_repetition_time_s),
                    QDX_ERROR_INVALID_CONFIG);
        const double wavelength = kSpeedOfLight / center_frequency_hz;
        const double step = wavelength / (2.0 * pulse_repetition_time_s * doppler_fft_size);
        // The integer division picks the zero-speed bin: 16 bins run from -8 to +7 steps, 5 bins
        // from -2 to +2.
        const double zero = doppler_fft_size / 2;
        write(axis, scale, -zero * step, (doppler_fft_size - 1 - zero) * step, step);
    }

} // extern "C"
