/*
 * Tests for AVX-512 first, then AVX2 with FMA, and returns the first table that fits.
 */
#include "kernels.h"

namespace qdx::kernels
{

const Table& table()
{
    // A static local is initialised once, even when several threads make the first call.
    static const Table& chosen = []() -> const Table&
    {
#if defined(__x86_64__) && defined(__GNUC__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
            return avx512::kTable;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return avx2::kTable;
#endif
        return base::kTable;
    }();
    return chosen;
}

} // namespace qdx::kernels
