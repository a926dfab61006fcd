// Probabilistic data association: one track updated with every measurement
// in its gate, each weighted by its association probability.
#include "PDAF.h"

#include <cmath>

#include "Access.h"
#include "ErrorReport.h"
#include "qdx/linalg.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/vector.h"

using segtrack::at;

namespace
{

// The sizes 3 and 5 are also written out in the local arrays of qdx_pdaf_run, and the exponents
// 1.5 and 2.5 below hold for three measured values. Changing either constant means changing those
// with it.
constexpr uint32_t kStateDim = 5;
constexpr uint32_t kMeasDim = 3;
constexpr double kPi = 3.14159265358979323846;

// Volume of the gate: pi^(3/2) / Gamma(5/2) * sqrt(gamma * det S).
double gate_volume(double gate_threshold, double det_s)
{
    // In three dimensions this is 4/3 pi, about 4.18879.
    const double unit_ball = std::pow(kPi, 1.5) / std::tgamma(2.5);
    return unit_ball * std::sqrt(gate_threshold * det_s);
}

// Zero is refused and one is allowed. A NaN fails both comparisons, so it needs no test of its
// own.
bool is_probability(float p)
{
    return p > 0.0f && p <= 1.0f;
}

} // namespace

// Both probabilities being at most 1 keeps b in qdx_pdaf_run from going negative, so no weight can
// be negative.
bool pdaf_config_is_valid(float gate_threshold, float gate_probability, float detection_probability)
{
    return std::isfinite(gate_threshold) && gate_threshold > 0.0f && is_probability(gate_probability) &&
           is_probability(detection_probability);
}

// Exported functions (C linkage from their declarations in the header).

