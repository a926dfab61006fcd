/* Range-Doppler map of one antenna channel.
 *
 * Run, for an input matrix of chirps (rows) x samples (cols), rows equal to
 * the Doppler window size and cols equal to the range window size:
 * 1. every chirp goes through the range FFT stage; bins 0 .. range
 *    fft_size / 2 - 1 are kept (row r = range r * range-axis step);
 * 2. every range bin's sequence over the chirps goes through the Doppler
 *    stage (its type must be C2C; mean removal there removes static
 *    targets);
 * 3. the Doppler bins are reordered so that zero Doppler is column
 *    D / 2 (D = Doppler fft_size) and speed ascends to the right: column d
 *    holds speed (d - D / 2) * speed-axis step, positive = receding (the
 *    phase of a range bin grows from chirp to chirp);
 * 4. linear magnitude |Y| * 2 / (range window size * Doppler window
 *    size), raised to threshold, then scaled relative to the map's
 *    maximum: in dB (10LOG: 10 log10, 20LOG: 20 log10 of m / max) the
 *    maximum is 0 and every other cell below it; LINEAR gives m / max
 *    (maximum 1). An all-zero map gives 0 dB (or 1) everywhere after the
 *    threshold.
 * Output matrix: range fft_size / 2 rows x D cols (any row stride).
 *
 * FFT plans and buffers are made at create; runs allocate nothing. Runs on
 * one handle are serialised. */
#ifndef QDX_RANGE_DOPPLER_MAP_H
#define QDX_RANGE_DOPPLER_MAP_H

#include "qdx/fft.h"
#include "qdx/types.h"

typedef struct qdx_RDM_Config_s
{
    float threshold;
    uint32_t output_scale_type; /* qdx_Math_Scale_Type_t */
    qdx_PPFFT_Config_t range_fft_config;
    qdx_PPFFT_Config_t doppler_fft_config;
} qdx_RDM_Config_t;

typedef struct qdx_RDM_s qdx_RDM_s;

QDX_EXTERN_C_BEGIN

QDX_API qdx_RDM_s* qdx_rangedopplermap_create(const qdx_RDM_Config_t* config);
QDX_API void qdx_rangedopplermap_destroy(qdx_RDM_s* handle);
QDX_API void qdx_rangedopplermap_run(qdx_RDM_s* handle, const qdx_Matrix_R_s* input, qdx_Matrix_R_s* output);

QDX_EXTERN_C_END

#endif
