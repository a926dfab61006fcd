/* Presence sensing on the first antenna of an FMCW frame.
 *
 * Per frame (matrix of chirps x samples, as in the embedded device
 * configuration):
 * 1. range profile of every chirp: mean removal, normalised
 *    Blackman-Harris window, FFT of F points (the next power of two at or
 *    above the samples per chirp); bin k lies at range
 *    k x c / (2 B) x N / F with B = upper - lower frequency, N samples;
 * 2. per bin two motion powers: macro = the variance over the chirps
 *    (moving people), micro = |mean profile - previous frame's mean
 *    profile|^2 (people sitting or breathing; 0 in the first frame);
 * 3. each power is compared with its noise floor, the median over all bins
 *    but bin 0; a bin is detected when, for macro or micro, it is a local
 *    peak of that power (not below its neighbours, above zero) and exceeds
 *    the floor by macro_threshold_db or micro_threshold_db respectively;
 * 4. the frame has a detection when a detected bin lies inside the
 *    detection range [min_detection_range_m, max_detection_range_m]; while
 *    the state is presence the range widens by range_hysteresis_percentage
 *    on both ends (min x (1 - h / 100), max x (1 + h / 100)), so a person
 *    at the border does not make the state flicker;
 * 5. state: starts as absence; presence_confirm_count consecutive frames
 *    with a detection switch to presence, absence_confirm_count consecutive
 *    frames without one switch back (a count of 0 acts as 1).
 *
 * Buffers and the FFT plan are made at create; runs allocate nothing. The
 * handle follows one frame sequence; runs on one handle are serialised. */
#ifndef QDX_PRESENCE_SENSING_H
#define QDX_PRESENCE_SENSING_H

#include "qdx/device.h"
#include "qdx/types.h"

/* Values the device defaults use for the leading fields. */
#define QDX_PRESENCE_SENSING_DEFAULT_MACRO_THRESHOLD_DB 12.0f
#define QDX_PRESENCE_SENSING_DEFAULT_MICRO_THRESHOLD_DB 12.0f

typedef enum qdx_PresenceSensing_State_e
{
    QDX_PRESENCE_SENSING_STATE_PRESENCE = 0,
    QDX_PRESENCE_SENSING_STATE_ABSENCE = 1
} qdx_PresenceSensing_State_t;

typedef struct qdx_PresenceSensing_Config_s
{
    float macro_threshold_db;
    float micro_threshold_db;
    float min_detection_range_m;
    float max_detection_range_m;
    float range_hysteresis_percentage;
    uint32_t presence_confirm_count;
    uint32_t absence_confirm_count;
    qdx_Device_Config_t device_config;
} qdx_PresenceSensing_Config_t;

typedef struct qdx_PresenceSensing_Result_s
{
    uint32_t state;           /* qdx_PresenceSensing_State_t */
    uint32_t frame_detection; /* 1 when this frame had a detection in range */
    float range_m;            /* range of the strongest detected bin in range, 0 without */
    float motion_db;          /* that bin's motion power above its floor (dB), 0 without */
} qdx_PresenceSensing_Result_t;

typedef struct qdx_PresenceSensing_s qdx_PresenceSensing_s;

QDX_EXTERN_C_BEGIN

/* Fewer than 2 samples or no chirps, upper <= lower frequency, a negative
 * or empty detection range, a negative hysteresis or non-finite values:
 * QDX_ERROR_INVALID_CONFIG. */
QDX_API qdx_PresenceSensing_s* qdx_presencesensing_create(const qdx_PresenceSensing_Config_t* config);
QDX_API void qdx_presencesensing_destroy(qdx_PresenceSensing_s* handle);
/* input: chirps x samples of the device configuration (else
 * QDX_ERROR_NUMERICAL, nothing changes). */
QDX_API void qdx_presencesensing_run(qdx_PresenceSensing_s* handle, const qdx_Matrix_R_s* input,
                                     qdx_PresenceSensing_Result_t* result);

QDX_EXTERN_C_END

#endif
