/* People segmentation and tracking on FMCW radar frames.
 *
 * One call of qdx_segmentation_run turns one frame into an occupancy flag per
 * angular segment of the field of view and a list of tracked targets. The
 * stages of the pipeline (parameter estimation, tracker with probabilistic
 * data association, track vectors, vital-sign check) are exported as well.
 *
 * Errors are reported only through the radar kit's error state (qdx/error.h):
 * a failing function records a code with the source location of the check
 * and returns (null for create functions). Every create returns a handle that
 * the caller releases with the matching destroy function; destroy functions
 * accept null. A handle is used by one thread at a time. */
#ifndef QDX_RADAR_SEGMENTATION_H
#define QDX_RADAR_SEGMENTATION_H

#include <stdint.h>

#include "qdx/device.h"
#include "qdx/export.h"
#include "qdx/types.h"

#if defined(__GNUC__) || defined(__clang__)
#define QDX_SEGTRACK_API __attribute__((visibility("default")))
#else
#define QDX_SEGTRACK_API
#endif

QDX_EXTERN_C_BEGIN

/* ---- Configuration of the pipeline ------------------------------------- */

/* Levels of detection_sensitivity and static_target_removal; any other value
 * acts as QDX_SEGMENTATION_LEVEL_MEDIUM. */
#define QDX_SEGMENTATION_LEVEL_HIGH 1u
#define QDX_SEGMENTATION_LEVEL_MEDIUM 2u
#define QDX_SEGMENTATION_LEVEL_LOW 3u

typedef struct qdx_Segmentation_Config_s
{
    uint32_t num_samples_per_chirp;
    uint32_t num_chirps_per_frame;
    float bandwidth_hz;
    float chirp_repetition_time_s;
    float center_frequency_hz;
    float max_detection_range_m;
    /* Widths of the angular segments in degrees, left to right; the field of
     * view is their sum, centred on boresight. Owned by the caller. */
    qdx_Vector_R_s* segments_degrees;
    uint32_t detection_sensitivity;
    uint32_t static_target_removal;
    uint8_t enable_hysteresis;
    /* Rows of the track output (low byte); values of 127 and above also set
     * the track capacity to their low byte (otherwise it is 127). */
    uint32_t max_num_tracks;
} qdx_Segmentation_Config_t;

/* ---- Tracker ------------------------------------------------------------ */

typedef struct qdx_Tracker_Config_s
{
    uint32_t max_misses;         /* a confirmed track with more misses is deleted */
    uint32_t miss_margin;        /* deleted when misses - margin - hits >= 1 */
    float resolution_range_m;    /* no new track this close in range to a track */
    uint32_t max_tracks;         /* slots per track vector */
    uint32_t confirm_hits;       /* hits to confirm; static window; vital exit hits */
    uint32_t confirm_window;     /* frames to confirm; vital early-exit limit */
    uint32_t max_measurements;   /* measurements per frame */
    float blend_factor;          /* weight of the old estimate without measurement */
    float gate_threshold;        /* chi-square gate, 3 degrees of freedom */
    float gate_probability;      /* PG */
    float detection_probability; /* PD */
    float time_step_s;
    float range_resolution_m;
    uint32_t vital_check;      /* 1: static tracks go through the vital check */
    uint32_t vital_window;     /* frames per vital window */
    uint32_t vital_bins;       /* range bins watched by the vital check */
    uint32_t pred_meas_len;    /* length of a predicted measurement */
    uint32_t static_threshold; /* misses at which a track counts as static */
    uint32_t state_dim;        /* 5: x, y, v, psi, omega */
    uint32_t aug_state_dim;    /* 7: state plus two noise terms */
    uint32_t meas_dim;         /* 3: range, angle, speed */
    uint32_t num_chirps;       /* chirps per frame (Doppler bins) */
} qdx_Tracker_Config_t;

typedef struct qdx_PDAF_Config_s
{
    float gate_threshold;
    float gate_probability;
    float detection_probability;
    uint32_t max_measurements;
} qdx_PDAF_Config_t;

/* ---- Tracks ------------------------------------------------------------- */

struct qdx_Track_Vector_s;

