// Tracker: one unscented Kalman filter per track, gated measurements shared
// out by probabilistic data association, tentative tracks confirmed by the
// track manager.
#include "Tracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Access.h"
#include "ErrorReport.h"
#include "PDAF.h"
#include "TrackManager.h"
#include "qdx/linalg.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/vector.h"

using segtrack::at;

namespace
{

constexpr uint32_t kStateDim = 5;
constexpr uint32_t kAugDim = 7;
constexpr uint32_t kMeasDim = 3;
constexpr uint32_t kRowLen = 6;       // measurement row
constexpr uint32_t kZColumn = 3;      // z = row columns 3 .. 5
constexpr float kMovingSpeed = 0.05f; // m/s; at or below: static
constexpr float kWalkingSpeed = 0.2f; // m/s

constexpr float kP0[kStateDim] = {1.0f, 1.0f, 0.2f, 0.0349066f, 0.0872665f};
// Range noise: the measured range lies within a cell (0.15 m) of the person.
// 0.25 m^2 lets a track that finds its person again 0.7 m further on close
// up on him within a few frames, and keeps the gate wider than the 0.75 m
// range cap.
constexpr float kRMoving[kMeasDim] = {0.25f, 0.0338f, 0.04f};
constexpr float kRStatic = 0.01f;
constexpr float kQSpeed = 0.0025f;
constexpr float kAccelSd = 3.375f;
constexpr float kTurnAccelSd = 0.3375f;
constexpr float kLateralAccel = 1.5f; // m/s^2
constexpr float kNearestRange = 0.5f; // m
// A person moves about 0.2 m in a frame: a measurement further than this
// from the predicted range is someone else's, even inside the chi-square
// gate (over a metre wide in range), and does not keep a track alive.
constexpr float kMaxRangeStep = 0.75f;       // m
constexpr float kMinLateralVariance = 0.01f; // m^2: 0.1 m across the line of sight
constexpr float kPi = 3.14159265358979323846f;
// Measurements of a still track that draw away from it (see note_drift):
// at least kDriftMinOffset off its bearing, never back by more than
// kDriftSlack, further by kDriftStep in all but one frame of a run of
// confirm_hits frames, and kDriftGrowth further in all.
constexpr float kDriftMinOffset = 0.07f; // rad (4 degrees)
constexpr float kDriftSlack = 0.009f;    // rad (0.5 degrees)
constexpr float kDriftStep = 0.005f;     // rad (0.3 degrees)
constexpr float kDriftGrowth = 0.07f;    // rad (4 degrees)

void set_diagonal(qdx_Matrix_R_s* m, const float* values)
{
    qdx_mat_clear_r(m);
    for (uint32_t i = 0; i < m->rows; ++i)
        at(m, i, i) = values[i];
}

bool prediction_create(qdx_Track_Prediction_s* p)
{
    return SEGTRACK_CREATE(p->state, qdx_vec_create_r(kStateDim)) &&
           SEGTRACK_CREATE(p->covariance, qdx_mat_create_r(kStateDim, kStateDim)) &&
           SEGTRACK_CREATE(p->measurement, qdx_vec_create_r(kMeasDim)) &&
           SEGTRACK_CREATE(p->s, qdx_mat_create_r(kMeasDim, kMeasDim)) &&
           SEGTRACK_CREATE(p->pxz, qdx_mat_create_r(kStateDim, kMeasDim));
}

void prediction_destroy(qdx_Track_Prediction_s* p)
{
    qdx_vec_destroy_r(p->state);
    qdx_mat_destroy_r(p->covariance);
    qdx_vec_destroy_r(p->measurement);
    qdx_mat_destroy_r(p->s);
    qdx_mat_destroy_r(p->pxz);
}

// True when every element is 0; a missing matrix is reported and counts as
// zero, so that P0 takes its place.
bool is_zero_matrix(const qdx_Matrix_R_s* m)
{
    if (m == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return true;
    }
    for (uint32_t r = 0; r < m->rows; ++r)
    {
        for (uint32_t c = 0; c < m->cols; ++c)
        {
            if (at(m, r, c) != 0.0f)
                return false;
        }
    }
    return true;
}

// A NaN gate or probability would gate nothing and give every track NaN weights.
bool config_is_valid(const qdx_Tracker_Config_t& c)
{
    return c.state_dim == kStateDim && c.aug_state_dim == kAugDim && c.meas_dim == kMeasDim &&
           c.pred_meas_len == kMeasDim && c.max_measurements > 0 && c.num_chirps >= 3 && c.vital_window > 0 &&
           c.vital_bins > 0 && c.range_resolution_m > 0.0f && std::isfinite(c.time_step_s) &&
           pdaf_config_is_valid(c.gate_threshold, c.gate_probability, c.detection_probability) &&
           c.blend_factor >= 0.0f && c.blend_factor <= 1.0f && c.resolution_range_m >= 0.0f &&
           std::isfinite(c.resolution_range_m);
}

// The measurement reads the angle psi as the bearing of the position, and the
// motion model moves the position along psi at the radial speed v. The
// update corrects psi from the measured angle but moves the position only
// through its range, so for someone who walks across the line of sight the
// position stayed on its old bearing while psi turned: the model then moved
// it away from the line of sight, and its range lagged the person's by up
// to 0.9 m on the flanks. The position is kept on the bearing psi.
void put_on_bearing(qdx_Vector_R_s* state)
{
    const float r = std::hypot(at(state, 0), at(state, 1));
    const float psi = at(state, 3);
    if (!std::isfinite(r) || !std::isfinite(psi))
        return;
    at(state, 0) = std::cos(psi) * r;
    at(state, 1) = std::sin(psi) * r;
}

// The turn-rate noise is the bearing's acceleration. A person's sideways
// acceleration turns his bearing the faster the nearer he is: someone who
// turns back while walking across 1 m in front changes his bearing rate by
// 2 rad/s within a frame, which a fixed 0.34 rad/s^2 followed only after
// the track had overshot him by 15 degrees or left the view. The noise is
// that of a sideways acceleration of kLateralAccel at the track's range,
// and never below the configured one.
float turn_acceleration_sd(const qdx_Tracker_s& tracker, const qdx_Track_s& track)
{
    const float r = std::hypot(at(track.state, 0), at(track.state, 1));
    const float near = r > kNearestRange ? kLateralAccel / r : kLateralAccel / kNearestRange;
    return std::max(tracker.turn_accel_sd, near);
}

// Keeps the first failure of the run with the step that failed; the error
// state is left clear for the tracks still to come.
void note_failure(qdx_Tracker_s* tracker, const char* step, uint32_t line)
{
    const uint32_t code = qdx_error_get_and_clear();
    if (tracker->failure.code == QDX_ERROR_NONE)
        tracker->failure = qdx_Filter_Failure_s{__FILE__, step, line, code};
}

void raise_failure(const qdx_Tracker_s* tracker)
{
    const qdx_Filter_Failure_s& f = tracker->failure;
    if (f.code != QDX_ERROR_NONE)
        qdx_error_set_internal(f.file, f.step, f.line, f.code);
}

// A track whose filter failed gives no prediction and is ended: its
// covariance would fail again in every later frame.
void end_track(qdx_Track_s* track, qdx_Track_Prediction_s* p)
{
    p->valid = 0;
    track->num_associated = 0;
    qdx_track_clear(track);
}

// Predicts one track into its record; false when a numerical step failed,
// which is noted with the step.
bool predict_track(qdx_Tracker_s* tracker, const qdx_Track_s& track, qdx_Track_Prediction_s* p)
{
    const qdx_Matrix_R_s* cov = is_zero_matrix(track.covariance) ? tracker->p0 : track.covariance;
    // A track in vital mode is someone who stopped (or whom another person
    // hides): it stays where it is, but keeps the gate of a moving track so
    // that he is found again when he walks on.
    const qdx_Matrix_R_s* r = track.vital_mode != 0 ? tracker->r_moving : tracker->r_static;
    // A track that turns but keeps its range is followed across the line of
    // sight only while it is measured: someone who stopped keeps the turn
    // rate of his last steps, and his unmeasured track drifted sideways by a
    // degree a frame until it left the view.
    const bool moving = tracker_track_moves_in_range(track) ||
                        (tracker_track_is_moving(track) && track.misses < tracker->config.static_threshold);
    if (track.vital_mode == 0 && moving)
    {
        qdx_vec_clear_r(tracker->aug_state);
        for (uint32_t i = 0; i < kStateDim; ++i)
            at(tracker->aug_state, i) = at(track.state, i);
        qdx_mat_clear_r(tracker->aug_covariance);
        qdx_mat_blit_r(cov, tracker->aug_covariance, 0, 0);
        at(tracker->aug_covariance, 5, 5) = tracker->accel_sd * tracker->accel_sd;
        const float turn_sd = turn_acceleration_sd(*tracker, track);
        at(tracker->aug_covariance, 6, 6) = turn_sd * turn_sd;
        if (!SEGTRACK_STEP(qdx_ukfpredict_run(tracker->predict, tracker->aug_state, tracker->aug_covariance,
                                              tracker->q, p->state, p->covariance)))
        {
            note_failure(tracker, "qdx_ukfpredict_run", __LINE__);
            return false;
        }
        put_on_bearing(p->state);
        r = tracker->r_moving;
    }
    else
    {
        qdx_vec_copy_r(track.state, p->state);
        qdx_mat_copy_r(cov, p->covariance);
    }
    if (!SEGTRACK_STEP(
            qdx_ukfmeas_run(tracker->meas, p->state, p->covariance, r, p->measurement, p->s, p->pxz)))
    {
        note_failure(tracker, "qdx_ukfmeas_run", __LINE__);
        return false;
    }
    qdx_mat_add_r(p->covariance, tracker->q, p->covariance);
    return true;
}

// The gates are wide (R is 0.25 m^2 in range and 0.034 rad^2 in angle), so a
// track's gate often holds a second person 1-3 m away. Left in, that
// person's measurement only pulls the track off and never starts a track of
// its own. A gated measurement whose range lies more than two resolution
// ranges from the track's nearest measurement is someone else: it leaves the
// gate and joins the unassigned measurements.
void release_other_people(qdx_Tracker_s* tracker, const qdx_Track_Vector_s* vector,
                          const qdx_Matrix_R_s* measurements, uint32_t m)
{
    const float apart = 2.0f * tracker->config.resolution_range_m;
    for (uint32_t t = 0; t < vector->num_slots; ++t)
    {
        if (vector->tracks[t].active == 0)
            continue;
        uint32_t best = m;
        for (uint32_t j = 0; j < m; ++j)
        {
            if (at(tracker->gates, t, j) != 0.0f &&
                (best == m || at(tracker->distances, t, j) < at(tracker->distances, t, best)))
            {
                best = j;
            }
        }
        if (best == m)
            continue;
        const float best_range = at(measurements, best, kZColumn);
        for (uint32_t j = 0; j < m; ++j)
        {
            if (at(tracker->gates, t, j) == 0.0f ||
                !(std::fabs(at(measurements, j, kZColumn) - best_range) > apart))
                continue;
            at(tracker->gates, t, j) = 0.0f;
            tracker->gate_counts[j] = 0;
            tracker->unassigned[tracker->num_unassigned++] = j;
        }
    }
}

// A person who turns back changes his radial speed by up to twice his
// walking speed within a frame or two, far outside the speed gate, while
// his range and angle stay where the track predicts him. A track that gates
// nothing takes the nearest unassigned measurement that its range and angle
// gate alone admits (chi-square, 2 degrees of freedom, 99 %) and its
// measured speed, so that it turns with him instead of running on at the
// old speed while a new track starts beside it.
constexpr float kPositionGate = 9.21034f;

void take_turned_back(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector, const qdx_Matrix_R_s* measurements,
                      uint32_t m)
{
    for (uint32_t t = 0; t < vector->num_slots && tracker->num_unassigned > 0; ++t)
    {
        qdx_Track_Prediction_s& p = tracker->predictions[t];
        if (vector->tracks[t].active == 0 || p.valid == 0)
            continue;
        bool gated = false;
        for (uint32_t j = 0; j < m && !gated; ++j)
            gated = at(tracker->gates, t, j) != 0.0f;
        if (gated)
            continue;
        const float a = at(p.s, 0, 0), b = at(p.s, 0, 1), c = at(p.s, 1, 0), d = at(p.s, 1, 1);
        const float det = a * d - b * c;
        if (!(det > 0.0f))
            continue;
        uint32_t best = tracker->num_unassigned;
        float best_d2 = kPositionGate;
        for (uint32_t u = 0; u < tracker->num_unassigned; ++u)
        {
            const uint32_t j = tracker->unassigned[u];
            const float nr = at(measurements, j, kZColumn) - at(p.measurement, 0);
            const float na = at(measurements, j, kZColumn + 1) - at(p.measurement, 1);
            const float d2 = (d * nr * nr - (b + c) * nr * na + a * na * na) / det;
            if (std::fabs(nr) <= kMaxRangeStep && d2 <= best_d2)
            {
                best = u;
                best_d2 = d2;
            }
        }
        if (best == tracker->num_unassigned)
            continue;
        const uint32_t j = tracker->unassigned[best];
        tracker->unassigned[best] = tracker->unassigned[--tracker->num_unassigned];
        at(tracker->gates, t, j) = 1.0f;
        at(tracker->distances, t, j) = best_d2;
        tracker->gate_counts[j] = 1;
        const float speed = at(measurements, j, kZColumn + 2);
        at(p.state, 2) = speed;
        at(p.measurement, 2) = speed;
    }
}

// Distances and gates of every active, predicted slot; each measurement
// stays with the nearest track that gates it.
void tracker_gating(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector, const qdx_Matrix_R_s* measurements,
                    uint32_t m)
{
    const float threshold = tracker->config.gate_threshold;
    qdx_mat_clear_r(tracker->gates);
    qdx_mat_clear_r(tracker->distances);
    for (uint32_t t = 0; t < vector->num_slots; ++t)
    {
        if (vector->tracks[t].active == 0)
            continue;
        qdx_Track_Prediction_s& p = tracker->predictions[t];
        if (p.valid == 0)
            continue;
        if (!SEGTRACK_STEP(qdx_la_invert_r(p.s, tracker->s_inverse)))
        {
            note_failure(tracker, "tracker_gating", __LINE__);
            end_track(&vector->tracks[t], &p);
            continue;
        }
        for (uint32_t j = 0; j < m; ++j)
        {
            float nu[kMeasDim];
            for (uint32_t k = 0; k < kMeasDim; ++k)
            {
                nu[k] = at(measurements, j, kZColumn + k) - at(p.measurement, k);
            }
            float d2 = 0.0f;
            for (uint32_t a = 0; a < kMeasDim; ++a)
            {
                for (uint32_t b = 0; b < kMeasDim; ++b)
                    d2 += nu[a] * at(tracker->s_inverse, a, b) * nu[b];
            }
            at(tracker->distances, t, j) = d2;
            at(tracker->gates, t, j) = d2 <= threshold && std::fabs(nu[0]) <= kMaxRangeStep ? 1.0f : 0.0f;
        }
    }
    tracker->num_unassigned = 0;
    for (uint32_t j = 0; j < m; ++j)
    {
        uint32_t nearest = vector->num_slots;
        uint32_t count = 0;
        for (uint32_t t = 0; t < vector->num_slots; ++t)
        {
            if (at(tracker->gates, t, j) == 0.0f)
                continue;
            ++count;
            if (nearest == vector->num_slots ||
                at(tracker->distances, t, j) < at(tracker->distances, nearest, j))
            {
                nearest = t;
            }
        }
        tracker->gate_counts[j] = count;
        if (count == 0)
        {
            tracker->unassigned[tracker->num_unassigned++] = j;
            continue;
        }
        for (uint32_t t = 0; t < vector->num_slots; ++t)
        {
            if (t != nearest)
                at(tracker->gates, t, j) = 0.0f;
        }
    }
    release_other_people(tracker, vector, measurements, m);
    take_turned_back(tracker, vector, measurements, m);
    for (uint32_t t = 0; t < vector->num_slots; ++t)
    {
        qdx_Track_s& track = vector->tracks[t];
        track.num_associated = 0;
        if (track.active == 0)
            continue;
        for (uint32_t j = 0; j < m && track.num_associated < track.associations_len; ++j)
        {
            if (at(tracker->gates, t, j) != 0.0f)
                track.associations[track.num_associated++] = j;
        }
    }
}

void blend_towards_prediction(float keep, qdx_Track_s* track, const qdx_Track_Prediction_s& p)
{
    const float move = 1.0f - keep;
    for (uint32_t i = 0; i < kStateDim; ++i)
    {
        at(track->state, i) = keep * at(track->state, i) + move * at(p.state, i);
        for (uint32_t c = 0; c < kStateDim; ++c)
        {
            at(track->covariance, i, c) = keep * at(track->covariance, i, c) + move * at(p.covariance, i, c);
        }
    }
    put_on_bearing(track->state);
}

// A track in vital mode is someone at rest: a measurement that does not
// give it a walking speed, or draw away from it across the line of sight,
// does not move it. Someone else at his range and speed shares his
// measurement, whose angle then lies between theirs and jumps from frame to
// frame and would drag the still track across the view.
void keep_still(qdx_Track_s* track, const qdx_Track_Prediction_s& p)
{
    for (const uint32_t i : {0u, 1u, 3u})
        at(track->state, i) = at(p.state, i);
    at(track->state, 4) = 0.0f;
}

// Of the track's measurements this frame, the angle nearest its held
// bearing, less that bearing.
float nearest_offset(const qdx_Track_s& track, const qdx_Matrix_R_s* measurements,
                     const qdx_Track_Prediction_s& p)
{
    float nearest = 0.0f;
    for (uint32_t i = 0; i < track.num_associated; ++i)
    {
        const float offset = std::remainder(
            at(measurements, track.associations[i], kZColumn + 1) - at(p.state, 3), 2.0f * kPi);
        if (i == 0 || std::fabs(offset) < std::fabs(nearest))
            nearest = offset;
    }
    return nearest;
}

// Someone who walks across the line of sight has no radial speed, but his
// measurements draw away from his still track to one side, further frame
// after frame. The measurement that someone at rest shares with a passer
// lies off his seat too, but it jumps from side to side, or holds its angle
// and jumps now and then; measurements near the seat end the count.
void note_drift(qdx_Track_Drift_s* d, const qdx_Track_s& track, const qdx_Matrix_R_s* measurements,
                const qdx_Track_Prediction_s& p)
{
    const float offset = nearest_offset(track, measurements, p);
    if (std::fabs(offset) < kDriftMinOffset)
    {
        *d = qdx_Track_Drift_s{};
        return;
    }
    if (d->frames > 0 && (offset > 0.0f) == (d->last_offset > 0.0f) &&
        std::fabs(offset) >= std::fabs(d->last_offset) - kDriftSlack)
    {
        d->frames += 1;
        if (std::fabs(offset) >= std::fabs(d->last_offset) + kDriftStep)
            d->steps += 1;
        d->last_offset = offset;
        return;
    }
    *d = qdx_Track_Drift_s{offset, offset, 1, 0};
}

// The measurement holds the angle psi but nothing measures where the
// position lies across the line of sight, so that variance would stay at
// P0's 1 m^2; the measured range is then matched by the mean of hypot(x, y)
// over a spread that wide, which puts hypot of the estimate short of the
// measured range by about half the lateral variance over the range (0.3 m
// at 1.5 m). In this model the position's bearing is the angle psi, so its
// spread across the line of sight is bounded by range^2 x var(psi): the
// covariance is scaled across the line of sight down to that bound (a
// congruence, so it stays positive semi-definite).
void bound_lateral_variance(qdx_Track_s* track)
{
    const float x = at(track->state, 0);
    const float y = at(track->state, 1);
    const float r = std::hypot(x, y);
    if (!(r > 1e-3f))
        return;
    const float lateral[2] = {-y / r, x / r};
    float variance = 0.0f;
    for (uint32_t a = 0; a < 2; ++a)
    {
        for (uint32_t b = 0; b < 2; ++b)
            variance += lateral[a] * at(track->covariance, a, b) * lateral[b];
    }
    // The floor keeps the bound from collapsing the covariance to rank 4
    // near the sensor, where range^2 x var(psi) goes to zero.
    const float bound = std::max(r * r * at(track->covariance, 3, 3), kMinLateralVariance);
    if (!(variance > bound))
        return;
    const float shrink = std::sqrt(bound / variance) - 1.0f;
    // T = I + shrink l l^T on the position block; P := T P T^T.
    float t[kStateDim][kStateDim] = {};
    for (uint32_t i = 0; i < kStateDim; ++i)
        t[i][i] = 1.0f;
    for (uint32_t a = 0; a < 2; ++a)
    {
        for (uint32_t b = 0; b < 2; ++b)
            t[a][b] += shrink * lateral[a] * lateral[b];
    }
    float tp[kStateDim][kStateDim] = {};
    for (uint32_t i = 0; i < kStateDim; ++i)
    {
        for (uint32_t j = 0; j < kStateDim; ++j)
        {
            for (uint32_t k = 0; k < kStateDim; ++k)
                tp[i][j] += t[i][k] * at(track->covariance, k, j);
        }
    }
    for (uint32_t i = 0; i < kStateDim; ++i)
    {
        for (uint32_t j = 0; j < kStateDim; ++j)
        {
            float sum = 0.0f;
            for (uint32_t k = 0; k < kStateDim; ++k)
                sum += tp[i][k] * t[j][k];
            at(track->covariance, i, j) = sum;
        }
    }
}

} // namespace

