// Track manager: tentative tracks are started from unassigned moving
// measurements and promoted into the confirmed vector once they were seen
// often enough in their first frames; confirmed tracks count hits and misses
// and go through the vital check when they stop moving.
#include "TrackManager.h"

#include <cmath>

#include "Access.h"
#include "ErrorReport.h"
#include "qdx/matrix.h"
#include "qdx/vector.h"

using segtrack::at;

namespace
{

// Measurement row columns.
constexpr uint32_t kColRange = 0;
constexpr uint32_t kColSpeed = 1;
// State elements.
constexpr uint32_t kStateX = 0;
constexpr uint32_t kStateY = 1;
constexpr uint32_t kStateTurnRate = 4;

qdx_Track_s* first_free(qdx_Track_Vector_s* vector)
{
    for (uint32_t i = 0; i < vector->num_slots; ++i)
    {
        if (vector->tracks[i].active == 0)
            return &vector->tracks[i];
    }
    return nullptr;
}

void promote(qdx_Tracker_s* tracker, qdx_Track_s* tentative, qdx_Track_Vector_s* confirmed)
{
    qdx_Track_s* slot = confirmed != nullptr ? first_free(confirmed) : nullptr;
    if (slot != nullptr)
    {
        qdx_vec_copy_r(tentative->state, slot->state);
        qdx_mat_copy_r(tentative->covariance, slot->covariance);
        slot->id = static_cast<uint32_t>(slot - confirmed->tracks);
        slot->reference_frame = tracker->frame_counter;
        slot->active = 1;
        slot->hits = 1;
        slot->misses = 0;
        slot->num_associated = 0;
        slot->vital_mode = 0;
        slot->vital_assoc_count = 0;
        confirmed->num_active += 1;
        if (tracker->at_rest != nullptr && slot->id < tracker->num_predictions)
            tracker->at_rest[slot->id] = 0;
        if (tracker->drift != nullptr && slot->id < tracker->num_predictions)
            tracker->drift[slot->id] = qdx_Track_Drift_s{};
    }
    qdx_track_clear(tentative);
}

void count_hit_or_miss(qdx_Track_s* track)
{
    if (track->num_associated > 0)
    {
        track->hits += 1;
        track->misses /= 2;
    }
    else
    {
        track->misses += 1;
    }
}

// A track that enters vital mode stands still: with its last speed and turn
// rate the turn model kept moving it, and its angle kept turning until it
// pointed behind the board.
void hold_still(qdx_Track_s* track)
{
    at(track->state, kStateTurnRate) = 0.0f;
}

// A frozen track does not follow its person, and someone hidden behind
// another walker goes on walking. A track that leaves vital mode is as unsure
// of his position as one measured range (the range noise of a moving track),
// so that his measurements pull it onto him within a few frames (the spread
// of a track that never lost him closes up by 3 cm a frame). One whose
// vital check has found a body at rest where it stands keeps its spread:
// that is a sitter who gets up from his seat, or someone passing him, and
// with the wider spread a passer would take the sitter's track.
void reopen_position(const qdx_Tracker_s& tracker, qdx_Track_s* track)
{
    const float range_variance = at(tracker.r_moving, 0, 0);
    at(track->covariance, kStateX, kStateX) += range_variance;
    at(track->covariance, kStateY, kStateY) += range_variance;
}

} // namespace

