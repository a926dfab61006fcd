// Track manager (internal): starts tentative tracks, promotes them into the
// confirmed vector, and keeps the per-frame counts of confirmed tracks.
#ifndef QDX_SEGTRACK_TRACK_MANAGER_H
#define QDX_SEGTRACK_TRACK_MANAGER_H

#include <cstdint>

#include "Tracker.h"

void qdx_trackmanager_run(qdx_Tracker_s* tracker, const qdx_Matrix_R_s* measurements, uint32_t m,
                          qdx_Track_Vector_s* confirmed);

// Starts a track in the first free slot of vector from a measurement row.
void trackmanager_assign(qdx_Tracker_s* tracker, qdx_Track_Vector_s* vector, const qdx_Vector_R_s* row);

void qdx_trackmanager_clear_track(uint32_t slot, qdx_Track_Vector_s* vector);

// True when an active track among the first slots lies within resolution of
// range.
bool qdx_trackmanager_is_trk_in_res_rng(uint32_t slots, const qdx_Track_Vector_s* vector, float range,
                                        float resolution);

// Hits, misses, static detection and vital check of the confirmed tracks.
void trackmanager_bookkeeping(qdx_Tracker_s* tracker, qdx_Track_Vector_s* confirmed,
                              const qdx_Matrix_C_s* rx_spectrum);

// Clears confirmed tracks that missed too often.
void trackmanager_delete_lost(const qdx_Tracker_s* tracker, qdx_Track_Vector_s* confirmed);

#endif
