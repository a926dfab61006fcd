/* DBSCAN clustering of points on an integer grid.
 *
 * Points are interleaved coordinate pairs (x0, y0, x1, y1, ...), e.g.
 * (range bin, beam). Two points are neighbours when their Euclidean
 * distance is at most epsilon. A point is a core point when it has at
 * least min_points neighbours (itself included when count_self is 1).
 * Clusters grow from core points through their neighbours; a non-core
 * point reached from a cluster joins the first cluster that reaches it.
 * Labels: 0 for noise, clusters numbered 1 .. K without gaps, in the order
 * of their first core point in the input.
 *
 * The handle keeps its work buffers: runs on one handle must not overlap
 * in time; runs allocate nothing. */
#ifndef QDX_DBSCAN_H
#define QDX_DBSCAN_H

#include "qdx/types.h"

typedef struct qdx_DBSCAN_Config_s
{
    uint8_t min_points; /* offset 0 */
    float epsilon;      /* 4: neighbourhood radius in grid units */
    uint8_t reserved0;  /* 8: must be 0 */
    uint8_t count_self; /* 9 */
    uint8_t reserved1[2];
} qdx_DBSCAN_Config_t; /* 12 bytes */

typedef struct qdx_DBSCAN_s qdx_DBSCAN_s;

QDX_EXTERN_C_BEGIN

/* min_points 0, a negative or non-finite epsilon or a non-zero reserved
 * byte 8: QDX_ERROR_INVALID_CONFIG. Buffers for 65535 points are made here. */
QDX_API qdx_DBSCAN_s* qdx_dbscan_create(const qdx_DBSCAN_Config_t* config);
QDX_API void qdx_dbscan_destroy(qdx_DBSCAN_s* handle);
/* count 0 is accepted (points and labels may then be null). */
QDX_API void qdx_dbscan_run(qdx_DBSCAN_s* handle, const int16_t* points, uint16_t count, uint16_t* labels);

QDX_EXTERN_C_END

#endif
