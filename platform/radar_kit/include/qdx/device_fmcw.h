/* FMCW boards: metrics, limits, configuration, frames, temperature and Tx
 * power.
 *
 * Physics of the simulated boards (c = 3e8 m/s, lambda = c / centre):
 *   bandwidth B            = c / (2 * range resolution)
 *   samples per chirp N    = round(2 * max range / range resolution)
 *   pulse repetition time  = lambda / (4 * max speed)       (same Tx to same Tx)
 *   chirp repetition time  = pulse repetition time / Tx count (TDM) or itself
 *   chirps per frame M     = round(2 * max speed / speed resolution)
 *   lower / upper freq.    = centre -/+ B / 2
 *   chirp time             = N / sample rate (the sampled ramp)
 *
 * Frame samples (normalised to [0, 1], 12-bit steps, 0.5 = no signal): for
 * a target at range R, radial speed v (positive receding) and angle theta
 * (positive to the right of boresight), matrix (tx, rx), chirp m, sample n:
 *   0.5 + a * cos(2*pi*(R/dr)*n/N + 4*pi*R_m/lambda - pi*p*sin(theta))
 * with dr = c / (2B), R_m the range at the start of chirp m (moves with v),
 * and p the horizontal position of the Tx+Rx pair in half wavelengths. The
 * beat frequency therefore lands in range bin R/dr of an N-point FFT, the
 * range phase grows from chirp to chirp for a receding target, and the
 * phase falls from element to element to the right for a target on the
 * right. Matrices are ordered Tx-major with Rx inside, over the enabled
 * antennas in ascending order. */
#ifndef QDX_DEVICE_FMCW_H
#define QDX_DEVICE_FMCW_H

#include <stdint.h>

#include "qdx/device.h"
#include "qdx/frame.h"
#include "qdx/presence_sensing.h"

/* Scene metrics from which the board derives its configuration. */
typedef struct qdx_Metrics_s
{
    uint32_t sample_rate_hz;
    uint32_t rx_mask;
    uint32_t tx_mask;
    uint32_t tx_power_level;
    uint32_t if_gain_db;
    float range_resolution_m;
    float max_range_m;
    float max_speed_m_s;
    float speed_resolution_m_s;
    float frame_repetition_time_s;
    float center_frequency_hz;
} qdx_Metrics_t;

/* Limits of each metric on the board, for the metrics passed. */
typedef struct qdx_Metrics_Limits_s
{
    uint32_t sample_rate_hz_min;
    uint32_t sample_rate_hz_max;
    uint32_t rx_mask_min;
    uint32_t rx_mask_max;
    uint32_t tx_mask_min;
    uint32_t tx_mask_max;
    uint32_t tx_power_level_min;
    uint32_t tx_power_level_max;
    uint32_t if_gain_db_min;
    uint32_t if_gain_db_max;
    float max_range_m_min;
    float max_range_m_max;
    float range_resolution_m_min;
    float range_resolution_m_max;
    float speed_resolution_m_s_min;
    float speed_resolution_m_s_max;
    float max_speed_m_s_min;
    float max_speed_m_s_max;
    float frame_repetition_time_s_min;
    float frame_repetition_time_s_max;
} qdx_Metrics_Limits_t;

/* Applications with a default device configuration. */
#define QDX_APPLICATION_NONE 0u
#define QDX_APPLICATION_PRESENCE_SENSING 1u
#define QDX_APPLICATION_SEGMENTATION 2u

QDX_EXTERN_C_BEGIN

/* Limits that depend on the metrics passed (sample rate, range resolution,
 * max range and max speed); they always contain the metrics of the
 * default configurations. */
QDX_API uint32_t qdx_device_get_metrics_limits(const qdx_Device_t* device, const qdx_Metrics_t* metrics,
                                               qdx_Metrics_Limits_t* limits);

/* Device configuration for metrics (formulas above). QDX_ERROR_INVALID_CONFIG
 * for metrics the board cannot run (no antenna, zero values, an RF band
 * outside the chip's range, frames shorter than their chirps). MIMO is TDM
 * when more than one Tx antenna is enabled. */
QDX_API uint32_t qdx_device_translate_metrics(const qdx_Device_t* device, const qdx_Metrics_t* metrics,
                                              qdx_Device_Config_t* config);

