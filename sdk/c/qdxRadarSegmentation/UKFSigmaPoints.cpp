// Sigma points of the unscented transform.
#include "UKFSigmaPoints.h"

#include <cmath>

#include "Access.h"
#include "ErrorReport.h"
#include "qdx/linalg.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"

using segtrack::at;

qdx_UKFSigmaPoints_s* qdx_ukfsigmapoints_create(uint32_t dim)
{
    if (dim < 5)
    {
        SEGTRACK_ERROR(QDX_ERROR_INVALID_CONFIG);
        return nullptr;
    }
    auto* handle = static_cast<qdx_UKFSigmaPoints_s*>(qdx_mem_calloc(1, sizeof(qdx_UKFSigmaPoints_s)));
    if (handle == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    handle->dim = dim;
    const double l = dim;
    // This choice makes wi 1/6 and gamma the square root of 3 for any dimension. For dim 7, w0 is
    // 1 - 7/3 = -4/3, and -4/3 + 14/6 = 1, so the weights sum to one. A negative w0 is therefore
    // normal here.
    const double w0 = 1.0 - l / 3.0;
    handle->w0 = static_cast<float>(w0);
    handle->wi = static_cast<float>((1.0 - w0) / (2.0 * l));
    handle->gamma = static_cast<float>(std::sqrt(l / (1.0 - w0)));
    if (!SEGTRACK_CREATE(handle->lower, qdx_mat_create_r(dim, dim)))
    {
        qdx_ukfsigmapoints_destroy(handle);
        return nullptr;
    }
    return handle;
}

void qdx_ukfsigmapoints_destroy(qdx_UKFSigmaPoints_s* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    qdx_mat_destroy_r(handle->lower);
    qdx_mem_free(handle);
}

void qdx_ukfsigmapoints_run(qdx_UKFSigmaPoints_s* handle, const qdx_Vector_R_s* mean,
                            const qdx_Matrix_R_s* covariance, qdx_Matrix_R_s* points)
{
    if (handle == nullptr || mean == nullptr || covariance == nullptr || points == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    const uint32_t l = handle->dim;
    if (mean->len != l || covariance->rows != l || covariance->cols != l || points->rows != 2 * l + 1 ||
        points->cols != l)
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    // The factor is scratch space in the handle, overwritten by each run. It is computed before
    // any row is written, so a failed factorisation returns with points untouched.
    if (!SEGTRACK_STEP(qdx_la_cholesky_r(covariance, handle->lower)))
    {
        return;
    }
    for (uint32_t c = 0; c < l; ++c)
    {
        at(points, 0, c) = at(mean, c);
    }
    for (uint32_t i = 0; i < l; ++i)
    {
        for (uint32_t c = 0; c < l; ++c)
        {
            // Column i of the factor gives one mirrored pair: for L = 7 and i = 2, rows 3 and 10.
            // The two offsets cancel in the weighted mean, and since 2 * wi * gamma * gamma = 1,
            // the weighted spread reproduces the input covariance.
            const float spread = handle->gamma * at(handle->lower, c, i);
            at(points, 1 + i, c) = at(mean, c) + spread;
            at(points, 1 + l + i, c) = at(mean, c) - spread;
        }
    }
}
