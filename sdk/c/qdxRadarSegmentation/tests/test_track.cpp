// Track vectors and the release of partly built handles.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "qdx/radar_segmentation.h"

using segtrack_test::el;
using segtrack_test::expect_error;

namespace
{

// The create arguments are slots, associations per track, then columns and slices of the vital
// store. A vector of zero slots is a valid handle with a null tracks pointer, not a failure, so
// callers can't tell the two apart by looking at tracks.
TEST(TrackVector, SlotsAreSetUpEmpty)
{
    qdx_Track_Vector_s* v = qdx_track_vector_create(3, 8, 16, 40);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->num_slots, 3u);
    EXPECT_EQ(v->stride, 1u);
    EXPECT_EQ(v->num_active, 0u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const qdx_Track_s& t = v->tracks[i];
        // qdx_track_clear gets only the track, yet lowers the vector's num_active; this back
        // pointer links the two.
        EXPECT_EQ(t.owner, v);
        EXPECT_EQ(t.active, 0);
        EXPECT_EQ(t.state->len, 5u);
        EXPECT_EQ(t.covariance->rows, 5u);
        EXPECT_EQ(t.vital_bins->len, 3u);
        EXPECT_EQ(t.vital_store->rows, 3u);
        EXPECT_EQ(t.vital_store->cols, 16u);
        EXPECT_EQ(t.vital_store->slices, 40u);
        EXPECT_EQ(t.associations_len, 8u);
    }
    qdx_track_vector_destroy(v);

    qdx_Track_Vector_s* empty = qdx_track_vector_create(0, 8, 16, 40);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->num_slots, 0u);
    EXPECT_EQ(empty->tracks, nullptr);
    qdx_track_vector_destroy(empty);
    qdx_track_vector_destroy(nullptr);
    qdx_track_destroy(nullptr);
    // The error code is sticky, so one check here covers the calls above, including the destroys
    // of null.
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE);
}

TEST(TrackVector, ClearResetsTheSlotAndKeepsTheCountRight)
{
    qdx_Track_Vector_s* v = qdx_track_vector_create(2, 8, 4, 2);
    ASSERT_NE(v, nullptr);
    qdx_Track_s& t = v->tracks[1];
    t.active = 1;
    t.id = 1;
    t.hits = 7;
    t.misses = 3;
    t.vital_mode = 1;
    t.vital_assoc_count = 2;
    el(t.state, 0) = 1.5f;
    el(t.covariance, 2, 2) = 0.3f;
    t.vital_store->data[5] = qdx_Complex_t{1.0f, 2.0f};
    // The slot was activated by hand, so the count has to be raised by hand too; left at 0, the
    // clear below would report QDX_ERROR_COUNT_BELOW_ZERO.
    v->num_active = 1;

    qdx_track_clear(&t);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_EQ(v->num_active, 0u);
    // The OR is zero only if every one of these fields is zero.
    EXPECT_EQ(t.active | t.id | t.hits | t.misses | t.vital_mode | t.vital_assoc_count, 0u);
    EXPECT_EQ(el(t.state, 0), 0.0f);
    EXPECT_EQ(el(t.covariance, 2, 2), 0.0f);
    EXPECT_EQ(t.vital_store->data[5].im, 0.0f);

    // Clearing an empty slot leaves the count alone.
    v->num_active = 1;
    qdx_track_clear(&v->tracks[0]);
    EXPECT_EQ(v->num_active, 1u);

    // An active track in a vector that counts none: reported, count stays 0.
    v->num_active = 0;
    t.active = 1;
    qdx_track_clear(&t);
    expect_error(QDX_ERROR_COUNT_BELOW_ZERO, "qdx_track_clear");
    EXPECT_EQ(v->num_active, 0u);
    EXPECT_EQ(t.active, 0);
    // Clearing it again, with the vector still counting none, is reported too.
    qdx_track_clear(&t);
    // The slot is already inactive by now, so a count of zero is reported whatever the active flag
    // says.
    expect_error(QDX_ERROR_COUNT_BELOW_ZERO, "qdx_track_clear");
    EXPECT_EQ(v->num_active, 0u);

    // Unlike the destroy functions, clear reports a null pointer as an error.
    qdx_track_clear(nullptr);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_track_clear");
    qdx_track_vector_destroy(v);
}

TEST(CreateFailures, EveryAllocationFailureReleasesWhatWasBuilt)
{
    using segtrack_test::expect_create_releases_on_every_failure;
    // The lambda fixes the arguments, so the helper can repeat the same create and is given the
    // destroy that matches it.
    expect_create_releases_on_every_failure([] { return qdx_track_vector_create(3, 8, 8, 4); },
                                            qdx_track_vector_destroy);
    // In order: gate threshold, gate probability, detection probability and 8 as the last field.
    const qdx_PDAF_Config_t pdaf = {11.3f, 0.99f, 0.9f, 8};
    expect_create_releases_on_every_failure([&] { return qdx_pdaf_create(&pdaf); }, qdx_pdaf_destroy);
    const qdx_VitalProcess_Config_t vital = {40, 3, 0.15f, 5, 7, 3, 16};
    expect_create_releases_on_every_failure([&] { return qdx_vitalprocess_create(&vital); },
                                            qdx_vitalprocess_destroy);
    const qdx_Tracker_Config_t tracker = segtrack_test::pipeline_tracker_config(3, 16);
    expect_create_releases_on_every_failure([&] { return qdx_tracker_create(&tracker); },
                                            qdx_tracker_destroy);
}

TEST(CreateFailures, SuccessfulCreateKeepsTheCallersErrorCode)
{
    // An error is planted first: a create that succeeds must neither clear nor replace it.
    qdx_error_set_internal("caller.c", "caller", 7, QDX_ERROR_DOMAIN);
    const qdx_Tracker_Config_t tracker = segtrack_test::pipeline_tracker_config(2, 16);
    qdx_Tracker_s* h = qdx_tracker_create(&tracker);
    ASSERT_NE(h, nullptr);
    // Read before the destroy, so the check covers create alone, and cleared so that the planted
    // code doesn't reach later tests.
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_DOMAIN);
    qdx_tracker_destroy(h);
}

} // namespace
