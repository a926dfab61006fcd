/* Test control of the radar kit's memory and error state. Not part of the
 * API that applications use: tests include it to prove that a failed create
 * releases what it built and that errors carry their source location. */
#ifndef QDX_TEST_HOOKS_H
#define QDX_TEST_HOOKS_H

#include <stdint.h>

#include "qdx/export.h"

QDX_EXTERN_C_BEGIN

/* Number of allocations of the kit not yet released, over all threads. */
QDX_API int64_t qdx_test_mem_live_count(void);

/* Number of successful allocations made by the calling thread so far. */
QDX_API uint64_t qdx_test_mem_alloc_count(void);

/* Makes the n-th allocation of the calling thread from now on fail once
 * (1 = the next one); 0 switches the failure off. */
QDX_API void qdx_test_mem_fail_nth(uint32_t n);

/* Location recorded with the calling thread's current error code; empty
 * texts and line 0 when no location was recorded. */
QDX_API const char* qdx_test_error_file(void);
QDX_API const char* qdx_test_error_function(void);
QDX_API uint32_t qdx_test_error_line(void);

QDX_EXTERN_C_END

#endif
