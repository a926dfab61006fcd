/* Ordered-statistic CFAR detection on the columns of a map.
 *
 * For every cell (r, c) the training cells are the num_training_cells
 * cells on each side of r in column c, beyond num_guard_cells guard cells
 * (fewer at the edges of the column). With n training cells, the noise
 * level is their k-th smallest value, k = ceil(order_statistic x n)
 * (at least 1). The map holds powers and threshold_factor is a ratio of
 * magnitudes: the cell is a detection when its value exceeds
 * threshold_factor^2 x that level and exceeds min_level; the detection
 * matrix then holds the cell's value, otherwise 0. A cell without training
 * cells is never a detection.
 *
 * For exponentially distributed noise (square-law detection) the
 * false-alarm probability of an interior cell is
 * prod_{i=0}^{k-1} (n - i) / (n - i + threshold_factor^2): with 5 training
 * cells per side, rank 0.75 and factor 2.25 (about 7 dB) that is 0.7 %,
 * and far less on maps that sum several Doppler columns.
 *
 * The handle keeps its sorting buffer: runs on one handle must not overlap
 * in time; runs allocate nothing. */
#ifndef QDX_OSCFAR_H
#define QDX_OSCFAR_H

#include "qdx/types.h"

typedef struct qdx_OSCFAR_Config_s
{
    uint8_t num_training_cells; /* offset 0: per side */
    uint8_t num_guard_cells;    /* 1: per side */
    float order_statistic;      /* 4: rank as a fraction of the training cells, 0 .. 1 */
    float min_level;            /* 8 */
    float threshold_factor;     /* 12 */
} qdx_OSCFAR_Config_t;          /* 16 bytes */

typedef struct qdx_OSCFAR_s qdx_OSCFAR_s;

QDX_EXTERN_C_BEGIN

/* No training cells, order statistic outside 0 .. 1, a negative or
 * non-finite factor or level: QDX_ERROR_INVALID_CONFIG. */
QDX_API qdx_OSCFAR_s* qdx_oscfar_create(const qdx_OSCFAR_Config_t* config);
QDX_API void qdx_oscfar_destroy(qdx_OSCFAR_s* handle);
/* map and detections of equal dimensions (QDX_ERROR_NUMERICAL), not
 * overlapping (QDX_ERROR_DOMAIN). */
QDX_API void qdx_oscfar_run(qdx_OSCFAR_s* handle, const qdx_Matrix_R_s* map, qdx_Matrix_R_s* detections);

QDX_EXTERN_C_END

#endif
