/* Axes of spectra and maps. Every value is multiplied by scale (1 gives
 * metres, hertz and metres per second); the speed of light is taken as
 * c = 3e8 m/s throughout the kit.
 *
 * Range axis of an F-point range FFT over N samples per chirp swept over
 * bandwidth B (hertz): step = c / (2 B) * N / F, min = 0,
 * max = (F / 2 - 1) * step (the F / 2 bins of a range spectrum).
 * Frequency axis of an F-point FFT at sampling rate fs: step = fs / F,
 * min = 0, max = (F / 2 - 1) * step.
 * Speed axis of a D-point Doppler FFT with centre frequency fc and chirp
 * (pulse) repetition time T: step = (c / fc) / (2 T D),
 * min = -(D / 2) * step, max = (D - 1 - D / 2) * step (D / 2 integer),
 * matching the columns of the range-Doppler map; positive = receding.
 *
 * Sizes below 2, non-positive or non-finite scale, bandwidth, rate,
 * frequency or time set QDX_ERROR_INVALID_CONFIG and leave axis untouched. */
#ifndef QDX_AXIS_H
#define QDX_AXIS_H

#include "qdx/types.h"

QDX_EXTERN_C_BEGIN

QDX_API void qdx_math_get_range_axis(float scale, uint32_t fft_size, uint32_t num_samples, float bandwidth_hz,
                                     qdx_Math_Axis_Spec_s* axis);
QDX_API void qdx_math_get_frequency_axis(float scale, uint32_t fft_size, float sampling_rate_hz,
                                         qdx_Math_Axis_Spec_s* axis);
QDX_API void qdx_math_get_speed_axis(float scale, uint32_t doppler_fft_size, float center_frequency_hz,
                                     float pulse_repetition_time_s, qdx_Math_Axis_Spec_s* axis);

QDX_EXTERN_C_END

#endif
