/* Windows and pre-processed FFT stages shared by the spectrum algorithms.
 *
 * A stage (qdx_PPFFT_Config_t) turns window.size input samples into
 * fft_size bins: optional mean removal (the mean of the window.size samples
 * is subtracted), multiplication by the window, zero padding up to
 * fft_size, and the FFT. Window coefficients are
 *   w[n] = scale * base[n]                      (is_normalized_window = 0)
 *   w[n] = scale * base[n] / mean(base)         (is_normalized_window = 1)
 * for n = 0 .. size - 1, with the symmetric base windows
 *   Hamming          0.54 - 0.46 cos(2 pi n / (size - 1))
 *   Hanning          0.5 - 0.5 cos(2 pi n / (size - 1))
 *   Blackman-Harris  0.35875 - 0.48829 cos(x) + 0.14128 cos(2x) - 0.01168 cos(3x), x = 2 pi n / (size - 1)
 *   Chebyshev        Dolph-Chebyshev window whose side lobes lie attenuation_db below the main lobe, peak 1
 *   Blackman         0.42 - 0.5 cos(x) + 0.08 cos(2x)
 * A window of size 1 is 1. With a normalised window a tone of amplitude A
 * centred on a bin shows amplitude A * scale; without it, A * scale times
 * the window's mean (its coherent gain).
 *
 * Valid stages: fft_size >= 2, 1 <= window.size <= fft_size, a known window
 * and FFT type, scale finite and > 0, attenuation_db > 0 for Chebyshev.
 * Anything else sets QDX_ERROR_INVALID_CONFIG when a handle is created. */
#ifndef QDX_FFT_H
#define QDX_FFT_H

#include <stdint.h>

#include "qdx/export.h"

/* Window types (qdx_Window_Config_t.type). */
typedef enum qdx_Math_Window_Type_e
{
    QDX_MATH_WINDOW_HAMMING = 0,
    QDX_MATH_WINDOW_HANNING = 1,
    QDX_MATH_WINDOW_BLACKMAN_HARRIS = 2,
    QDX_MATH_WINDOW_CHEBYSHEV = 3,
    QDX_MATH_WINDOW_BLACKMAN = 4
} qdx_Math_Window_Type_t;

/* FFT types (qdx_PPFFT_Config_t.fft_type). Real input may use either; a
 * stage whose input is complex needs C2C. */
typedef enum qdx_Math_FFT_Type_e
{
    QDX_MATH_FFT_TYPE_R2C = 1,
    QDX_MATH_FFT_TYPE_C2C = 2
} qdx_Math_FFT_Type_t;

/* Output scales of spectra and maps, applied to the linear magnitude m:
 * linear m, 10 log10(m), 20 log10(m). */
typedef enum qdx_Math_Scale_Type_e
{
    QDX_MATH_SCALE_TYPE_LINEAR = 0,
    QDX_MATH_SCALE_TYPE_DECIBEL_10LOG = 10,
    QDX_MATH_SCALE_TYPE_DECIBEL_20LOG = 20
} qdx_Math_Scale_Type_t;

typedef struct qdx_Window_Config_s
{
    uint32_t type;        /* qdx_Math_Window_Type_t */
    uint32_t size;        /* window length in samples */
    float attenuation_db; /* side-lobe attenuation of the Chebyshev window */
    float scale;
} qdx_Window_Config_t;

typedef struct qdx_PPFFT_Config_s
{
    uint32_t fft_type; /* qdx_Math_FFT_Type_t */
    uint32_t fft_size;
    uint8_t mean_removal;
    qdx_Window_Config_t window;
    uint8_t is_normalized_window;
} qdx_PPFFT_Config_t;

#endif
