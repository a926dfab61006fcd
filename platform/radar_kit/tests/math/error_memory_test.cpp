// Error state and memory hooks, including the guarantee that every create
// function releases what it built when one of its allocations fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "alloc_failure.h"
#include "qdx/cube.h"
#include "qdx/error.h"
#include "qdx/frame.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/test_hooks.h"
#include "qdx/vector.h"

namespace
{

// Exercises the library's error state and its allocator hooks through their C interface. An error
// is one code with a file, function and line, kept per thread until it is cleared, so a leftover
// from one test would be read by the next; the fixture clears it before each of its tests, and two
// of the plain memory tests do so themselves. The memory tests then arm a chosen allocation to
// fail and compare live block counts before and after. Setting an error, reading it and clearing
// it must happen in that order on the same thread.
class KitErrorState : public ::testing::Test
{
protected:
    void SetUp() override { qdx_error_get_and_clear(); }
};

TEST_F(KitErrorState, RecordsCodeAndLocationUntilCleared)
{
    qdx_error_set_internal("src/unit.c", "unit_run", 42, QDX_ERROR_NUMERICAL);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NUMERICAL);
    // The second read would return 0 if reading reset the state, and a caller that only peeks
    // would then hide the error from the next reader.
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NUMERICAL) << "get must not clear";
    EXPECT_STREQ(qdx_test_error_file(), "src/unit.c");
    EXPECT_STREQ(qdx_test_error_function(), "unit_run");
    EXPECT_EQ(qdx_test_error_line(), 42u);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    EXPECT_EQ(qdx_error_get(), 0u);
    // Clearing wipes the location along with the code, and the accessor then gives an empty string
    // rather than null, which is why a string comparison works here.
    EXPECT_STREQ(qdx_test_error_file(), "");
}

TEST_F(KitErrorState, CodeZeroClearsAndNullLocationIsAccepted)
{
    qdx_error_set_internal(nullptr, nullptr, 0, QDX_ERROR_DOMAIN);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_DOMAIN);
    // A null function name is stored as an empty string, so readers of the location need no null
    // check.
    EXPECT_STREQ(qdx_test_error_function(), "");
    // Code 0 wins over the location: although a file, function and line are passed, the call acts
    // as a clear and removes the domain error set above.
    qdx_error_set_internal("f", "g", 1, 0);
    EXPECT_EQ(qdx_error_get(), 0u);
}

TEST_F(KitErrorState, LongLocationTextsAreTruncatedNotOverrun)
{
    const std::string longName(1000, 'x');
    qdx_error_set_internal(longName.c_str(), longName.c_str(), 7, QDX_ERROR_DOMAIN);
    // Building a std::string from the result needs a terminator, so this checks that the shortened
    // text is still terminated as well as below 1000 characters. The exact limit is left open.
    EXPECT_LT(std::string(qdx_test_error_file()).size(), longName.size());
    // The start of the text is what survives the cut, not an empty string, which would also pass
    // the size check.
    EXPECT_EQ(qdx_test_error_file()[0], 'x');
}

TEST_F(KitErrorState, StateIsPerThread)
{
    qdx_error_set_internal("a", "b", 1, QDX_ERROR_NULL_POINTER);
    // Starts at 1 so that the 0 expected later can only come from the other thread's read, not
    // from the initial value.
    uint32_t seenByOther = 1;
    std::thread other(
        [&]
        {
            seenByOther = qdx_error_get();
            // Sets a different code on the second thread. With shared state this would replace the
            // null pointer error that the main thread checks after the join.
            qdx_error_set_internal("c", "d", 2, QDX_ERROR_DOMAIN);
        });
    // Joining first makes the other thread's write to seenByOther visible here and guarantees that
    // its error was set before the main thread reads its own.
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NULL_POINTER);
}

