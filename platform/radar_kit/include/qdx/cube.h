/* Real and complex cubes (rows x cols x slices); slice s is a rows x cols
 * matrix. Error rules as for matrices (qdx/matrix.h). */
#ifndef QDX_CUBE_H
#define QDX_CUBE_H

#include "qdx/types.h"

QDX_EXTERN_C_BEGIN

/* Zero-filled cube, stride = cols, slice_stride = rows * cols. */
QDX_API qdx_Cube_R_s* qdx_cube_create_r(uint32_t rows, uint32_t cols, uint32_t slices);
QDX_API qdx_Cube_C_s* qdx_cube_create_c(uint32_t rows, uint32_t cols, uint32_t slices);

/* Accept null; never touch the error state. */
QDX_API void qdx_cube_destroy_r(qdx_Cube_R_s* c);
QDX_API void qdx_cube_destroy_c(qdx_Cube_C_s* c);

/* Deep, contiguous copy of a cube or cube view. */
QDX_API qdx_Cube_R_s* qdx_cube_clone_r(const qdx_Cube_R_s* c);
QDX_API qdx_Cube_C_s* qdx_cube_clone_c(const qdx_Cube_C_s* c);

/* dst := src, same dimensions. */
QDX_API void qdx_cube_copy_r(const qdx_Cube_R_s* src, qdx_Cube_R_s* dst);
QDX_API void qdx_cube_copy_c(const qdx_Cube_C_s* src, qdx_Cube_C_s* dst);

/* Every element := 0. */
QDX_API void qdx_cube_clear_r(qdx_Cube_R_s* c);
QDX_API void qdx_cube_clear_c(qdx_Cube_C_s* c);

/* View of slice s as a matrix; all zero (data null) on error. */
QDX_API qdx_Matrix_R_s qdx_cube_get_slice_r(const qdx_Cube_R_s* c, uint32_t slice);
QDX_API qdx_Matrix_C_s qdx_cube_get_slice_c(const qdx_Cube_C_s* c, uint32_t slice);

QDX_EXTERN_C_END

#endif
