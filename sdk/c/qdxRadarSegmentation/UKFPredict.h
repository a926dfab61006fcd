// Prediction step of the unscented Kalman filter with the coordinated-turn
// motion model (internal).
#ifndef QDX_SEGTRACK_UKF_PREDICT_H
#define QDX_SEGTRACK_UKF_PREDICT_H

#include <cstdint>

#include "UKFSigmaPoints.h"
#include "qdx/types.h"

struct qdx_UKFPredict_s
{
    uint32_t aug_dim;   // 7: x, y, v, psi, omega, a, b
    uint32_t state_dim; // 5
    float dt;
    qdx_UKFSigmaPoints_s* sigma;
    qdx_Matrix_R_s* points; // (2 aug + 1) x aug
    qdx_Matrix_R_s* moved;  // (2 aug + 1) x state
};

// aug_dim 7 and state_dim 5 only (QDX_ERROR_INVALID_CONFIG otherwise).
qdx_UKFPredict_s* qdx_ukfpredict_create(uint32_t aug_dim, uint32_t state_dim, float dt);
void qdx_ukfpredict_destroy(qdx_UKFPredict_s* handle);

// Predicted mean and covariance (plus q) of the augmented state.
void qdx_ukfpredict_run(qdx_UKFPredict_s* handle, const qdx_Vector_R_s* aug_mean,
                        const qdx_Matrix_R_s* aug_covariance, const qdx_Matrix_R_s* q,
                        qdx_Vector_R_s* state_out, qdx_Matrix_R_s* covariance_out);

// Moves one augmented point [x, y, v, psi, omega, a, b] by dt into the
// 5-element state out.
void coordinated_turn_motion_model(const qdx_Vector_R_s* point, float dt, qdx_Vector_R_s* out);

#endif
