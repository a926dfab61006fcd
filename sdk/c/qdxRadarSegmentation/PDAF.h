// Probabilistic data association (internal layout of the exported handle).
#ifndef QDX_SEGTRACK_PDAF_H
#define QDX_SEGTRACK_PDAF_H

#include <cstdint>

#include "qdx/radar_segmentation.h"

struct qdx_PDAF_s
{
    float gate_threshold;
    float gate_probability;
    float detection_probability;
    uint32_t max_measurements;
    qdx_Matrix_R_s* s_inverse;   // 3 x 3
    qdx_Matrix_R_s* gain;        // 5 x 3
    qdx_Matrix_R_s* innovations; // max x 3
    qdx_Vector_R_s* beta;        // max
};

// A positive finite gate threshold and gate and detection probabilities in
// (0, 1].
bool pdaf_config_is_valid(float gate_threshold, float gate_probability, float detection_probability);

#endif
