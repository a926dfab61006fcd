/* Continuous-wave controller on an opened FMCW board: emission, RF
 * frequency, DAC, antennas, baseband, ADC, test signal, one-frame capture,
 * temperature and Tx power.
 *
 * A captured frame holds one matrix of 1 x N samples (N = the number of
 * samples set) per enabled Rx antenna, in [-1, 1]:
 *   test signal "Off" (0): with the emission on, the Doppler tones of the
 *     moving targets (2 v / lambda) plus noise; static targets are removed by
 *     the baseband high-pass; with the emission off, noise only;
 *   "Baseband Test" (1): a sine at the test-signal frequency;
 *   "Toggle TX Enable" (2), "Toggle DAC Value" (3): a square wave at the
 *     test-signal frequency (full and half swing);
 *   "RX Self Test" (4): a sine at the test-signal frequency whose phase
 *     steps by 90 degrees from one Rx antenna to the next.
 * The amplitude follows the amplifier and high-pass gains. Samples are
 * taken at the sample rate of the ADC record. */
#ifndef QDX_DEVICE_CW_H
#define QDX_DEVICE_CW_H

#include <stdint.h>

#include "qdx/device.h"
#include "qdx/frame.h"

typedef struct qdx_CW_Controller_s qdx_CW_Controller_t;

/* ADC settings (codes: sample time 0..3 = 50/100/200/400 ns, tracking 0..3 =
 * none/1/3/7 conversions, oversampling 0..3 = off/2x/4x/8x). */
typedef struct qdx_Device_ADC_Config_s
{
    uint32_t sample_rate_hz;
    uint32_t tracking;
    uint32_t sample_time;
    uint32_t double_msb_time; /* 0 or 1 */
    uint32_t oversampling;
} qdx_Device_ADC_Config_t;

/* Baseband settings (codes: amplifier gain 0..6 = 0..30 dB in 5 dB steps,
 * high-pass gain 0..1 = 18/30 dB, high-pass cut-off 0..4 = 20/45/70/80/160
 * kHz, anti-alias cut-off 0..1 = 600/1000 kHz). */
typedef struct qdx_Device_Baseband_Config_s
{
    uint32_t vga_gain;
    uint32_t hp_gain;
    uint32_t hp_cutoff;
    uint32_t aaf_cutoff;
} qdx_Device_Baseband_Config_t;

/* Test-signal generator (mode 0..4 = off, baseband test, toggle Tx enable,
 * toggle DAC value, Rx self test). */
typedef struct qdx_Device_Test_Signal_Generator_s
{
    uint32_t mode;
    float frequency_hz;
} qdx_Device_Test_Signal_Generator_t;

/* Default CW configuration with its limits (128 bytes, little-endian). */
typedef struct qdx_CW_Default_Config_s
{
    uint32_t tx_mask;                               /* 0 */
    uint32_t rx_mask;                               /* 4 */
    uint8_t duty_cycle;                             /* 8, percent */
    uint8_t reserved0[3];                           /* 9 */
    uint32_t num_samples;                           /* 12 */
    uint32_t num_samples_min;                       /* 16 */
    uint32_t num_samples_max;                       /* 20 */
    uint32_t dac;                                   /* 24 */
    uint32_t dac_min;                               /* 28 */
    uint32_t dac_max;                               /* 32 */
    uint32_t reserved1;                             /* 36 */
    uint64_t rf_frequency_hz;                       /* 40 */
    uint64_t rf_frequency_hz_min;                   /* 48 */
    uint64_t rf_frequency_hz_max;                   /* 56 */
    uint32_t sample_rate_hz_min;                    /* 64 */
    uint32_t sample_rate_hz_max;                    /* 68 */
    float test_signal_frequency_hz_min;             /* 72 */
    float test_signal_frequency_hz_max;             /* 76 */
    qdx_Device_ADC_Config_t adc;                    /* 80 */
    qdx_Device_Baseband_Config_t baseband;          /* 100 */
    qdx_Device_Test_Signal_Generator_t test_signal; /* 116 */
    uint32_t reserved2;                             /* 124 */
} qdx_CW_Default_Config_t;

QDX_EXTERN_C_BEGIN

/* Creates the controller of an opened FMCW board; *controller is null on
 * failure. The controller must be destroyed before its board is closed;
 * after the board was closed or unplugged every call reports
 * QDX_ERROR_COMMUNICATION_LOST (destroy still releases it). */