qdx_PDAF_s* qdx_pdaf_create(const qdx_PDAF_Config_t* config)
{
    if (config == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return nullptr;
    }
    if (!pdaf_config_is_valid(config->gate_threshold, config->gate_probability,
                              config->detection_probability))
    {
        SEGTRACK_ERROR(QDX_ERROR_INVALID_CONFIG);
        return nullptr;
    }
    // The zeroed record leaves every buffer pointer null until its buffer is made, so a destroy
    // after a partial creation meets no stray pointers.
    auto* handle = static_cast<qdx_PDAF_s*>(qdx_mem_calloc(1, sizeof(qdx_PDAF_s)));
    if (handle == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    handle->gate_threshold = config->gate_threshold;
    handle->gate_probability = config->gate_probability;
    handle->detection_probability = config->detection_probability;
    handle->max_measurements = config->max_measurements;
    // The chain stops at the first buffer that cannot be made. The last two hold one row or entry
    // per measurement, which is why a run may take no more than max_measurements.
    if (!SEGTRACK_CREATE(handle->s_inverse, qdx_mat_create_r(kMeasDim, kMeasDim)) ||
        !SEGTRACK_CREATE(handle->gain, qdx_mat_create_r(kStateDim, kMeasDim)) ||
        !SEGTRACK_CREATE(handle->innovations, qdx_mat_create_r(config->max_measurements, kMeasDim)) ||
        !SEGTRACK_CREATE(handle->beta, qdx_vec_create_r(config->max_measurements)))
    {
        qdx_pdaf_destroy(handle);
        return nullptr;
    }
    return handle;
}

void qdx_pdaf_destroy(qdx_PDAF_s* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    // The buffers go before the handle, which holds the only pointers to them.
    qdx_mat_destroy_r(handle->s_inverse);
    qdx_mat_destroy_r(handle->gain);
    qdx_mat_destroy_r(handle->innovations);
    qdx_vec_destroy_r(handle->beta);
    qdx_mem_free(handle);
}

// Each refusal returns before the outputs are touched, so on an error the caller still has its old
// state and covariance. The handle's matrices are scratch space, overwritten by each run, so one
// handle must not serve two runs at once.
void qdx_pdaf_run(qdx_PDAF_s* handle, const qdx_Vector_R_s* predicted_state,
                  const qdx_Matrix_R_s* predicted_covariance, const qdx_Vector_R_s* predicted_measurement,
                  const qdx_Matrix_R_s* innovation_covariance, const qdx_Matrix_R_s* cross_covariance,
                  const qdx_Matrix_R_s* gated, uint32_t num_gated, qdx_Matrix_R_s* covariance_out,
                  qdx_Vector_R_s* state_out)
{
    if (handle == nullptr || predicted_state == nullptr || predicted_covariance == nullptr ||
        predicted_measurement == nullptr || innovation_covariance == nullptr || cross_covariance == nullptr ||
        gated == nullptr || covariance_out == nullptr || state_out == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    const uint32_t n = kStateDim;
    const uint32_t m = kMeasDim;
    // The shapes must match exactly except for gated, which may have more than three columns; the
    // extra ones are not read.
    if (predicted_state->len != n || state_out->len != n ||
        !segtrack::has_shape(predicted_covariance, n, n) || !segtrack::has_shape(covariance_out, n, n) ||
        predicted_measurement->len != m || !segtrack::has_shape(innovation_covariance, m, m) ||
        !segtrack::has_shape(cross_covariance, n, m) || gated->cols < m)
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    // The first bound protects the reads from gated, the second the writes to innovations and
    // beta.
    if (num_gated > gated->rows || num_gated > handle->max_measurements)
    {
        SEGTRACK_ERROR(QDX_ERROR_TOO_MANY_ITEMS);
        return;
    }
    // A measurement that is no number would make every weight and the state
    // NaN; it is refused and the outputs stay as they were.
    for (uint32_t i = 0; i < num_gated; ++i)
    {
        for (uint32_t k = 0; k < m; ++k)
        {
            if (!std::isfinite(at(gated, i, k)))
            {
                SEGTRACK_ERROR(QDX_ERROR_DOMAIN);
                return;
            }
        }
    }
    // The inverse serves twice: for the distances of the measurements and for the gain.
    if (!SEGTRACK_STEP(qdx_la_invert_r(innovation_covariance, handle->s_inverse)))
    {
        return;
    }
    const double det_s = qdx_la_det_r(innovation_covariance);
    // Written as a negation so that a NaN determinant is refused too.
    if (!(det_s > 0.0) || !std::isfinite(det_s))
    {
        // S is no covariance: likelihoods and gate volume would not be numbers.
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }

    const double pd = handle->detection_probability;
    // The share of "no measurement is the track's own": with detection 0.9 and gate 0.99 it is 1 -
    // 0.891 = 0.109.
    const double b = 1.0 - pd * handle->gate_probability;
    const double norm = std::pow(2.0 * kPi, 1.5) * std::sqrt(det_s);
    const double volume = gate_volume(handle->gate_threshold, det_s);
    double sum_e = 0.0;
    for (uint32_t i = 0; i < num_gated; ++i)
    {
        double d2 = 0.0;
        for (uint32_t k = 0; k < m; ++k)
        {
            // Innovations are kept in the handle because the combined innovation and the spread
            // below need them again.
            at(handle->innovations, i, k) = at(gated, i, k) - at(predicted_measurement, k);
        }
        for (uint32_t r = 0; r < m; ++r)
        {
            for (uint32_t c = 0; c < m; ++c)
            {
                // d2 adds up nu^T S^-1 nu, the squared distance in units of the innovation's own
                // spread.
                d2 += at(handle->innovations, i, r) * at(handle->s_inverse, r, c) *
                      at(handle->innovations, i, c);
            }
        }
        const double likelihood = std::exp(-0.5 * d2) / norm;
        // With no measurement this loop does not run, so the division by num_gated never meets a
        // zero.
        const double e = likelihood * pd * volume / num_gated;
        // beta holds the raw weight for now; it can only be normalised once the sum over all
        // measurements is known.
        at(handle->beta, i) = static_cast<float>(e);
        sum_e += e;
    }
    const double denominator = b + sum_e;
    // PD x PG = 1 and no measurement leaves nothing to weigh: keep the prediction.
    const double weight = denominator > 0.0 ? 1.0 / denominator : 0.0;
    // beta0 and the betas add up to 1. With b = 0.109 and raw weights 0.327 and 0.109 the
    // denominator is 0.545, giving beta0 = 0.2 and betas of 0.6 and 0.2.
    const double beta0 = denominator > 0.0 ? b * weight : 1.0;
    double nu[3] = {0, 0, 0};
    for (uint32_t i = 0; i < num_gated; ++i)
    {
        const double beta = at(handle->beta, i) * weight;
        at(handle->beta, i) = static_cast<float>(beta);
        // nu is not divided by the sum of the betas, so a large beta0 shrinks the correction and
        // leaves the state nearer its prediction.
        for (uint32_t k = 0; k < m; ++k)
            nu[k] += beta * at(handle->innovations, i, k);
    }

    // K = Pxz S^-1
    for (uint32_t r = 0; r < n; ++r)
    {
        for (uint32_t c = 0; c < m; ++c)
        {
            double sum = 0.0;
            for (uint32_t k = 0; k < m; ++k)
                sum += at(cross_covariance, r, k) * at(handle->s_inverse, k, c);
            at(handle->gain, r, c) = static_cast<float>(sum);
        }
    }
    // Spread of the innovations: sum beta_i nu_i nu_i^T - nu nu^T.
    double spread[3][3];
    for (uint32_t r = 0; r < m; ++r)
    {
        for (uint32_t c = 0; c < m; ++c)
        {
            // One measurement with beta 0.8 and an innovation of 1 gives 0.8 - 0.64 = 0.16; with
            // beta 1 the spread is zero.
            double sum = -nu[r] * nu[c];
            for (uint32_t i = 0; i < num_gated; ++i)
            {
                sum += at(handle->beta, i) * at(handle->innovations, i, r) * at(handle->innovations, i, c);
            }
            spread[r][c] = sum;
        }
    }
    // P_new = beta0 P + (1 - beta0)(P - K S K^T) + K spread K^T
    //       = P - (1 - beta0) K S K^T + K spread K^T
    double inner[3][3];
    for (uint32_t r = 0; r < m; ++r)
    {
        for (uint32_t c = 0; c < m; ++c)
        {
            // Gathering both corrections in one 3 x 3 matrix leaves a single product with K below.
            // For beta0 = 0 and no spread it is -S, the plain Kalman update; for beta0 = 1 without
            // measurements it is zero and P stays as predicted.
            inner[r][c] = spread[r][c] - (1.0 - beta0) * at(innovation_covariance, r, c);
        }
    }
    double new_state[5];
    for (uint32_t r = 0; r < n; ++r)
    {
        double sum = at(predicted_state, r);
        for (uint32_t k = 0; k < m; ++k)
            sum += at(handle->gain, r, k) * nu[k];
        new_state[r] = sum;
    }
    double new_cov[5][5];
    for (uint32_t r = 0; r < n; ++r)
    {
        for (uint32_t c = 0; c < n; ++c)
        {
            double sum = at(predicted_covariance, r, c);
            for (uint32_t a = 0; a < m; ++a)
            {
                for (uint32_t bb = 0; bb < m; ++bb)
                {
                    // The gain is read by r on the left and by c on the right, which forms K inner
                    // K^T without a transposed copy.
                    sum += at(handle->gain, r, a) * inner[a][bb] * at(handle->gain, c, bb);
                }
            }
            new_cov[r][c] = sum;
        }
    }
    // Outputs written last: they may alias the predicted inputs.
    for (uint32_t r = 0; r < n; ++r)
    {
        at(state_out, r) = static_cast<float>(new_state[r]);
        for (uint32_t c = 0; c < n; ++c)
            at(covariance_out, r, c) = static_cast<float>(new_cov[r][c]);
    }
}
