// Row kernels for the baseline instruction set.
#include <cmath>
#include <cstring>

#include "fast_math.h"
#include "kernels.h"

#define QDX_KERNEL_NS base
#include "kernels_impl.h"