QDX_API uint32_t qdx_cw_create(qdx_Device_t* device, qdx_CW_Controller_t** controller);
/* Stops the emission and releases the controller; accepts null. */
QDX_API uint32_t qdx_cw_destroy(qdx_CW_Controller_t* controller);

/* Settings. A null controller gives QDX_ERROR_NULL_POINTER, a value outside
 * the limits of the default record QDX_ERROR_DOMAIN. Antenna indexes are
 * 0-based; enabled is 0 or 1. */
QDX_API uint32_t qdx_cw_set_rf_frequency(qdx_CW_Controller_t* controller, uint64_t hz);
QDX_API uint32_t qdx_cw_get_rf_frequency(const qdx_CW_Controller_t* controller, uint64_t* hz);
QDX_API uint32_t qdx_cw_set_dac(qdx_CW_Controller_t* controller, uint32_t dac);
QDX_API uint32_t qdx_cw_get_dac(const qdx_CW_Controller_t* controller, uint32_t* dac);
QDX_API uint32_t qdx_cw_set_tx_antenna(qdx_CW_Controller_t* controller, uint32_t antenna, int enabled);
QDX_API uint32_t qdx_cw_get_tx_antenna(const qdx_CW_Controller_t* controller, uint32_t antenna, int* enabled);
QDX_API uint32_t qdx_cw_set_test_signal(qdx_CW_Controller_t* controller,
                                        const qdx_Device_Test_Signal_Generator_t* config);
QDX_API uint32_t qdx_cw_get_test_signal(const qdx_CW_Controller_t* controller,
                                        qdx_Device_Test_Signal_Generator_t* config);
QDX_API uint32_t qdx_cw_set_rx_antenna(qdx_CW_Controller_t* controller, uint32_t antenna, int enabled);
QDX_API uint32_t qdx_cw_get_rx_antenna(const qdx_CW_Controller_t* controller, uint32_t antenna, int* enabled);
QDX_API uint32_t qdx_cw_set_num_samples(qdx_CW_Controller_t* controller, uint32_t num_samples);
QDX_API uint32_t qdx_cw_get_num_samples(const qdx_CW_Controller_t* controller, uint32_t* num_samples);
/* The sample rate must lie within qdx_cw_get_sampling_rate_limits of the
 * record's other settings. */
QDX_API uint32_t qdx_cw_set_adc_config(qdx_CW_Controller_t* controller,
                                       const qdx_Device_ADC_Config_t* config);
QDX_API uint32_t qdx_cw_get_adc_config(const qdx_CW_Controller_t* controller,
                                       qdx_Device_ADC_Config_t* config);
QDX_API uint32_t qdx_cw_set_baseband_config(qdx_CW_Controller_t* controller,
                                            const qdx_Device_Baseband_Config_t* config);
QDX_API uint32_t qdx_cw_get_baseband_config(const qdx_CW_Controller_t* controller,
                                            qdx_Device_Baseband_Config_t* config);

/* Default configuration and limits of the chip. */
QDX_API uint32_t qdx_cw_get_default_config(const qdx_CW_Controller_t* controller,
                                           qdx_CW_Default_Config_t* config);

/* Sample-rate range for the other settings of an ADC record: the converter
 * needs (sample time + conversion time) per sample, times the
 * oversampling factor. */
QDX_API uint32_t qdx_cw_get_sampling_rate_limits(const qdx_CW_Controller_t* controller,
                                                 const qdx_Device_ADC_Config_t* config, float* min_hz,
                                                 float* max_hz);

/* Captures one frame (see above) into frame: enabled Rx matrices of 1 x N. */
QDX_API uint32_t qdx_cw_capture_frame(qdx_CW_Controller_t* controller, qdx_Frame_R_t* frame);

QDX_API uint32_t qdx_cw_is_emission_active(const qdx_CW_Controller_t* controller, int* active);
QDX_API uint32_t qdx_cw_start_emission(qdx_CW_Controller_t* controller);
QDX_API uint32_t qdx_cw_stop_emission(qdx_CW_Controller_t* controller);

QDX_API uint32_t qdx_cw_get_temperature(const qdx_CW_Controller_t* controller, float* celsius);
/* Power of a Tx antenna (0-based) in dBm; NaN unless it emits. */
QDX_API uint32_t qdx_cw_get_tx_power(const qdx_CW_Controller_t* controller, uint32_t antenna, float* dbm);

QDX_EXTERN_C_END

#endif