TEST_F(KitErrorState, KitChecksRecordTheirOwnLocation)
{
    qdx_vec_sum_r(nullptr);
    EXPECT_EQ(qdx_error_get(), QDX_ERROR_NULL_POINTER);
    EXPECT_STREQ(qdx_test_error_function(), "qdx_vec_sum_r");
    // Only the file name is searched for, since the directory part of a recorded source path can
    // differ between builds.
    EXPECT_NE(std::string(qdx_test_error_file()).find("vector.cpp"), std::string::npos);
    EXPECT_GT(qdx_test_error_line(), 0u);
}

TEST_F(KitErrorState, TextsAreStable)
{
    EXPECT_STREQ(qdx_error_text(QDX_ERROR_FIRMWARE_NOT_SUPPORTED),
                 "No compatible device found - Firmware not supported");
    // A code without a text gets a fixed fallback rather than null. The loop below relies on that
    // fallback to spot a listed code that has no text of its own.
    EXPECT_STREQ(qdx_error_text(0x12345), "Unknown error");
    for (uint32_t code :
         {QDX_ERROR_DOMAIN, QDX_ERROR_NULL_POINTER, QDX_ERROR_INVALID_CONFIG, QDX_ERROR_TOO_MANY_ITEMS,
          QDX_ERROR_NUMERICAL, QDX_ERROR_ALLOCATION, QDX_ERROR_TEMPERATURE_NOT_SUPPORTED,
          QDX_ERROR_COUNT_BELOW_ZERO, QDX_ERROR_COMMUNICATION, QDX_ERROR_DEVICE_NOT_FOUND,
          QDX_ERROR_COMMUNICATION_LOST, QDX_ERROR_DEVICE_BUSY, QDX_ERROR_FRAME_TIMEOUT,
          QDX_ERROR_FIFO_OVERFLOW, QDX_ERROR_DEVICE_REQUIREMENT, QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED})
        EXPECT_STRNE(qdx_error_text(code), "Unknown error") << std::hex << code;
}

TEST(KitMemory, FailNthFailsExactlyOnceAndCountsLiveBlocks)
{
    qdx_error_get_and_clear();
    // Blocks may already be live when the test starts, so later counts are compared with this
    // baseline instead of with zero.
    const int64_t live = qdx_test_mem_live_count();
    // Counting starts at this call: the first allocation succeeds, the second fails and the third
    // succeeds again, which shows that the hook fires once and that calloc and alloc share one
    // counter.
    qdx_test_mem_fail_nth(2);
    void* first = qdx_mem_alloc(8);
    void* second = qdx_mem_calloc(2, 8);
    void* third = qdx_mem_alloc(0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_ALLOCATION);
    EXPECT_NE(third, nullptr) << "zero bytes still gives a block";
    // Only the first and third requests hold blocks, so the count is two above the baseline; the
    // failed calloc must not be counted.
    EXPECT_EQ(qdx_test_mem_live_count(), live + 2);
    qdx_mem_free(first);
    qdx_mem_free(third);
    // Freeing null must leave the counter alone, otherwise the final count would end one below the
    // baseline.
    qdx_mem_free(nullptr);
    EXPECT_EQ(qdx_test_mem_live_count(), live);
}

TEST(KitMemory, CallocRefusesOverflowingSizes)
{
    qdx_error_get_and_clear();
    // The product is 2 * SIZE_MAX - 2, which size_t cannot hold. The multiplication has to be
    // checked before it is used, because a wrapped size would no longer describe the block the
    // caller asked for.
    EXPECT_EQ(qdx_mem_calloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_ALLOCATION);
}

// Every create function, made to fail at each of its allocations in turn,
// must report the allocation error and leave no block behind.
struct Creator
{
    const char* name;
    std::function<bool()> createAndDestroy; // false when creation failed
};

