// Track records and track vectors.
#include <cstring>

#include "ErrorReport.h"
#include "qdx/cube.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/radar_segmentation.h"
#include "qdx/vector.h"

namespace
{

// Has to match the tracker's own kStateDim: the tracker copies and blends predictions of that size
// into state and covariance, element by element.
constexpr uint32_t kStateDim = 5;
constexpr uint32_t kVitalBins = 3;

// Sets up one slot; on failure the slot keeps what was built so far and the
// vector's destroy releases it.
void qdx_track_init(qdx_Track_s* track, qdx_Track_Vector_s* owner, uint32_t buffer_len, uint32_t num_chirps,
                    uint32_t window)
{
    if (track == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    // The back pointer lets qdx_track_clear lower the count of the vector that holds the slot.
    track->owner = owner;
    // Gating stops filling associations at this length, and qdx_tracker_run rejects a confirmed
    // track whose length is below max_measurements.
    track->associations_len = buffer_len;
    if (!SEGTRACK_CREATE(track->covariance, qdx_mat_create_r(kStateDim, kStateDim)))
        return;
    if (!SEGTRACK_CREATE(track->state, qdx_vec_create_r(kStateDim)))
        return;
    if (!SEGTRACK_CREATE(track->vital_bins, qdx_vec_create_r(kVitalBins)))
        return;
    if (!SEGTRACK_CREATE(track->vital_store, qdx_cube_create_c(kVitalBins, num_chirps, window)))
    {
        return;
    }
    // A length of 0 still allocates one element, so a null pointer can only mean failure;
    // associations_len stays 0 and the element is not used.
    if (!SEGTRACK_CREATE(track->associations, static_cast<uint32_t*>(qdx_mem_calloc(
                                                  buffer_len == 0 ? 1 : buffer_len, sizeof(uint32_t)))))
    {
        return;
    }
}

} // namespace

// Exported functions (C linkage from their declarations in the header).

qdx_Track_Vector_s* qdx_track_vector_create(uint32_t slots, uint32_t buffer_len, uint32_t num_chirps,
                                            uint32_t window)
{
    // Zeroed memory matters here: a half-built vector reaches destroy with null pointers and no
    // slots instead of garbage.
    auto* vector = static_cast<qdx_Track_Vector_s*>(qdx_mem_calloc(1, sizeof(qdx_Track_Vector_s)));
    if (vector == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    vector->stride = 1;
    if (slots == 0)
    {
        return vector;
    }
    if (!SEGTRACK_CREATE(vector->tracks,
                         static_cast<qdx_Track_s*>(qdx_mem_calloc(slots, sizeof(qdx_Track_s)))))
    {
        qdx_track_vector_destroy(vector);
        return nullptr;
    }
    // Set after the array exists but before the slots are built, so that a failure at slot 2 of 4
    // makes destroy visit all four, the last one still zeroed.
    vector->num_slots = slots;
    for (uint32_t i = 0; i < slots; ++i)
    {
        if (!SEGTRACK_STEP(qdx_track_init(&vector->tracks[i], vector, buffer_len, num_chirps, window)))
        {
            qdx_track_vector_destroy(vector);
            return nullptr;
        }
    }
    return vector;
}

void qdx_track_vector_destroy(qdx_Track_Vector_s* vector)
{
    if (vector == nullptr)
    {
        return;
    }
    if (vector->tracks != nullptr)
    {
        // The slots' buffers go first, since their pointers live in the array that is freed next.
        for (uint32_t i = 0; i < vector->num_slots; ++i)
        {
            qdx_track_destroy(&vector->tracks[i]);
        }
        qdx_mem_free(vector->tracks);
    }
    qdx_mem_free(vector);
}

void qdx_track_destroy(qdx_Track_s* track)
{
    if (track == nullptr)
    {
        return;
    }
    qdx_mat_destroy_r(track->covariance);
    qdx_vec_destroy_r(track->state);
    qdx_vec_destroy_r(track->vital_bins);
    qdx_cube_destroy_c(track->vital_store);
    qdx_mem_free(track->associations);
    // The slot itself belongs to the vector and outlives this call, so it must not keep freed
    // addresses; qdx_track_clear tests these pointers before use.
    track->covariance = nullptr;
    track->state = nullptr;
    track->vital_bins = nullptr;
    track->vital_store = nullptr;
    track->associations = nullptr;
}

void qdx_track_clear(qdx_Track_s* track)
{
    if (track == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    // Only an active track counts in its owner; clearing an empty slot must
    // not move the count.
    const bool was_active = track->active != 0;
    track->id = 0;
    // From here first_free can hand the slot out again; its buffers, owner and associations_len
    // stay.
    track->active = 0;
    track->misses = 0;
    track->hits = 0;
    track->reference_frame = 0;
    track->num_associated = 0;
    track->vital_mode = 0;
    track->vital_assoc_count = 0;
    // trackmanager_assign writes elements 0 to 3 only, so the turn rate of a new track is 0
    // because of this clear.
    if (track->state != nullptr)
        qdx_vec_clear_r(track->state);
    // An all-zero covariance makes predict_track start from P0; a leftover one would pass to the
    // slot's next track.
    if (track->covariance != nullptr)
        qdx_mat_clear_r(track->covariance);
    if (track->vital_bins != nullptr)
        qdx_vec_clear_r(track->vital_bins);
    if (track->vital_store != nullptr)
        qdx_cube_clear_c(track->vital_store);
    if (track->associations != nullptr && track->associations_len > 0)
    {
        std::memset(track->associations, 0, track->associations_len * sizeof(uint32_t));
    }
    if (track->owner == nullptr)
    {
        return;
    }
    // A vector that counts no active track has nothing to clear, whether
    // the slot was cleared before or not.
    if (track->owner->num_active == 0)
    {
        SEGTRACK_ERROR(QDX_ERROR_COUNT_BELOW_ZERO);
        return;
    }
    // With 3 active tracks, clearing one leaves 2, and clearing the same slot again still leaves
    // 2.
    if (was_active)
        track->owner->num_active -= 1;
}