typedef struct qdx_Track_s
{
    struct qdx_Track_Vector_s* owner;
    uint32_t id; /* slot index */
    uint8_t active;
    uint32_t misses;
    uint32_t hits;
    int32_t reference_frame;    /* frame counter at start or window restart */
    qdx_Vector_R_s* state;      /* x, y (m), v (m/s), psi (rad), omega (rad/s) */
    qdx_Matrix_R_s* covariance; /* 5 x 5 */
    uint32_t* associations;     /* measurement indices of this frame */
    uint32_t associations_len;  /* capacity of associations */
    uint32_t num_associated;    /* measurements associated this frame */
    uint8_t vital_mode;
    uint32_t vital_assoc_count; /* frames with an association in vital mode */
    qdx_Vector_R_s* vital_bins; /* 1-based range bins watched */
    qdx_Cube_C_s* vital_store;  /* bins x chirps x window */
} qdx_Track_s;

typedef struct qdx_Track_Vector_s
{
    uint32_t num_slots;
    uint32_t stride; /* between slots, always 1 */
    qdx_Track_s* tracks;
    uint32_t num_active;
} qdx_Track_Vector_s;

/* ---- Parameter estimation ----------------------------------------------- */

typedef struct qdx_ParamEstimation_Config_s
{
    float range_resolution_m;     /* offset 0 */
    float doppler_bin_width_hz;   /* 4 */
    float half_wavelength_m;      /* 8 */
    uint16_t num_chirps;          /* 12 */
    float capon_diagonal_loading; /* 16, passed to the angle estimator */
    uint8_t capon_range_bins;     /* 20, passed to the angle estimator */
    uint8_t capon_zero_doppler;   /* 21, passed to the angle estimator */
    uint8_t max_clusters;         /* 22 */
    uint8_t num_antennas;         /* 23, passed to the angle estimator */
    uint8_t num_beams;            /* 24, passed to the angle estimator */
    float min_angle_deg;          /* 28 */
    float max_angle_deg;          /* 32 */
    float antenna_spacing;        /* 36, in wavelengths */
} qdx_ParamEstimation_Config_t;

typedef struct qdx_ParamEstimation_Result_s
{
    uint8_t num_clusters;
    qdx_Vector_R_s* range_m;   /* one element per cluster, NaN for a  */
    qdx_Vector_R_s* angle_deg; /* cluster without any labelled pair   */
    qdx_Vector_R_s* speed_mps;
    qdx_Vector_R_s* strength;
} qdx_ParamEstimation_Result_t;

/* ---- Vital-sign check --------------------------------------------------- */

typedef struct qdx_VitalProcess_Config_s
{
    uint32_t window;   /* frames per window */
    uint32_t num_bins; /* range bins watched */
    float range_resolution_m;
    uint32_t state_dim;
    uint32_t aug_state_dim;
    uint32_t meas_dim;
    uint32_t num_chirps;
} qdx_VitalProcess_Config_t;

typedef struct qdx_Segmentation_s qdx_Segmentation_s;
typedef struct qdx_ParamEstimation_s qdx_ParamEstimation_s;
typedef struct qdx_Tracker_s qdx_Tracker_s;
typedef struct qdx_PDAF_s qdx_PDAF_s;
typedef struct qdx_VitalProcess_s qdx_VitalProcess_s;

/* ---- Pipeline ----------------------------------------------------------- */

/* Fills the default device configuration and the default pipeline
 * configuration for a sensor (device type) with at least 3 Rx antennas
 * (QDX_ERROR_DEVICE_REQUIREMENT otherwise, nothing filled). A value that
 * names no device type (any integer a C caller passes) is refused with
 * QDX_ERROR_DOMAIN, nothing filled. The new segments_degrees vector belongs
 * to the caller. */
QDX_SEGTRACK_API void qdx_segmentation_config_get_defaults(qdx_Device_Type_t sensor,
                                                           qdx_Device_Config_t* device_config,
                                                           qdx_Segmentation_Config_t* config);

QDX_SEGTRACK_API qdx_Segmentation_s* qdx_segmentation_create(const qdx_Segmentation_Config_t* config);