// A track moves when its range or its bearing changes: someone who walks
// across the line of sight has a radial speed near zero but a turn rate.
bool tracker_track_is_moving(const qdx_Track_s& track)
{
    const float r = std::hypot(at(track.state, 0), at(track.state, 1));
    return tracker_track_moves_in_range(track) || std::fabs(at(track.state, 4)) * r > kMovingSpeed;
}

bool tracker_track_moves_in_range(const qdx_Track_s& track)
{
    return std::fabs(at(track.state, 2)) > kMovingSpeed;
}

// A sitter's measured speed reads a Doppler bin (0.08 m/s) off now and then,
// from his breathing or from someone else in his cell; someone who walks off
// moves at several times that.
bool tracker_track_walks(const qdx_Track_s& track)
{
    return std::fabs(at(track.state, 2)) >= kWalkingSpeed;
}

// Only before the track's vital check has found a body at rest: a sitter's
// seat is known, and what moves off it is someone else.
bool tracker_track_drifts(const qdx_Tracker_s& tracker, uint32_t slot)
{
    if (tracker.drift == nullptr || tracker.at_rest == nullptr || slot >= tracker.num_predictions ||
        tracker.at_rest[slot] != 0)
        return false;
    const qdx_Track_Drift_s& d = tracker.drift[slot];
    return d.frames >= tracker.config.confirm_hits && d.steps + 1 >= tracker.config.confirm_hits &&
           std::fabs(d.last_offset) - std::fabs(d.first_offset) >= kDriftGrowth;
}

