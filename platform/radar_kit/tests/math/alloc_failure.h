// Checks that a create function cleans up after a failed allocation.
#ifndef QDX_TESTS_MATH_ALLOC_FAILURE_H
#define QDX_TESTS_MATH_ALLOC_FAILURE_H

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "qdx/error.h"
#include "qdx/test_hooks.h"

namespace qdx_test
{

// Fails the n-th allocation for n = 1, 2, ... until creation succeeds. Each
// failed creation must report an allocation error and leave no allocation
// behind. `createAndDestroy` creates its object, destroys it again and returns
// whether creation succeeded.
inline void expectFailedCreatesReleaseEverything(const std::function<bool()>& createAndDestroy,
                                                 const std::string& name = std::string(),
                                                 uint32_t maxAllocations = 40)
{
    const int64_t live = qdx_test_mem_live_count();
    bool created = false;
    for (uint32_t n = 1; n < maxAllocations && !created; ++n)
    {
        qdx_error_get_and_clear();
        qdx_test_mem_fail_nth(n);
        created = createAndDestroy();
        if (!created)
        {
            EXPECT_EQ(qdx_error_get(), QDX_ERROR_ALLOCATION) << name << " n=" << n;
        }
        EXPECT_EQ(qdx_test_mem_live_count(), live) << name << " n=" << n;
    }
    qdx_test_mem_fail_nth(0);
    EXPECT_TRUE(created) << name;
}

} // namespace qdx_test

#endif
