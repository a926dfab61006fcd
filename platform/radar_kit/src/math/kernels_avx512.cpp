// Row kernels for processors with AVX-512 (foundation, double and byte/word
// instructions, vector-length extensions); chosen only when the processor
// reports them (kernels.cpp).
#include <cmath>
#include <cstring>

#include "fast_math.h"
#include "kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")
#endif
#define QDX_KERNEL_NS avx512
#include "kernels_impl.h"