void tracker_predict(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector)
{
    if (tracker == nullptr || vector == nullptr || tracker->predictions == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    for (uint32_t t = 0; t < vector->num_slots && t < tracker->num_predictions; ++t)
    {
        qdx_Track_s& track = vector->tracks[t];
        qdx_Track_Prediction_s& p = tracker->predictions[t];
        p.valid = 0;
        if (track.active == 0)
            continue;
        const uint32_t earlier = qdx_error_get_and_clear();
        if (predict_track(tracker, track, &p))
            p.valid = 1;
        else
            end_track(&track, &p);
        if (earlier != QDX_ERROR_NONE)
            SEGTRACK_ERROR(earlier);
    }
    raise_failure(tracker);
}

void tracker_update_tracks(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector,
                           const qdx_Matrix_R_s* measurements, uint32_t m)
{
    tracker_gating(tracker, vector, measurements, m);
    const float keep = tracker->config.blend_factor;
    for (uint32_t t = 0; t < vector->num_slots; ++t)
    {
        qdx_Track_s& track = vector->tracks[t];
        if (track.active == 0)
            continue;
        const qdx_Track_Prediction_s& p = tracker->predictions[t];
        if (p.valid == 0)
        {
            // No usable prediction: leave the estimate, count no measurement.
            track.num_associated = 0;
            continue;
        }
        if (track.num_associated == 0)
        {
            blend_towards_prediction(keep, &track, p);
            continue;
        }
        for (uint32_t i = 0; i < track.num_associated; ++i)
        {
            for (uint32_t k = 0; k < kMeasDim; ++k)
            {
                at(tracker->gated, i, k) = at(measurements, track.associations[i], kZColumn + k);
            }
        }
        if (track.vital_mode != 0 && tracker->drift != nullptr && t < tracker->num_predictions)
            note_drift(&tracker->drift[t], track, measurements, p);
        const uint32_t earlier = qdx_error_get_and_clear();
        qdx_pdaf_run(tracker->pdaf, p.state, p.covariance, p.measurement, p.s, p.pxz, tracker->gated,
                     track.num_associated, track.covariance, track.state);
        if (qdx_error_get() != QDX_ERROR_NONE)
        {
            note_failure(tracker, "qdx_pdaf_run", __LINE__);
            end_track(&track, &tracker->predictions[t]);
        }
        else
        {
            if (track.vital_mode != 0 && !tracker_track_walks(track) && !tracker_track_drifts(*tracker, t))
                keep_still(&track, p);
            put_on_bearing(track.state);
            bound_lateral_variance(&track);
        }
        if (earlier != QDX_ERROR_NONE)
        {
            SEGTRACK_ERROR(earlier);
        }
    }
    raise_failure(tracker);
}

// Exported functions (C linkage from their declarations in the header).

qdx_Tracker_s* qdx_tracker_create(const qdx_Tracker_Config_t* config)
{
    if (config == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return nullptr;
    }
    if (!config_is_valid(*config))
    {
        SEGTRACK_ERROR(QDX_ERROR_INVALID_CONFIG);
        return nullptr;
    }
    auto* tracker = static_cast<qdx_Tracker_s*>(qdx_mem_calloc(1, sizeof(qdx_Tracker_s)));
    if (tracker == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    const qdx_Tracker_Config_t& c = *config;
    tracker->config = c;
    tracker->frame_counter = -1;
    tracker->accel_sd = kAccelSd;
    tracker->turn_accel_sd = kTurnAccelSd;
    const uint32_t slots = c.max_tracks;
    const uint32_t max_m = c.max_measurements;
    const qdx_PDAF_Config_t pdaf_config = {c.gate_threshold, c.gate_probability, c.detection_probability,
                                           max_m};
    const qdx_VitalProcess_Config_t vital_config = {c.vital_window, c.vital_bins,    c.range_resolution_m,
                                                    c.state_dim,    c.aug_state_dim, c.meas_dim,
                                                    c.num_chirps};
    bool ok = SEGTRACK_CREATE(tracker->tentative,
                              qdx_track_vector_create(slots, max_m, c.num_chirps, c.vital_window)) &&
              SEGTRACK_CREATE(tracker->predict,
                              qdx_ukfpredict_create(c.aug_state_dim, c.state_dim, c.time_step_s)) &&
              SEGTRACK_CREATE(tracker->meas, qdx_ukfmeas_create(c.state_dim, c.meas_dim)) &&
              SEGTRACK_CREATE(tracker->p0, qdx_mat_create_r(kStateDim, kStateDim)) &&
              SEGTRACK_CREATE(tracker->r_moving, qdx_mat_create_r(kMeasDim, kMeasDim)) &&
              SEGTRACK_CREATE(tracker->r_static, qdx_mat_create_r(kMeasDim, kMeasDim)) &&
              SEGTRACK_CREATE(tracker->q, qdx_mat_create_r(kStateDim, kStateDim)) &&
              SEGTRACK_CREATE(tracker->distances, qdx_mat_create_r(slots, max_m)) &&
              SEGTRACK_CREATE(tracker->gates, qdx_mat_create_r(slots, max_m)) &&
              SEGTRACK_CREATE(tracker->gate_counts,
                              static_cast<uint32_t*>(qdx_mem_calloc(max_m, sizeof(uint32_t)))) &&
              SEGTRACK_CREATE(tracker->unassigned,
                              static_cast<uint32_t*>(qdx_mem_calloc(max_m, sizeof(uint32_t)))) &&
              SEGTRACK_CREATE(tracker->reused, qdx_mat_create_r(max_m, kRowLen)) &&
              SEGTRACK_CREATE(tracker->pdaf, qdx_pdaf_create(&pdaf_config)) &&
              SEGTRACK_CREATE(tracker->vital, qdx_vitalprocess_create(&vital_config)) &&
              SEGTRACK_CREATE(tracker->aug_state, qdx_vec_create_r(kAugDim)) &&
              SEGTRACK_CREATE(tracker->aug_covariance, qdx_mat_create_r(kAugDim, kAugDim)) &&
              SEGTRACK_CREATE(tracker->s_inverse, qdx_mat_create_r(kMeasDim, kMeasDim)) &&
              SEGTRACK_CREATE(tracker->gated, qdx_mat_create_r(max_m, kMeasDim));
    if (ok && slots > 0)
    {
        ok = SEGTRACK_CREATE(tracker->at_rest,
                             static_cast<uint8_t*>(qdx_mem_calloc(slots, sizeof(uint8_t)))) &&
             SEGTRACK_CREATE(tracker->drift, static_cast<qdx_Track_Drift_s*>(
                                                 qdx_mem_calloc(slots, sizeof(qdx_Track_Drift_s))));
    }
    if (ok && slots > 0)
    {
        ok = SEGTRACK_CREATE(tracker->predictions, static_cast<qdx_Track_Prediction_s*>(qdx_mem_calloc(
                                                       slots, sizeof(qdx_Track_Prediction_s))));
        if (ok)
            tracker->num_predictions = slots;
        for (uint32_t i = 0; ok && i < slots; ++i)
            ok = prediction_create(&tracker->predictions[i]);
    }
    if (!ok)
    {
        qdx_tracker_destroy(tracker);
        return nullptr;
    }
    set_diagonal(tracker->p0, kP0);
    set_diagonal(tracker->r_moving, kRMoving);
    const float r_static[kMeasDim] = {kRStatic, kRStatic, kRStatic};
    set_diagonal(tracker->r_static, r_static);
    at(tracker->q, 2, 2) = kQSpeed;
    return tracker;
}

void qdx_tracker_destroy(qdx_Tracker_s* tracker)
{
    if (tracker == nullptr)
    {
        return;
    }
    qdx_track_vector_destroy(tracker->tentative);
    qdx_ukfpredict_destroy(tracker->predict);
    qdx_ukfmeas_destroy(tracker->meas);
    qdx_mat_destroy_r(tracker->p0);
    qdx_mat_destroy_r(tracker->r_moving);
    qdx_mat_destroy_r(tracker->r_static);
    qdx_mat_destroy_r(tracker->q);
    if (tracker->predictions != nullptr)
    {
        for (uint32_t i = 0; i < tracker->num_predictions; ++i)
        {
            prediction_destroy(&tracker->predictions[i]);
        }
        qdx_mem_free(tracker->predictions);
    }
    qdx_mem_free(tracker->at_rest);
    qdx_mem_free(tracker->drift);
    qdx_mat_destroy_r(tracker->distances);
    qdx_mat_destroy_r(tracker->gates);
    qdx_mem_free(tracker->gate_counts);
    qdx_mem_free(tracker->unassigned);
    qdx_mat_destroy_r(tracker->reused);
    qdx_pdaf_destroy(tracker->pdaf);
    qdx_vitalprocess_destroy(tracker->vital);
    qdx_vec_destroy_r(tracker->aug_state);
    qdx_mat_destroy_r(tracker->aug_covariance);
    qdx_mat_destroy_r(tracker->s_inverse);
    qdx_mat_destroy_r(tracker->gated);
    qdx_mem_free(tracker);
}

namespace
{

// One frame of checked arguments.
void tracker_run_frame(qdx_Tracker_s* tracker, const qdx_Matrix_R_s* measurements, uint32_t m,
                       const qdx_Matrix_C_s* rx_spectrum, qdx_Track_Vector_s* confirmed);

} // namespace

void tracker_run_with_antennas(qdx_Tracker_s* tracker, const qdx_Matrix_R_s* measurements, uint32_t m,
                               const qdx_Matrix_C_s* rx_spectrum, const qdx_Matrix_C_s* second_rx,
                               qdx_Track_Vector_s* confirmed)
{
    if (tracker != nullptr && rx_spectrum != nullptr && second_rx != nullptr &&
        second_rx->rows == rx_spectrum->rows && second_rx->cols == rx_spectrum->cols)
        tracker->second_rx = second_rx;
    qdx_tracker_run(tracker, measurements, m, rx_spectrum, confirmed);
    if (tracker != nullptr)
        tracker->second_rx = nullptr;
}

void qdx_tracker_run(qdx_Tracker_s* tracker, const qdx_Matrix_R_s* measurements, uint32_t m,
                     const qdx_Matrix_C_s* rx_spectrum, qdx_Track_Vector_s* confirmed)
{
    if (tracker == nullptr || measurements == nullptr || rx_spectrum == nullptr || confirmed == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    const qdx_Tracker_Config_t& cfg = tracker->config;
    if (m > measurements->rows || m > cfg.max_measurements)
    {
        SEGTRACK_ERROR(QDX_ERROR_TOO_MANY_ITEMS);
        return;
    }
    if (measurements->cols < kRowLen || rx_spectrum->cols != cfg.num_chirps || rx_spectrum->rows == 0 ||
        confirmed->num_slots > tracker->num_predictions ||
        (confirmed->num_slots > 0 && confirmed->tracks == nullptr))
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    for (uint32_t i = 0; i < confirmed->num_slots; ++i)
    {
        const qdx_Track_s& t = confirmed->tracks[i];
        if (t.state == nullptr || t.covariance == nullptr || t.associations == nullptr ||
            t.associations_len < cfg.max_measurements || t.vital_store == nullptr)
        {
            SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
            return;
        }
    }

    tracker->failure = qdx_Filter_Failure_s{};
    tracker_run_frame(tracker, measurements, m, rx_spectrum, confirmed);
    raise_failure(tracker);
}

namespace
{

void tracker_run_frame(qdx_Tracker_s* tracker, const qdx_Matrix_R_s* measurements, uint32_t m,
                       const qdx_Matrix_C_s* rx_spectrum, qdx_Track_Vector_s* confirmed)
{
    const qdx_Tracker_Config_t& cfg = tracker->config;
    tracker->frame_counter += 1;
    qdx_Track_Vector_s* tentative = tracker->tentative;

    if (confirmed->num_active == 0)
    {
        // Without confirmed tracks the frame only feeds the tentative tracks.
        tracker->num_unassigned = 0;
        if (tentative->num_active > 0)
        {
            tracker_predict(tracker, tentative);
            tracker_update_tracks(tracker, tentative, measurements, m);
        }
        qdx_trackmanager_run(tracker, measurements, m, confirmed);
        tracker->num_unassigned = 0;
        return;
    }

    tracker->num_unassigned = 0;
    tracker_predict(tracker, confirmed);
    tracker_update_tracks(tracker, confirmed, measurements, m);

    uint32_t a = 0;
    if (tracker->num_unassigned > 0 && confirmed->num_active < cfg.max_tracks)
    {
        for (uint32_t u = 0; u < tracker->num_unassigned; ++u)
        {
            const uint32_t j = tracker->unassigned[u];
            if (at(measurements, j, 1) == 0.0f)
                continue;
            if (qdx_trackmanager_is_trk_in_res_rng(confirmed->num_slots, confirmed, at(measurements, j, 0),
                                                   cfg.resolution_range_m))
            {
                continue;
            }
            for (uint32_t c = 0; c < kRowLen; ++c)
                at(tracker->reused, a, c) = at(measurements, j, c);
            ++a;
        }
    }
    tracker->num_unassigned = 0;
    if (tentative->num_active > 0)
    {
        tracker_predict(tracker, tentative);
        tracker_update_tracks(tracker, tentative, tracker->reused, a);
    }
    qdx_trackmanager_run(tracker, tracker->reused, a, confirmed);
    tracker->num_unassigned = 0;

    trackmanager_bookkeeping(tracker, confirmed, rx_spectrum);
    trackmanager_delete_lost(tracker, confirmed);
}

} // namespace
