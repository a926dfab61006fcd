/* Memory of the radar kit. Every container, frame and processing handle is
 * allocated through these functions, so a test can make any allocation fail
 * (see qdx/test_hooks.h). */
#ifndef QDX_MEMORY_H
#define QDX_MEMORY_H

#include <stddef.h>

#include "qdx/export.h"

QDX_EXTERN_C_BEGIN

/* Allocates size bytes (at least one), aligned for any scalar type.
 * Returns null and sets QDX_ERROR_ALLOCATION on failure. */
QDX_API void* qdx_mem_alloc(size_t size);

/* Allocates n elements of size bytes, zero-filled; null and
 * QDX_ERROR_ALLOCATION on failure or when n * size overflows. */
QDX_API void* qdx_mem_calloc(size_t n, size_t size);

/* Releases memory from qdx_mem_alloc or qdx_mem_calloc; accepts null. */
QDX_API void qdx_mem_free(void* p);

QDX_EXTERN_C_END

#endif