TEST(KitMemory, FailedCreatesReleaseWhatTheyBuilt)
{
    // The clone sources are built before any failure is armed, so a failure inside a clone entry
    // belongs to the clone itself. They are captured by reference and must outlive the loop below.
    qdx_Vector_R_s* srcVec = qdx_vec_create_r(4);
    qdx_Matrix_C_s* srcMat = qdx_mat_create_c(2, 3);
    qdx_Cube_R_s* srcCube = qdx_cube_create_r(2, 3, 2);
    // Each entry passes its result to destroy even when creation failed, relying on destroy
    // accepting null, and then reports success from the pointer. A successful round therefore
    // leaves nothing behind, and any block still live after a failed one was leaked by the create
    // function.
    const Creator creators[] = {
        {"vec_r",
         []
         {
             auto* o = qdx_vec_create_r(5);
             qdx_vec_destroy_r(o);
             return o != nullptr;
         }},
        {"vec_c",
         []
         {
             auto* o = qdx_vec_create_c(5);
             qdx_vec_destroy_c(o);
             return o != nullptr;
         }},
        {"mat_r",
         []
         {
             auto* o = qdx_mat_create_r(2, 2);
             qdx_mat_destroy_r(o);
             return o != nullptr;
         }},
        {"mat_c",
         []
         {
             auto* o = qdx_mat_create_c(2, 2);
             qdx_mat_destroy_c(o);
             return o != nullptr;
         }},
        {"cube_r",
         []
         {
             auto* o = qdx_cube_create_r(2, 2, 2);
             qdx_cube_destroy_r(o);
             return o != nullptr;
         }},
        {"cube_c",
         []
         {
             auto* o = qdx_cube_create_c(2, 2, 2);
             qdx_cube_destroy_c(o);
             return o != nullptr;
         }},
        {"vec_clone",
         [&]
         {
             auto* o = qdx_vec_clone_r(srcVec);
             qdx_vec_destroy_r(o);
             return o != nullptr;
         }},
        {"mat_clone",
         [&]
         {
             auto* o = qdx_mat_clone_c(srcMat);
             qdx_mat_destroy_c(o);
             return o != nullptr;
         }},
        {"cube_clone",
         [&]
         {
             auto* o = qdx_cube_clone_r(srcCube);
             qdx_cube_destroy_r(o);
             return o != nullptr;
         }},
        {"frame",
         []
         {
             auto* o = qdx_frame_create_r(3, 4, 8);
             qdx_frame_destroy_r(o);
             return o != nullptr;
         }},
        {"velume",
         []
         {
             auto* o = qdx_velume_frame_create_c(1, 4, 8);
             qdx_velume_frame_destroy_c(o);
             return o != nullptr;
         }},
    };
    for (const Creator& c : creators)
    {
        // The name identifies which entry is being run, as all of them go through the same helper.
        qdx_test::expectFailedCreatesReleaseEverything(c.createAndDestroy, c.name, 10);
    }
    qdx_vec_destroy_r(srcVec);
    qdx_mat_destroy_c(srcMat);
    qdx_cube_destroy_r(srcCube);
}

TEST(KitMemory, DestroyAcceptsNullAndLeavesTheErrorState)
{
    // Plants an error that has nothing to do with the calls below. Cleanup code often runs after a
    // failure, and a destroy that reset the state would lose the reason for it.
    qdx_error_set_internal("x", "y", 3, QDX_ERROR_TOO_MANY_ITEMS);
    qdx_vec_destroy_r(nullptr);
    qdx_vec_destroy_c(nullptr);
    qdx_mat_destroy_r(nullptr);
    qdx_mat_destroy_c(nullptr);
    qdx_cube_destroy_r(nullptr);
    qdx_cube_destroy_c(nullptr);
    qdx_frame_destroy_r(nullptr);
    qdx_velume_frame_destroy_c(nullptr);
    // A successful create must not clear the state either, so the planted error has to survive a
    // full create and destroy pair as well as the null calls.
    auto* v = qdx_vec_create_r(3);
    qdx_vec_destroy_r(v);
    EXPECT_STREQ(qdx_test_error_function(), "y");
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_TOO_MANY_ITEMS);
}

} // namespace
