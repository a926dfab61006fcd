/* Range-angle image of a multi-antenna FMCW frame.
 *
 * Input frame cube: rows = chirps M (the Doppler window size), cols =
 * samples N (the range window size), slices = antennas (num_antennas).
 * Per antenna:
 * 1. every chirp goes through the range stage (rdm_config.range_fft_config,
 *    F = its fft_size); bins 1 .. F / 2 are kept, so row r is range bin
 *    r + 1 (range (r + 1) x dr);
 * 2. static-target removal: the handle keeps a clutter estimate c per
 *    antenna and range row, the mean over the chirps followed from frame to
 *    frame: c := a x mean + (1 - a) x c with a =
 *    static_target_removal_factor (the first frame sets c := mean). c is
 *    subtracted from every chirp of the row. Reflectors that stay put vanish
 *    from the spectrum; one that appears keeps (1 - a)^k of its amplitude
 *    in its k-th frame, so a higher factor removes new static targets
 *    faster. Small motions such as breathing change the mean from frame to
 *    frame and survive at zero Doppler;
 * 3. every range row goes through the Doppler stage (doppler_fft_config,
 *    D = its fft_size, type C2C). The Rx spectrum keeps the result with
 *    zero Doppler in column D / 2 and receding targets (phase growing from
 *    chirp to chirp, positive speed) LEFT of it: column d holds speed
 *    (D / 2 - d) x df x lambda / 2, with df = 1 / (chirp repetition time x D).
 * Then per range row and Doppler column, delay-and-sum beams over the
 * antennas: beam b looks at angle min + b (max - min) / (num_beams - 1)
 * (degrees, positive to the right). The kit assumes element n at n x
 * antenna_spacing wavelengths to the right, so a target at angle theta
 * gives element n the phase -2 pi antenna_spacing n sin(theta).
 * Beam power |sum_n x_n e^{+j 2 pi s n sin(theta_b)}|^2 / num_antennas.
 *
 * Maps: the Doppler columns at distance g = |d - D / 2| >= doppler_guard_bins
 * from zero Doppler are split by g into num_maps equal bands (slow to fast
 * speeds, both directions); map k holds, per range row and beam, the beam
 * power summed over the columns of band k. Rows whose range bin lies inside
 * the main lobe of the range window around zero frequency (bins below its
 * first null: Hamming and Hanning 2, Blackman 3, Blackman-Harris 4 bins,
 * Chebyshev from its attenuation, times F / N) hold 0 in the maps: they
 * carry what is left of the chirps' mean values, which moves with every
 * target's Doppler, not targets. Output cube: rows = F / 2, cols =
 * num_beams, slices = num_maps; values are linear power (rdm_config
 * output_scale_type LINEAR) or 10 log10 of it (either dB type), after
 * raising cells whose magnitude (square root of the power) is below
 * rdm_config.threshold to it.
 *
 * SNR of map k: its largest cell divided by its mean cell (linear powers),
 * 1 for an all-zero map; always finite and >= 1. Before the first run the
 * SNRs are 1 and the Rx spectrum is zero.
 *
 * Plans and buffers are made at create; runs allocate nothing. Runs depend
 * on the frames before them (clutter estimate); one handle serves one
 * frame sequence. */
#ifndef QDX_RANGE_ANGLE_IMAGE_H
#define QDX_RANGE_ANGLE_IMAGE_H

#include "qdx/range_doppler_map.h"
#include "qdx/types.h"

typedef struct qdx_RAI_Config_s
{
    qdx_RDM_Config_t rdm_config;        /* offset 0: range and Doppler stages */
    float static_target_removal_factor; /* 72: clutter update rate, 0 .. 1 */
    uint8_t num_beams;                  /* 76 */
    uint8_t num_antennas;               /* 77 */
    float min_angle_deg;                /* 80 */
    float max_angle_deg;                /* 84 */
    float antenna_spacing;              /* 88: in wavelengths */
    uint32_t num_maps;                  /* 92 */
    uint32_t doppler_guard_bins;        /* 96: columns around zero Doppler left out of the maps */
} qdx_RAI_Config_t;                     /* 100 bytes */

typedef struct qdx_RAI_s qdx_RAI_s;

QDX_EXTERN_C_BEGIN

/* Invalid records (stages as in qdx/fft.h, num_beams, num_antennas or
 * num_maps 0, max < min angle, spacing <= 0, factor outside 0 .. 1, guard
 * bins above D / 2) set QDX_ERROR_INVALID_CONFIG. */
QDX_API qdx_RAI_s* qdx_rai_create(const qdx_RAI_Config_t* config);
QDX_API void qdx_rai_destroy(qdx_RAI_s* handle);
/* Wrong frame or output dimensions: QDX_ERROR_NUMERICAL, nothing written. */
QDX_API void qdx_rai_run_r(qdx_RAI_s* handle, const qdx_Cube_R_s* frame, qdx_Cube_R_s* out);
/* num_maps values, owned by the handle, valid until the next run. */
QDX_API const qdx_Vector_R_s* qdx_rai_get_snr(const qdx_RAI_s* handle);
/* Complex cube rows = F / 2, cols = D, slices = antennas, owned by the
 * handle, valid until the next run. */
QDX_API const qdx_Cube_C_s* qdx_rai_get_rx_spectrum(const qdx_RAI_s* handle);

QDX_EXTERN_C_END

#endif
