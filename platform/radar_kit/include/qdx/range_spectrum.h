/* Range spectrum: the averaged magnitude spectrum of the chirps of one
 * antenna (or of the pulses of a Doppler board).
 *
 * Run, for an input matrix of chirps (rows) x samples (cols):
 * 1. the first min(num_chirps, rows) rows are used (all rows when
 *    num_chirps is 0); cols must equal the window size;
 * 2. each row goes through the FFT stage (qdx/fft.h);
 * 3. the linear magnitude of bin k is |X[k]| * 2 / window size for real
 *    input (bin 0: |X[0]| / window size) and |X[k]| / window size for
 *    complex input, averaged over the rows used;
 * 4. magnitudes below threshold are raised to it (with a dB scale and a
 *    threshold <= 0, to the smallest positive float), then the output scale
 *    is applied.
 * The output vector has fft_size / 2 elements: bins 0 .. fft_size / 2 - 1,
 * bin k at range k * the range-axis step (qdx/axis.h) or frequency
 * k * sampling rate / fft_size; complex input gives the non-negative
 * frequencies.
 *
 * FFT plans and buffers are made at create; runs allocate nothing. A handle
 * may be used from several threads; runs on one handle are serialised. */
#ifndef QDX_RANGE_SPECTRUM_H
#define QDX_RANGE_SPECTRUM_H

#include "qdx/fft.h"
#include "qdx/types.h"

typedef struct qdx_RS_Config_s
{
    float threshold;
    uint32_t output_scale_type; /* qdx_Math_Scale_Type_t */
    qdx_PPFFT_Config_t fft_config;
    uint32_t num_chirps; /* rows averaged; 0 = all rows of the input */
} qdx_RS_Config_t;

typedef struct qdx_RS_s qdx_RS_s;

QDX_EXTERN_C_BEGIN

/* Null and QDX_ERROR_NULL_POINTER / QDX_ERROR_INVALID_CONFIG /
 * QDX_ERROR_ALLOCATION on failure. */
QDX_API qdx_RS_s* qdx_rangespectrum_create(const qdx_RS_Config_t* config);
/* Accepts null; never touches the error state. */
QDX_API void qdx_rangespectrum_destroy(qdx_RS_s* handle);
/* Real samples (FMCW and CW boards). Wrong dimensions of input or output:
 * QDX_ERROR_NUMERICAL, output untouched. */
QDX_API void qdx_rangespectrum_run_r(qdx_RS_s* handle, const qdx_Matrix_R_s* input, qdx_Vector_R_s* output);
/* Complex I/Q samples (Doppler board). */
QDX_API void qdx_rangespectrum_run_c(qdx_RS_s* handle, const qdx_Matrix_C_s* input, qdx_Vector_R_s* output);

QDX_EXTERN_C_END

#endif
