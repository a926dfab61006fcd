// Measurement step of the unscented Kalman filter.
#include "UKFMeas.h"

#include <cmath>

#include "Access.h"
#include "ErrorReport.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"

using segtrack::at;

// Carries a predicted 5-element state and its covariance into the 3-element measurement space by
// the unscented transform. A run spreads sigma points around the state, maps each to a
// measurement, and forms their weighted mean, the innovation covariance and the state-measurement
// cross covariance. The handle owns the sigma point generator and two scratch matrices that each
// run overwrites, so one handle cannot serve two runs at once.
qdx_UKFMeas_s* qdx_ukfmeas_create(uint32_t state_dim, uint32_t meas_dim)
{
    if (state_dim != 5 || meas_dim != 3)
    {
        SEGTRACK_ERROR(QDX_ERROR_INVALID_CONFIG);
        return nullptr;
    }
    auto* handle = static_cast<qdx_UKFMeas_s*>(qdx_mem_calloc(1, sizeof(qdx_UKFMeas_s)));
    if (handle == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    handle->state_dim = state_dim;
    handle->meas_dim = meas_dim;
    const uint32_t n_points = 2 * state_dim + 1;
    // Creation stops at the first failure; the zeroed allocation leaves the later members null
    // when destroy receives them.
    if (!SEGTRACK_CREATE(handle->sigma, qdx_ukfsigmapoints_create(state_dim)) ||
        !SEGTRACK_CREATE(handle->points, qdx_mat_create_r(n_points, state_dim)) ||
        !SEGTRACK_CREATE(handle->mapped, qdx_mat_create_r(n_points, meas_dim)))
    {
        qdx_ukfmeas_destroy(handle);
        return nullptr;
    }
    return handle;
}

void qdx_ukfmeas_destroy(qdx_UKFMeas_s* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    qdx_ukfsigmapoints_destroy(handle->sigma);
    qdx_mat_destroy_r(handle->points);
    qdx_mat_destroy_r(handle->mapped);
    qdx_mem_free(handle);
}

void qdx_ukfmeas_run(qdx_UKFMeas_s* handle, const qdx_Vector_R_s* state, const qdx_Matrix_R_s* covariance,
                     const qdx_Matrix_R_s* r, qdx_Vector_R_s* z_out, qdx_Matrix_R_s* s_out,
                     qdx_Matrix_R_s* pxz_out)
{
    if (handle == nullptr || state == nullptr || covariance == nullptr || r == nullptr || z_out == nullptr ||
        s_out == nullptr || pxz_out == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    const uint32_t n = handle->state_dim;
    const uint32_t m = handle->meas_dim;
    // The loops below index the outputs and r by these sizes, so a mismatch must end the run
    // before anything is written.
    if (z_out->len != m || !segtrack::has_shape(s_out, m, m) || !segtrack::has_shape(r, m, m) ||
        !segtrack::has_shape(pxz_out, n, m))
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    // On failure the three outputs keep their old contents, so the caller must not take them for a
    // new prediction.
    if (!SEGTRACK_STEP(qdx_ukfsigmapoints_run(handle->sigma, state, covariance, handle->points)))
    {
        return;
    }
    const uint32_t n_points = handle->points->rows;
    for (uint32_t i = 0; i < n_points; ++i)
    {
        // State elements 0 and 1 collapse into a distance: 3 and 4 give 5. Elements 2 and 3 swap
        // places, so measurement column 1 holds state element 3.
        at(handle->mapped, i, 0) = std::hypot(at(handle->points, i, 0), at(handle->points, i, 1));
        at(handle->mapped, i, 1) = at(handle->points, i, 3);
        at(handle->mapped, i, 2) = at(handle->points, i, 2);
    }
    float z[3] = {0, 0, 0};
    for (uint32_t i = 0; i < n_points; ++i)
    {
        const float w = qdx_ukfsigmapoints_weight(handle->sigma, i);
        for (uint32_t k = 0; k < m; ++k)
            z[k] += w * at(handle->mapped, i, k);
    }
    // Starting from r adds the measurement noise exactly once, outside the weighted sum.
    for (uint32_t a = 0; a < m; ++a)
    {
        for (uint32_t b = 0; b < m; ++b)
            at(s_out, a, b) = at(r, a, b);
    }
    for (uint32_t a = 0; a < n; ++a)
    {
        for (uint32_t b = 0; b < m; ++b)
            at(pxz_out, a, b) = 0.0f;
    }
    for (uint32_t i = 0; i < n_points; ++i)
    {
        const float w = qdx_ukfsigmapoints_weight(handle->sigma, i);
        float dz[3];
        for (uint32_t k = 0; k < m; ++k)
            dz[k] = at(handle->mapped, i, k) - z[k];
        for (uint32_t a = 0; a < m; ++a)
        {
            for (uint32_t b = 0; b < m; ++b)
                at(s_out, a, b) += w * dz[a] * dz[b];
        }
        for (uint32_t a = 0; a < n; ++a)
        {
            // The deviation is taken from the state passed in, not from a mean recomputed over the
            // points.
            const float dx = at(handle->points, i, a) - at(state, a);
            for (uint32_t b = 0; b < m; ++b)
                at(pxz_out, a, b) += w * dx * dz[b];
        }
    }
    for (uint32_t k = 0; k < m; ++k)
        at(z_out, k) = z[k];
}