void qdx_trackmanager_clear_track(uint32_t slot, qdx_Track_Vector_s* vector)
{
    if (vector == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    if (slot >= vector->num_slots)
    {
        SEGTRACK_ERROR(QDX_ERROR_DOMAIN);
        return;
    }
    qdx_track_clear(&vector->tracks[slot]);
}

bool qdx_trackmanager_is_trk_in_res_rng(uint32_t slots, const qdx_Track_Vector_s* vector, float range,
                                        float resolution)
{
    if (vector == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return false;
    }
    const uint32_t count = slots < vector->num_slots ? slots : vector->num_slots;
    for (uint32_t i = 0; i < count; ++i)
    {
        const qdx_Track_s& track = vector->tracks[i];
        if (track.active == 0)
            continue;
        const float e = std::hypot(at(track.state, 0), at(track.state, 1));
        const float low = e - resolution > 0.0f ? e - resolution : 0.0f;
        if (low <= range && range <= e + resolution)
            return true;
    }
    return false;
}

void trackmanager_assign(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector, const qdx_Vector_R_s* row)
{
    if (tracker == nullptr || vector == nullptr || row == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    if (row->len < 6)
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    qdx_Track_s* track = first_free(vector);
    if (track == nullptr)
        return;
    const float r = at(row, 3);
    const float theta = at(row, 4);
    track->id = static_cast<uint32_t>(track - vector->tracks);
    track->active = 1;
    track->reference_frame = tracker->frame_counter;
    track->hits = 1;
    track->misses = 0;
    track->num_associated = 0;
    at(track->state, 0) = std::cos(theta) * r;
    at(track->state, 1) = std::sin(theta) * r;
    at(track->state, 2) = at(row, 5);
    at(track->state, 3) = theta;
    vector->num_active += 1;
}

void qdx_trackmanager_run(qdx_Tracker_s* tracker, const qdx_Matrix_R_s* measurements, uint32_t m,
                          qdx_Track_Vector_s* confirmed)
{
    if (tracker == nullptr || measurements == nullptr || confirmed == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    if (m > measurements->rows)
    {
        SEGTRACK_ERROR(QDX_ERROR_TOO_MANY_ITEMS);
        return;
    }
    qdx_Track_Vector_s* tentative = tracker->tentative;
    const float resolution = tracker->config.resolution_range_m;

    if (tentative->num_active == 0)
    {
        // Every moving measurement starts a track; none can be promoted yet.
        for (uint32_t j = 0; j < m && tentative->num_active < tentative->num_slots; ++j)
        {
            if (at(measurements, j, kColSpeed) == 0.0f)
                continue;
            const qdx_Vector_R_s row = qdx_mat_get_rowview_r(measurements, j);
            trackmanager_assign(tracker, tentative, &row);
        }
        return;
    }

    if (m > 0)
    {
        for (uint32_t i = 0; i < tentative->num_slots; ++i)
        {
            qdx_Track_s& track = tentative->tracks[i];
            if (track.active != 0 && track.num_associated > 0)
                track.hits += 1;
        }
    }
    for (uint32_t u = 0; u < tracker->num_unassigned; ++u)
    {
        if (tentative->num_active >= tentative->num_slots)
            break;
        const uint32_t j = tracker->unassigned[u];
        if (j >= m || at(measurements, j, kColSpeed) == 0.0f)
            continue;
        if (qdx_trackmanager_is_trk_in_res_rng(tentative->num_slots, tentative,
                                               at(measurements, j, kColRange), resolution))
        {
            continue;
        }
        const qdx_Vector_R_s row = qdx_mat_get_rowview_r(measurements, j);
        trackmanager_assign(tracker, tentative, &row);
    }

    const uint32_t hits_needed = tracker->config.confirm_hits;
    const auto window = static_cast<int32_t>(tracker->config.confirm_window);
    for (uint32_t i = 0; i < tentative->num_slots; ++i)
    {
        qdx_Track_s& track = tentative->tracks[i];
        if (track.active == 0)
            continue;
        const int32_t age = tracker->frame_counter + 1 - track.reference_frame;
        if (track.hits <= static_cast<uint32_t>(window) && age >= static_cast<int32_t>(hits_needed) &&
            age <= window)
        {
            if (track.hits >= hits_needed)
            {
                promote(tracker, &track, confirmed);
            }
            else if (age == window)
            {
                qdx_track_clear(&track);
            }
        }
        else if (track.hits < hits_needed && age == window)
        {
            qdx_track_clear(&track);
        }
    }
}

void trackmanager_bookkeeping(qdx_Tracker_s* tracker, qdx_Track_Vector_s* confirmed,
                              const qdx_Matrix_C_s* rx_spectrum)
{
    const qdx_Tracker_Config_t& cfg = tracker->config;
    for (uint32_t i = 0; i < confirmed->num_slots; ++i)
    {
        qdx_Track_s& track = confirmed->tracks[i];
        if (track.active == 0)
            continue;
        if (cfg.vital_check == 0)
        {
            count_hit_or_miss(&track);
            continue;
        }
        const int32_t k = tracker->frame_counter - track.reference_frame;
        const auto static_window = static_cast<int32_t>(cfg.confirm_hits);
        if (track.vital_mode == 0)
        {
            count_hit_or_miss(&track);
            const bool is_static = track.misses >= cfg.static_threshold;
            if (is_static && k == static_window)
            {
                track.vital_mode = 1;
                track.reference_frame = tracker->frame_counter;
                if (tracker->drift != nullptr && i < tracker->num_predictions)
                    tracker->drift[i] = qdx_Track_Drift_s{};
                hold_still(&track);
                vitalprocess_run_at_angle(tracker->vital, &track, &confirmed->num_active, 1,
                                          tracker->frame_counter, rx_spectrum, tracker->second_rx);
            }
            else if (k > static_window)
            {
                track.reference_frame = tracker->frame_counter;
            }
            continue;
        }
        const auto frame_index = static_cast<uint32_t>(k + 1);
        vitalprocess_run_at_angle(tracker->vital, &track, &confirmed->num_active, frame_index,
                                  tracker->frame_counter, rx_spectrum, tracker->second_rx);
        if (track.active == 0)
            continue; // the check dropped it
        uint8_t* at_rest = i < tracker->num_predictions ? &tracker->at_rest[i] : nullptr;
        if (at_rest != nullptr && frame_index == cfg.vital_window)
            *at_rest = 1;
        if (track.num_associated > 0)
            track.vital_assoc_count += 1;
        // Seen again early in the window, or seen walking at any frame of
        // it: so someone who gets up late in a window takes his track with
        // him instead of leaving it frozen at the seat while a new one starts
        // beside him. Walking is a walking speed in range, or measurements
        // drawing away across the line of sight before a body was found at
        // rest there. The track's own turn rate is no sign of walking: the
        // measurements of a sitter who shares his range and speed with
        // someone else jump in angle.
        if (track.vital_mode != 0 && track.vital_assoc_count >= cfg.confirm_hits &&
            (frame_index <= cfg.confirm_window ||
             (track.num_associated > 0 && (tracker_track_walks(track) || tracker_track_drifts(*tracker, i)))))
        {
            track.vital_mode = 0;
            track.reference_frame = tracker->frame_counter;
            qdx_vec_clear_r(track.vital_bins);
            track.hits += track.vital_assoc_count;
            track.vital_assoc_count = 0;
            track.misses /= 10;
            if (at_rest == nullptr || *at_rest == 0)
                reopen_position(*tracker, &track);
            if (at_rest != nullptr)
                *at_rest = 0;
        }
    }
}

void trackmanager_delete_lost(const qdx_Tracker_s* tracker, qdx_Track_Vector_s* confirmed)
{
    const auto margin = static_cast<int64_t>(tracker->config.miss_margin);
    for (uint32_t i = 0; i < confirmed->num_slots; ++i)
    {
        qdx_Track_s& track = confirmed->tracks[i];
        if (track.active == 0)
            continue;
        const int64_t excess = static_cast<int64_t>(track.misses) - margin - static_cast<int64_t>(track.hits);
        if (excess >= 1 || track.misses > tracker->config.max_misses)
        {
            qdx_trackmanager_clear_track(i, confirmed);
        }
    }
}
