/* Pulsed Doppler board ZD5200 (shield type 1025).
 *
 * The board sends one pulse per pulse repetition time on the chosen channel
 * (Tx1 with Rx1, or Tx2 with Rx2) and samples the echo once per pulse, so a
 * frame of N samples is the slow-time I/Q sequence at 1 / pulse repetition
 * time. A target with radial speed v (positive receding) turns the phase by
 * -4*pi*v*PRT/lambda per sample: an approaching target gives a positive
 * Doppler frequency 2|v|/lambda. Samples lie in [-1, 1]. A frame holds
 * num_pulses matrices of 1 x N complex samples (I real, Q imaginary); frames
 * come at frame_repetition_rate frames per second. */
#ifndef QDX_DEVICE_DOPPLER_H
#define QDX_DEVICE_DOPPLER_H

#include <stdint.h>

#include "qdx/device.h"
#include "qdx/frame.h"

typedef struct qdx_Velume_Device_s qdx_Velume_Device_t;

/* Pulse and frame configuration (48 bytes). */
typedef struct qdx_Velume_Config_s
{
    uint32_t channel;       /* 0: Tx1/Rx1, 1: Tx2/Rx2 */
    uint8_t tx_power_level; /* 4 */
    uint8_t reserved0;
    uint16_t baseband_gain; /* 6: gain factor 3 .. 384 */
    uint8_t reserved1[24];
    float frame_repetition_rate; /* 32: frames per second */
    float pulse_repetition_time; /* 36: s */
    uint32_t num_pulses;         /* 40: matrices per frame, normally 1 */
    uint16_t num_samples;        /* 44 */
    uint16_t reserved2;
} qdx_Velume_Config_t;

/* Limits for a configuration (28 bytes). */
typedef struct qdx_Velume_Limits_s
{
    uint8_t tx_power_level_min;
    uint8_t tx_power_level_max;
    uint16_t gain_min;
    uint16_t gain_max;
    uint16_t num_samples_min;
    uint16_t num_samples_max;
    uint16_t reserved0;
    float pulse_repetition_time_min;
    float pulse_repetition_time_max;
    float frame_repetition_time_min;
    float frame_repetition_time_max;
} qdx_Velume_Limits_t;

QDX_EXTERN_C_BEGIN

/* Opens the first attached Doppler board that is not open yet.
 * QDX_ERROR_DEVICE_NOT_FOUND when there is none; *device null on failure. */
QDX_API uint32_t qdx_velume_open(qdx_Velume_Device_t** device);
/* Closes the board and releases the handle whatever the result; accepts null. */
QDX_API uint32_t qdx_velume_close(qdx_Velume_Device_t* device);

QDX_API uint32_t qdx_velume_get_info(const qdx_Velume_Device_t* device, qdx_Device_Info_t* info);
/* uuid of the opened board (at least QDX_DEVICE_UUID_SIZE bytes). */
QDX_API uint32_t qdx_velume_get_uuid(const qdx_Velume_Device_t* device, char* uuid);

/* Applies a configuration (QDX_ERROR_INVALID_CONFIG outside the limits) and
 * starts the acquisition. */
QDX_API uint32_t qdx_velume_set_config(qdx_Velume_Device_t* device, const qdx_Velume_Config_t* config);
QDX_API uint32_t qdx_velume_get_config(const qdx_Velume_Device_t* device, qdx_Velume_Config_t* config);
QDX_API uint32_t qdx_velume_get_default_config(const qdx_Velume_Device_t* device,
                                               qdx_Velume_Config_t* config);
/* Limits for the samples, pulses and pulse repetition time of config
 * (which need not lie within them); *ok is 1 when the limits were filled. */
QDX_API uint32_t qdx_velume_get_limits(const qdx_Velume_Device_t* device, const qdx_Velume_Config_t* config,
                                       qdx_Velume_Limits_t* limits, int* ok);

/* Pulses and samples of the frames of the applied configuration, to size a
 * frame for qdx_velume_next_frame. */
QDX_API uint32_t qdx_velume_get_frame_size(const qdx_Velume_Device_t* device, uint32_t* num_pulses,
                                           uint32_t* num_samples);

/* Waits for the next frame (at most one frame period plus 100 ms of
 * simulated time) and fills frame. Restarts a stopped acquisition. Codes:
 * QDX_ERROR_FRAME_TIMEOUT (frozen board), QDX_ERROR_FIFO_OVERFLOW,
 * QDX_ERROR_COMMUNICATION_LOST, QDX_ERROR_INVALID_CONFIG. */
QDX_API uint32_t qdx_velume_next_frame(qdx_Velume_Device_t* device, qdx_Velume_Frame_C_t* frame);
QDX_API uint32_t qdx_velume_stop_acquisition(qdx_Velume_Device_t* device);

QDX_API uint32_t qdx_velume_get_temperature(const qdx_Velume_Device_t* device, float* celsius);

QDX_EXTERN_C_END

#endif