/* The metrics a configuration stands for (the formulas above read
 * backwards): range resolution c / 2B, max range N x resolution / 2, max
 * speed lambda / (4 x pulse repetition time), speed resolution 2 x max
 * speed / M, centre frequency the midpoint of the chirp.
 * QDX_ERROR_INVALID_CONFIG for a configuration without bandwidth, samples,
 * chirps or chirp repetition time. */
QDX_API uint32_t qdx_device_translate_config_to_metrics(const qdx_Device_t* device,
                                                        const qdx_Device_Config_t* config,
                                                        qdx_Metrics_t* metrics);

/* Applies a configuration and (re)starts the acquisition: the first frame is
 * due one frame period later. QDX_ERROR_INVALID_CONFIG when the board cannot
 * run it. */
QDX_API uint32_t qdx_device_set_config(qdx_Device_t* device, const qdx_Device_Config_t* config);

/* The configuration applied last; QDX_ERROR_INVALID_CONFIG before the first. */
QDX_API uint32_t qdx_device_get_config(const qdx_Device_t* device, qdx_Device_Config_t* config);

/* Duration of the sampled ramp of one chirp, in s. */
QDX_API uint32_t qdx_device_get_chirp_time(const qdx_Device_t* device, const qdx_Device_Config_t* config,
                                           float* seconds);

/* Waits up to timeout_ms (simulated milliseconds) for the next frame and
 * fills frame, which must hold enabled Rx x enabled Tx matrices of chirps x
 * samples of the applied configuration. Frames come once per frame period;
 * when the consumer falls behind, at most 8 frames are kept and older ones
 * are dropped. After qdx_device_stop_acquisition the next call starts the
 * acquisition again. Codes: QDX_ERROR_FRAME_TIMEOUT (no frame yet),
 * QDX_ERROR_FIFO_OVERFLOW, QDX_ERROR_COMMUNICATION_LOST (board unplugged),
 * QDX_ERROR_INVALID_CONFIG (not configured or frame of the wrong shape). */
QDX_API uint32_t qdx_device_next_frame_timeout(qdx_Device_t* device, qdx_Frame_R_t* frame,
                                               uint32_t timeout_ms);

/* Stops the acquisition; *stopped is 1 when the board acknowledged it. */
QDX_API uint32_t qdx_device_stop_acquisition(qdx_Device_t* device, int* stopped);

/* Chip temperature in degrees Celsius. It rises while the board emits
 * (acquisition running or CW emission on) and falls back otherwise. */
QDX_API uint32_t qdx_device_get_temperature(const qdx_Device_t* device, float* celsius);

/* Output power of a Tx antenna (0-based) in dBm at the configured Tx power
 * level. QDX_ERROR_DOMAIN for an antenna the chip does not have. */
QDX_API uint32_t qdx_device_get_tx_power(const qdx_Device_t* device, uint32_t antenna, float* dbm);

/* Default device configuration of an application (QDX_APPLICATION_*) for a
 * device type: presence sensing uses 0.15 m resolution and 0.2 s frames,
 * segmentation 0.15 m, 0.1 s and Rx antennas 1 and 3. Only chips that can
 * run the application have one (segmentation needs three Rx antennas:
 * QDX_ERROR_DEVICE_REQUIREMENT otherwise). */
QDX_API uint32_t qdx_device_get_default_application_config(uint32_t device_type, uint32_t application,
                                                           qdx_Device_Config_t* config);

/* Default presence-sensing configuration of a device type: detection from
 * 0.3 m to 5 m, 10 % range hysteresis, presence after 2 frames with a
 * detection, absence after 10 without, the default thresholds. The embedded
 * device configuration is device_config when it holds a configuration
 * (samples per chirp not 0; may be null), else the presence-sensing default
 * of the device type. QDX_ERROR_DEVICE_REQUIREMENT for non-FMCW types. */
QDX_API uint32_t qdx_device_get_presence_sensing_default_config(uint32_t device_type,
                                                                const qdx_Device_Config_t* device_config,
                                                                qdx_PresenceSensing_Config_t* config);

QDX_EXTERN_C_END

#endif