/* frame: chirps (rows) x samples (cols) x Rx antennas (slices), samples in
 * any scale and offset (each chirp's mean is removed); a frame holding a NaN
 * or infinite sample, or one far beyond the spread of its own frame, is
 * refused with QDX_ERROR_DOMAIN and changes nothing;
 * segment_output: at least one element per segment;
 * track_output: at least low byte of max_num_tracks rows of 4 columns, each
 * row [track id + 1, range m, angle degrees, speed m/s] or zero. */
QDX_SEGTRACK_API void qdx_segmentation_run(qdx_Segmentation_s* handle, const qdx_Cube_R_s* frame,
                                           qdx_Vector_R_s* segment_output, qdx_Matrix_R_s* track_output);

QDX_SEGTRACK_API void qdx_segmentation_destroy(qdx_Segmentation_s* handle);

QDX_SEGTRACK_API qdx_ParamEstimation_s*
qdx_paramestimation_create(const qdx_ParamEstimation_Config_t* config);

QDX_SEGTRACK_API void qdx_paramestimation_run(qdx_ParamEstimation_s* handle, const qdx_Matrix_R_s* detections,
                                              const qdx_Matrix_R_s* pairs, const qdx_Vector_R_s* labels,
                                              const qdx_Cube_C_s* rx_spectrum,
                                              qdx_ParamEstimation_Result_t* result);

QDX_SEGTRACK_API void qdx_paramestimation_destroy(qdx_ParamEstimation_s* handle);

QDX_SEGTRACK_API qdx_Tracker_s* qdx_tracker_create(const qdx_Tracker_Config_t* config);

/* measurements: rows [range, speed, angle deg, range, angle rad, speed], of
 * which the first num_measurements are used; rx_spectrum: range bins x
 * Doppler bins of one antenna; confirmed: the caller's confirmed tracks. */
QDX_SEGTRACK_API void qdx_tracker_run(qdx_Tracker_s* handle, const qdx_Matrix_R_s* measurements,
                                      uint32_t num_measurements, const qdx_Matrix_C_s* rx_spectrum,
                                      qdx_Track_Vector_s* confirmed);

QDX_SEGTRACK_API void qdx_tracker_destroy(qdx_Tracker_s* handle);

QDX_SEGTRACK_API qdx_PDAF_s* qdx_pdaf_create(const qdx_PDAF_Config_t* config);

/* gated: rows of 3 (range, angle rad, speed), the first num_gated used. */
QDX_SEGTRACK_API void qdx_pdaf_run(qdx_PDAF_s* handle, const qdx_Vector_R_s* predicted_state,
                                   const qdx_Matrix_R_s* predicted_covariance,
                                   const qdx_Vector_R_s* predicted_measurement,
                                   const qdx_Matrix_R_s* innovation_covariance,
                                   const qdx_Matrix_R_s* cross_covariance, const qdx_Matrix_R_s* gated,
                                   uint32_t num_gated, qdx_Matrix_R_s* covariance_out,
                                   qdx_Vector_R_s* state_out);

QDX_SEGTRACK_API void qdx_pdaf_destroy(qdx_PDAF_s* handle);

QDX_SEGTRACK_API qdx_Track_Vector_s* qdx_track_vector_create(uint32_t slots, uint32_t buffer_len,
                                                             uint32_t num_chirps, uint32_t window);

QDX_SEGTRACK_API void qdx_track_vector_destroy(qdx_Track_Vector_s* vector);

/* Resets a track to an empty slot; an active track leaves its owner's
 * active count (QDX_ERROR_COUNT_BELOW_ZERO when that count is already 0). */
QDX_SEGTRACK_API void qdx_track_clear(qdx_Track_s* track);

/* Releases what the track owns, not the record itself. */
QDX_SEGTRACK_API void qdx_track_destroy(qdx_Track_s* track);

QDX_SEGTRACK_API qdx_VitalProcess_s* qdx_vitalprocess_create(const qdx_VitalProcess_Config_t* config);

/* frame_index: 1 .. window within the current window. */
QDX_SEGTRACK_API void qdx_vitalprocess_run(qdx_VitalProcess_s* handle, qdx_Track_s* track,
                                           uint32_t* num_active, uint32_t frame_index, int32_t frame_counter,
                                           const qdx_Matrix_C_s* rx_spectrum);

QDX_SEGTRACK_API void qdx_vitalprocess_destroy(qdx_VitalProcess_s* handle);

QDX_EXTERN_C_END

#endif
