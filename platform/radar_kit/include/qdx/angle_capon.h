/* Capon (minimum-variance) angle estimation on the Rx spectrum of the
 * range-angle image (qdx/range_angle_image.h: rows = range bins, cols =
 * Doppler bins with zero Doppler at cols / 2, slices = antennas).
 *
 * For range bin r the spatial covariance R (antennas x antennas) is the
 * sum of x x^H over the rows r - num_range_bins / 2 .. r +
 * (num_range_bins - 1) / 2 that exist and over every Doppler column, the
 * zero-Doppler column only when include_zero_doppler is 1 (static
 * reflectors live there). Diagonal loading adds
 * (diagonal_loading + 1e-6) x trace(R) / antennas to the diagonal. The
 * power of beam b (angles and antenna model as in the range-angle image)
 * is 1 / (a_b^H R^-1 a_b); the result is the angle of the strongest beam
 * (the first of equals) in degrees, within [min_angle_deg, max_angle_deg].
 * A range bin without any signal gives the beam nearest 0 degrees.
 * Runs only read the handle and allocate nothing. */
#ifndef QDX_ANGLE_CAPON_H
#define QDX_ANGLE_CAPON_H

#include "qdx/types.h"

typedef struct qdx_AngleCapon_Config_s
{
    uint8_t num_range_bins;       /* offset 0: rows in the covariance estimate (>= 1) */
    uint8_t include_zero_doppler; /* 1 */
    uint16_t num_chirps;          /* 2: Doppler columns of the Rx spectrum */
    float diagonal_loading;       /* 4: relative to the mean diagonal, >= 0 */
    uint8_t num_antennas;         /* 8: 1 .. 16 */
    uint8_t num_beams;            /* 9 */
    float min_angle_deg;          /* 12 */
    float max_angle_deg;          /* 16 */
    float antenna_spacing;        /* 20: in wavelengths */
} qdx_AngleCapon_Config_t;        /* 24 bytes */

typedef struct qdx_AngleCapon_s qdx_AngleCapon_s;

QDX_EXTERN_C_BEGIN

QDX_API qdx_AngleCapon_s* qdx_anglecapon_create(const qdx_AngleCapon_Config_t* config);
QDX_API void qdx_anglecapon_destroy(qdx_AngleCapon_s* handle);
/* Angle in degrees; beam (may be null) receives the beam index. Errors
 * (null, range bin outside the rows: QDX_ERROR_DOMAIN, cube of other
 * columns or antennas: QDX_ERROR_NUMERICAL) return NaN with beam 0. */
QDX_API float qdx_anglecapon_run(qdx_AngleCapon_s* handle, uint32_t range_bin,
                                 const qdx_Cube_C_s* rx_spectrum, uint32_t* beam);

QDX_EXTERN_C_END

#endif
