// The kit's single allocation point, with the failure hook for tests.
#include "qdx/memory.h"

#include <atomic>
#include <cstdlib>

#include "qdx/error.h"
#include "qdx/test_hooks.h"

namespace
{

// Shared by all threads, as a block may be freed on a thread other than its own. The two counters
// below are per thread, so a test affects only its own allocations.
std::atomic<int64_t> g_live{0};
thread_local uint64_t t_allocations = 0;
thread_local uint32_t t_failCountdown = 0;

// True when the test hook wants this allocation to fail.
bool injectFailure()
{
    // Zero means off. Set to 3, the counter goes to 2, 1, 0: the third call fails and the hook is
    // off again.
    if (t_failCountdown == 0)
        return false;
    return --t_failCountdown == 0;
}

} // namespace

extern "C"
{

    void* qdx_mem_alloc(size_t size)
    {
        // malloc(0) may return null, which would look like a failure, so one byte is requested.
        void* p = injectFailure() ? nullptr : std::malloc(size == 0 ? 1 : size);
        if (p == nullptr)
        {
            QDX_ERROR_SET(QDX_ERROR_ALLOCATION);
            return nullptr;
        }
        g_live.fetch_add(1, std::memory_order_relaxed);
        ++t_allocations;
        return p;
    }

    void* qdx_mem_calloc(size_t n, size_t size)
    {
        // Checks by division before n * size can wrap; a refusal here does not advance the failure
        // countdown.
        if (size != 0 && n > SIZE_MAX / size)
        {
            QDX_ERROR_SET(QDX_ERROR_ALLOCATION);
            return nullptr;
        }
        const size_t bytes = n * size;
        void* p = injectFailure() ? nullptr : std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (p == nullptr)
        {
            QDX_ERROR_SET(QDX_ERROR_ALLOCATION);
            return nullptr;
        }
        g_live.fetch_add(1, std::memory_order_relaxed);
        ++t_allocations;
        return p;
    }

    void qdx_mem_free(void* p)
    {
        if (p == nullptr)
            return;
        // Relaxed order is enough, since no other data depends on the count.
        g_live.fetch_sub(1, std::memory_order_relaxed);
        std::free(p);
    }

    int64_t qdx_test_mem_live_count(void)
    {
        return g_live.load(std::memory_order_relaxed);
    }
    uint64_t qdx_test_mem_alloc_count(void)
    {
        return t_allocations;
    }
    void qdx_test_mem_fail_nth(uint32_t n)
    {
        t_failCountdown = n;
    }

} // extern "C"
