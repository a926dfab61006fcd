// Utilities shared by the tests of the segmentation library.
#ifndef SEGTRACK_TEST_SUPPORT_H
#define SEGTRACK_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "qdx/error.h"
#include "qdx/matrix.h"
#include "qdx/radar_segmentation.h"
#include "qdx/test_hooks.h"
#include "qdx/vector.h"

namespace segtrack_test
{

inline float& el(qdx_Matrix_R_s* m, uint32_t r, uint32_t c)
{
    return m->data[r * m->stride + c];
}
inline float& el(qdx_Vector_R_s* v, uint32_t i)
{
    return v->data[i * v->stride];
}

// Asserts the current error code and that its location names a unit of the
// library; clears the state.
inline void expect_error(uint32_t code, const char* function = nullptr)
{
    EXPECT_EQ(qdx_error_get(), code);
    const std::string file = qdx_test_error_file();
    EXPECT_EQ(file.rfind("qdxRadarSegmentation/", 0), 0u) << file;
    EXPECT_GT(qdx_test_error_line(), 0u);
    if (function != nullptr)
    {
        EXPECT_STREQ(qdx_test_error_function(), function);
    }
    qdx_error_get_and_clear();
}

// Fails allocation n = 1, 2, ... of make() until it succeeds; every failed
// attempt must leave no allocation behind and report the allocation error.
template <typename Make, typename Destroy>
void expect_create_releases_on_every_failure(Make make, Destroy destroy)
{
    const int64_t live_before = qdx_test_mem_live_count();
    for (uint32_t n = 1;; ++n)
    {
        qdx_error_get_and_clear();
        qdx_test_mem_fail_nth(n);
        auto* handle = make();
        qdx_test_mem_fail_nth(0);
        if (handle != nullptr)
        {
            EXPECT_EQ(qdx_error_get(), QDX_ERROR_NONE);
            destroy(handle);
            EXPECT_GT(n, 1u);
            break;
        }
        ASSERT_EQ(qdx_error_get(), QDX_ERROR_ALLOCATION) << "allocation " << n;
        ASSERT_EQ(qdx_test_mem_live_count(), live_before) << "allocation " << n;
    }
    EXPECT_EQ(qdx_test_mem_live_count(), live_before);
    qdx_error_get_and_clear();
}

// The tracker's time step in the pipeline: the frame period.
constexpr float kPipelineTimeStep = 0.1f;

// The tracker configuration the pipeline uses, for slots tracks of m chirps.
inline qdx_Tracker_Config_t pipeline_tracker_config(uint32_t slots, uint32_t chirps)
{
    return qdx_Tracker_Config_t{
        20,    5, 0.15f, slots, 5, 8, 8, 0.3f, 11.344867f, 0.99f, 0.9f, kPipelineTimeStep,
        0.15f, 1, 40,    3,     3, 3, 5, 7,    3,          chirps};
}

} // namespace segtrack_test

#endif
