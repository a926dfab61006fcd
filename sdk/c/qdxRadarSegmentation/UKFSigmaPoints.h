// Sigma points of the unscented transform (internal).
#ifndef QDX_SEGTRACK_UKF_SIGMA_POINTS_H
#define QDX_SEGTRACK_UKF_SIGMA_POINTS_H

#include <cstdint>

#include "qdx/types.h"

struct qdx_UKFSigmaPoints_s
{
    uint32_t dim;          // L
    float w0;              // weight of the mean point
    float wi;              // weight of every other point
    float gamma;           // spread
    qdx_Matrix_R_s* lower; // Cholesky factor, L x L
};

// L below 5: QDX_ERROR_INVALID_CONFIG.
qdx_UKFSigmaPoints_s* qdx_ukfsigmapoints_create(uint32_t dim);
void qdx_ukfsigmapoints_destroy(qdx_UKFSigmaPoints_s* handle);

// points: (2L + 1) rows of L; row 0 the mean, rows 1 .. L the mean plus
// gamma times column i of the factor, rows L + 1 .. 2L the mean minus it.
// Dimension mismatch or a covariance that is not positive definite:
// QDX_ERROR_NUMERICAL, points unspecified.
void qdx_ukfsigmapoints_run(qdx_UKFSigmaPoints_s* handle, const qdx_Vector_R_s* mean,
                            const qdx_Matrix_R_s* covariance, qdx_Matrix_R_s* points);

// Weight of point i.
inline float qdx_ukfsigmapoints_weight(const qdx_UKFSigmaPoints_s* handle, uint32_t i)
{
    return i == 0 ? handle->w0 : handle->wi;
}

#endif
