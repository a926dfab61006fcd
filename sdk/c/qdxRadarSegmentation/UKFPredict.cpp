// Prediction step of the unscented Kalman filter.
#include "UKFPredict.h"

#include <cmath>

#include "Access.h"
#include "ErrorReport.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"

using segtrack::at;

namespace
{
// The turn formulas divide by omega and subtract nearly equal sines, which is undefined at zero
// and loses float precision near it. The limit applies to the magnitude, so slow left and right
// turns both take the straight-line path.
constexpr float kStraightTurnRate = 0.001f; // rad/s; at or below: straight line
}

qdx_UKFPredict_s* qdx_ukfpredict_create(uint32_t aug_dim, uint32_t state_dim, float dt)
{
    // The sizes are fixed because the motion model reads seven elements and writes five, and the
    // run step keeps its mean and deviations in five-element arrays.
    if (aug_dim != 7 || state_dim != 5)
    {
        SEGTRACK_ERROR(QDX_ERROR_INVALID_CONFIG);
        return nullptr;
    }
    // Zeroed memory leaves members not yet created null, so a failure further down can hand the
    // half-built handle to the destroy function.
    auto* handle = static_cast<qdx_UKFPredict_s*>(qdx_mem_calloc(1, sizeof(qdx_UKFPredict_s)));
    if (handle == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    handle->aug_dim = aug_dim;
    handle->state_dim = state_dim;
    handle->dt = dt;
    const uint32_t n_points = 2 * aug_dim + 1;
    if (!SEGTRACK_CREATE(handle->sigma, qdx_ukfsigmapoints_create(aug_dim)) ||
        !SEGTRACK_CREATE(handle->points, qdx_mat_create_r(n_points, aug_dim)) ||
        !SEGTRACK_CREATE(handle->moved, qdx_mat_create_r(n_points, state_dim)))
    {
        qdx_ukfpredict_destroy(handle);
        return nullptr;
    }
    return handle;
}

void qdx_ukfpredict_destroy(qdx_UKFPredict_s* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    qdx_ukfsigmapoints_destroy(handle->sigma);
    qdx_mat_destroy_r(handle->points);
    qdx_mat_destroy_r(handle->moved);
    qdx_mem_free(handle);
}

void coordinated_turn_motion_model(const qdx_Vector_R_s* point, float dt, qdx_Vector_R_s* out)
{
    if (point == nullptr || out == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    if (point->len != 7 || out->len != 5)
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    float x = at(point, 0);
    float y = at(point, 1);
    float v = at(point, 2);
    float psi = at(point, 3);
    float omega = at(point, 4);
    const float a = at(point, 5);
    const float b = at(point, 6);
    if (std::fabs(omega) > kStraightTurnRate)
    {
        // Exact arc for constant v and omega. With v = 1, omega = 1, psi = 0 and dt = 0.1, x grows
        // by about 0.0998 and y by about 0.0050.
        x += v / omega * (std::sin(psi + omega * dt) - std::sin(psi));
        y += v / omega * (std::cos(psi) - std::cos(psi + omega * dt));
    }
    else
    {
        x += v * std::cos(psi) * dt;
        y += v * std::sin(psi) * dt;
    }
    // The position terms must use the old v, psi and omega, so those are updated last, and psi
    // before omega. With v = 1, a = 2, psi = omega = 0 and dt = 0.1, x gains 0.1 + 0.01 = 0.11;
    // updating v first would count part of a twice.
    const float half_dt2 = 0.5f * dt * dt;
    x += half_dt2 * std::cos(psi) * a;
    y += half_dt2 * std::sin(psi) * a;
    v += a * dt;
    psi += omega * dt + half_dt2 * b;
    omega += b * dt;
    at(out, 0) = x;
    at(out, 1) = y;
    at(out, 2) = v;
    at(out, 3) = psi;
    at(out, 4) = omega;
}

void qdx_ukfpredict_run(qdx_UKFPredict_s* handle, const qdx_Vector_R_s* aug_mean,
                        const qdx_Matrix_R_s* aug_covariance, const qdx_Matrix_R_s* q,
                        qdx_Vector_R_s* state_out, qdx_Matrix_R_s* covariance_out)
{
    if (handle == nullptr || aug_mean == nullptr || aug_covariance == nullptr || q == nullptr ||
        state_out == nullptr || covariance_out == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    const uint32_t n = handle->state_dim;
    // Only the output and q shapes are checked here; the sigma point step checks the augmented
    // mean and covariance against its own dimension.
    if (state_out->len != n || !segtrack::has_shape(covariance_out, n, n) || !segtrack::has_shape(q, n, n))
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    if (!SEGTRACK_STEP(qdx_ukfsigmapoints_run(handle->sigma, aug_mean, aug_covariance, handle->points)))
    {
        return;
    }
    const uint32_t n_points = handle->points->rows;
    for (uint32_t i = 0; i < n_points; ++i)
    {
        // Both are views of rows, so the model writes its result straight into the moved matrix
        // that the sums below read.
        const qdx_Vector_R_s point = qdx_mat_get_rowview_r(handle->points, i);
        qdx_Vector_R_s moved = qdx_mat_get_rowview_r(handle->moved, i);
        if (!SEGTRACK_STEP(coordinated_turn_motion_model(&point, handle->dt, &moved)))
        {
            return;
        }
    }
    // psi is averaged as a plain number, which relies on the motion model not wrapping it: points
    // wrapped to 3.1 and -3.1 would average to 0 instead of about pi.
    float mean[5] = {0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < n_points; ++i)
    {
        const float w = qdx_ukfsigmapoints_weight(handle->sigma, i);
        for (uint32_t r = 0; r < n; ++r)
            mean[r] += w * at(handle->moved, i, r);
    }
    // Seeding with q has to come before the loop below, which only adds to the output. No output
    // is touched until all points have moved, so an earlier error leaves both unchanged.
    for (uint32_t r = 0; r < n; ++r)
    {
        for (uint32_t c = 0; c < n; ++c)
            at(covariance_out, r, c) = at(q, r, c);
    }
    for (uint32_t i = 0; i < n_points; ++i)
    {
        // With seven dimensions the weight is -4/3 for point 0 and 1/6 for the others, so the
        // deviation of the moved mean point is subtracted.
        const float w = qdx_ukfsigmapoints_weight(handle->sigma, i);
        float dev[5];
        for (uint32_t r = 0; r < n; ++r)
            dev[r] = at(handle->moved, i, r) - mean[r];
        for (uint32_t r = 0; r < n; ++r)
        {
            for (uint32_t c = 0; c < n; ++c)
                at(covariance_out, r, c) += w * dev[r] * dev[c];
        }
    }
    for (uint32_t r = 0; r < n; ++r)
        at(state_out, r) = mean[r];
}
