// Internal layout of the pipeline handle.
#ifndef QDX_SEGTRACK_SEGMENTATION_H
#define QDX_SEGTRACK_SEGMENTATION_H

#include <cstdint>

#include "FrameLevel.h"
#include "qdx/dbscan.h"
#include "qdx/oscfar.h"
#include "qdx/radar_segmentation.h"
#include "qdx/range_angle_image.h"

struct qdx_Rest_Bearing_s
{
    float deg;
    uint8_t known;
};

struct qdx_Segmentation_s
{
    float max_range_m;
    float fov_deg;
    uint32_t num_segments;
    qdx_Vector_R_s* segments;
    uint8_t hysteresis;
    uint8_t output_limit;
    uint32_t num_samples;
    uint32_t num_chirps;
    uint32_t capacity;
    float range_resolution_m;
    float doppler_bin_width_hz;
    float half_wavelength_m;
    float removal_factor;
    float threshold_factor;
    qdx_Tracker_Config_t tracker_config;
    qdx_Vector_R_s* hysteresis_count;
    qdx_Vector_R_s* hysteresis_previous;
    qdx_RAI_s* rai;
    qdx_OSCFAR_s* oscfar;
    qdx_DBSCAN_s* dbscan;
    qdx_ParamEstimation_s* params;
    qdx_Tracker_s* tracker;
    qdx_Cube_R_s* rai_out;
    qdx_Matrix_R_s* accumulated;
    qdx_Matrix_R_s* one_map;
    qdx_Matrix_R_s* normalised;
    qdx_Matrix_R_s* pairs;
    qdx_Vector_R_s* labels;
    qdx_ParamEstimation_Result_t* result;
    qdx_Matrix_R_s* measurements;
    qdx_Track_Vector_s* tracks;
    // Work buffers of a run, made at create so that a run allocates nothing:
    // the frame with its chirp means removed (the caller's frame is const),
    // with the level of the frames taken so far, and DBSCAN's 16-bit points
    // (two values each) and labels.
    qdx_Cube_R_s* frame_copy;
    segtrack::FrameLevel level;
    uint32_t cluster_capacity;
    int16_t* cluster_coords;
    uint16_t* cluster_labels;
    // Per confirmed slot: the bearing its track had when it last walked, so
    // that where someone came to rest is known after his track is pulled off.
    qdx_Rest_Bearing_s* rest;
};

// Rows of the active tracks (at most the output limit) and the segments
// that hold their angles.
void segmentation_write_outputs(qdx_Segmentation_s* h, qdx_Vector_R_s* segment_output,
                                qdx_Matrix_R_s* track_output);

// Three occupied frames switch a segment on, three free ones off again.
void segmentation_apply_hysteresis(qdx_Segmentation_s* h, qdx_Vector_R_s* segment_output);

#endif
