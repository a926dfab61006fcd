#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals of the program itself: reading them allocates nothing.
thread_local bool g_counting = false;
thread_local long g_allocations = 0;

inline void count_one()
{
    if (g_counting)
        ++g_allocations;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define SORVAN_COUNT_C_ALLOCATORS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVAN_COUNT_C_ALLOCATORS 0
#endif
#endif
#ifndef SORVAN_COUNT_C_ALLOCATORS
#define SORVAN_COUNT_C_ALLOCATORS 1
#endif

namespace sorvan_alloc
{
void start_counting()
{
    g_allocations = 0;
    g_counting = true;
}
long stop_counting()
{
    g_counting = false;
    return g_allocations;
}
bool counting()
{
    return g_counting;
}
bool counts_c_allocators()
{
    return SORVAN_COUNT_C_ALLOCATORS != 0;
}
} // namespace sorvan_alloc

#if SORVAN_COUNT_C_ALLOCATORS
// The C library's own entry points; the definitions below take the place of
// malloc and its kin for every library of the process.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);
extern "C" void __libc_free(void* p);

extern "C" void* malloc(size_t size)
{
    count_one();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    count_one();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size)
{
    count_one();
    return __libc_realloc(p, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size)
{
    count_one();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}
extern "C" void* memalign(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}
extern "C" void free(void* p)
{
    __libc_free(p);
}
#endif

// operator new reaches malloc above; under a sanitizer it is the only one
// counted.
void* operator new(std::size_t size)
{
#if !SORVAN_COUNT_C_ALLOCATORS
    count_one();
#endif
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
// Also the nothrow form, which Qt uses: under a sanitizer it would otherwise
// stay the sanitizer's, and the operator delete above would free its memory
// as if it came from malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
#if !SORVAN_COUNT_C_ALLOCATORS
    count_one();
#endif
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
