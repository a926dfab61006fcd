// Measurement step of the unscented Kalman filter (internal): predicted
// measurement [range, angle, speed], innovation covariance and cross
// covariance of a predicted state.
#ifndef QDX_SEGTRACK_UKF_MEAS_H
#define QDX_SEGTRACK_UKF_MEAS_H

#include <cstdint>

#include "UKFSigmaPoints.h"
#include "qdx/types.h"

struct qdx_UKFMeas_s
{
    uint32_t state_dim; // 5
    uint32_t meas_dim;  // 3
    qdx_UKFSigmaPoints_s* sigma;
    qdx_Matrix_R_s* points; // (2 state + 1) x state
    qdx_Matrix_R_s* mapped; // (2 state + 1) x meas
};

// state_dim 5 and meas_dim 3 only (QDX_ERROR_INVALID_CONFIG otherwise).
qdx_UKFMeas_s* qdx_ukfmeas_create(uint32_t state_dim, uint32_t meas_dim);
void qdx_ukfmeas_destroy(qdx_UKFMeas_s* handle);

// When the sigma points cannot be formed the error stays set and nothing is
// written.
void qdx_ukfmeas_run(qdx_UKFMeas_s* handle, const qdx_Vector_R_s* state, const qdx_Matrix_R_s* covariance,
                     const qdx_Matrix_R_s* r, qdx_Vector_R_s* z_out, qdx_Matrix_R_s* s_out,
                     qdx_Matrix_R_s* pxz_out);

#endif
