// Internal layout of the tracker handle, shared by the tracker and the track
// manager.
#ifndef QDX_SEGTRACK_TRACKER_H
#define QDX_SEGTRACK_TRACKER_H

#include <cstdint>

#include "UKFMeas.h"
#include "UKFPredict.h"
#include "qdx/radar_segmentation.h"

// What the prediction of one slot produced this frame.
struct qdx_Track_Prediction_s
{
    qdx_Vector_R_s* state;       // 5
    qdx_Matrix_R_s* covariance;  // 5 x 5, plus Q
    qdx_Vector_R_s* measurement; // 3
    qdx_Matrix_R_s* s;           // 3 x 3
    qdx_Matrix_R_s* pxz;         // 5 x 3
    uint8_t valid;               // 0: no prediction (an inactive slot or an ended track)
};

// The first failure of a track's filter in a run. The track is ended and the
// run goes on with the others; the failure is reported at the end, where it
// happened, so that later steps of the run cannot move it.
struct qdx_Filter_Failure_s
{
    const char* file;
    const char* step; // the function that failed
    uint32_t line;    // of its call
    uint32_t code;
};

struct qdx_Track_Drift_s
{
    float first_offset; // rad, measured minus held bearing, at the run's start
    float last_offset;
    uint32_t frames; // associated frames of the run
    uint32_t steps;  // frames of the run that drew further away
};

struct qdx_Tracker_s
{
    qdx_Tracker_Config_t config;
    int32_t frame_counter;
    qdx_Track_Vector_s* tentative;
    qdx_UKFPredict_s* predict;
    qdx_UKFMeas_s* meas;
    qdx_Matrix_R_s* p0;
    qdx_Matrix_R_s* r_moving;
    qdx_Matrix_R_s* r_static;
    qdx_Matrix_R_s* q;
    float accel_sd;
    float turn_accel_sd;
    qdx_Track_Prediction_s* predictions; // one per slot
    uint32_t num_predictions;
    // Per slot of the confirmed vector: its vital check found a body at rest
    // since the track last entered vital mode.
    uint8_t* at_rest;
    // Per slot of the confirmed vector: how the measurements of a track in
    // vital mode have drawn away from its bearing to one side.
    qdx_Track_Drift_s* drift;
    qdx_Matrix_R_s* distances; // slots x max measurements
    qdx_Matrix_R_s* gates;     // slots x max measurements, 0 or 1
    uint32_t* gate_counts;     // per measurement
    uint32_t* unassigned;      // measurement indices
    uint32_t num_unassigned;
    qdx_Matrix_R_s* reused; // max measurements x 6
    qdx_PDAF_s* pdaf;
    qdx_VitalProcess_s* vital;
    // Work storage of one prediction and one update.
    qdx_Vector_R_s* aug_state;      // 7
    qdx_Matrix_R_s* aug_covariance; // 7 x 7
    qdx_Matrix_R_s* s_inverse;      // 3 x 3
    qdx_Matrix_R_s* gated;          // max measurements x 3
    qdx_Filter_Failure_s failure;
    // The second antenna's Rx spectrum of the frame being run, or null.
    const qdx_Matrix_C_s* second_rx;
};

// Predicts every active track of vector into the prediction records; a track
// whose filter fails is ended.
void tracker_predict(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector);

// Gates the first m measurements against the predicted tracks of vector,
// fills the unassigned list and updates every active track; a track whose
// filter fails is ended.
void tracker_update_tracks(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector,
                           const qdx_Matrix_R_s* measurements, uint32_t m);

// True when the track's range or bearing changes by more than 0.05 m/s.
bool tracker_track_is_moving(const qdx_Track_s& track);

// True when the track's range changes by more than 0.05 m/s.
bool tracker_track_moves_in_range(const qdx_Track_s& track);

// True when the track's range changes at a walking pace (0.2 m/s and more).
bool tracker_track_walks(const qdx_Track_s& track);
// True when the measurements of a track in vital mode, not found at rest,
// have drawn steadily away from it across the line of sight.
bool tracker_track_drifts(const qdx_Tracker_s& tracker, uint32_t slot);

// qdx_tracker_run with the Rx spectra of both antennas (second_rx may be
// null): the vital check then counts only what comes from a track's angle.
void tracker_run_with_antennas(qdx_Tracker_s* tracker, const qdx_Matrix_R_s* measurements, uint32_t m,
                               const qdx_Matrix_C_s* rx_spectrum, const qdx_Matrix_C_s* second_rx,
                               qdx_Track_Vector_s* confirmed);

// qdx_vitalprocess_run with the second antenna's Rx spectrum (may be null):
// a Doppler cell is stored only when its echo arrives from the track's
// angle psi, so that someone at the same range elsewhere keeps no track.
void vitalprocess_run_at_angle(qdx_VitalProcess_s* handle, qdx_Track_s* track, uint32_t* num_active,
                               uint32_t frame_index, int32_t frame_counter, const qdx_Matrix_C_s* rx_spectrum,
                               const qdx_Matrix_C_s* second_rx);

#endif
