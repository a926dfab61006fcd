// Row kernels for processors with AVX-512 (foundation, double and byte/word
// instructions, vector-length extensions); chosen only when the processor
// reports them (kernels.cpp).
#include <cmath>
#include <cstring>

#include "fast_math.h"
#include "kernels.h"

// clang takes the instruction set per function, GCC for the rest of the file.
#if defined(__x86_64__) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma"))),         \
                             apply_to = function)
#elif defined(__x86_64__) && defined(__GNUC__)
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")
#endif
#define QDX_KERNEL_NS avx512
#include "kernels_impl.h"
#if defined(__x86_64__) && defined(__clang__)
#pragma clang attribute pop
#endif
