/* Frames delivered by the boards.
 *
 * qdx_Frame_R_t (FMCW and CW boards): num_rx real matrices, one per enabled
 * antenna channel (for MIMO configurations one per Tx and Rx pair, Tx-major
 * with Rx inside); each matrix is chirps (rows) x samples (cols).
 * qdx_Velume_Frame_C_t (pulsed Doppler board): num_pulses complex matrices
 * of I (real part) and Q (imaginary part) samples.
 *
 * A frame made by a create function keeps its matrices one after the other
 * in one block, so qdx_frame_get_cube_r can look at it as a cube. */
#ifndef QDX_FRAME_H
#define QDX_FRAME_H

#include "qdx/types.h"

typedef struct qdx_Frame_R_s
{
    uint8_t num_rx;
    qdx_Matrix_R_s* mat; /* num_rx matrices */
} qdx_Frame_R_t;

typedef struct qdx_Velume_Frame_C_s
{
    uint8_t num_pulses;
    qdx_Matrix_C_s* mat; /* num_pulses matrices */
} qdx_Velume_Frame_C_t;

QDX_EXTERN_C_BEGIN

/* Zero-filled frame of num_rx matrices of rows x cols (stride = cols).
 * Zero counts or sizes set QDX_ERROR_INVALID_CONFIG; null on failure. */
QDX_API qdx_Frame_R_t* qdx_frame_create_r(uint8_t num_rx, uint32_t rows, uint32_t cols);
/* Accepts null; never touches the error state. */
QDX_API void qdx_frame_destroy_r(qdx_Frame_R_t* frame);
/* Sets every sample to 0. */
QDX_API void qdx_frame_clear_r(qdx_Frame_R_t* frame);

/* The frame as a cube view: rows = chirps, cols = samples, slices = num_rx.
 * Needs matrices of equal dimensions and stride spaced evenly in memory
 * (always true for frames made here); otherwise QDX_ERROR_NUMERICAL and an
 * all-zero cube. */
QDX_API qdx_Cube_R_s qdx_frame_get_cube_r(const qdx_Frame_R_t* frame);

QDX_API qdx_Velume_Frame_C_t* qdx_velume_frame_create_c(uint8_t num_pulses, uint32_t rows, uint32_t cols);
QDX_API void qdx_velume_frame_destroy_c(qdx_Velume_Frame_C_t* frame);
QDX_API void qdx_velume_frame_clear_c(qdx_Velume_Frame_C_t* frame);

QDX_EXTERN_C_END

#endif
