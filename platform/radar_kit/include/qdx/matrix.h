/* Real and complex matrices: creation, views and element operations.
 *
 * Common rules as for vectors (qdx/vector.h): null arguments set
 * QDX_ERROR_NULL_POINTER, mismatched dimensions QDX_ERROR_NUMERICAL, an index
 * out of range QDX_ERROR_DOMAIN; outputs are untouched on error.
 * Element-wise outputs may alias an input; products must not. */
#ifndef QDX_MATRIX_H
#define QDX_MATRIX_H

#include "qdx/types.h"

QDX_EXTERN_C_BEGIN

/* Zero-filled rows x cols matrix (stride = cols; zero sizes allowed). */
QDX_API qdx_Matrix_R_s* qdx_mat_create_r(uint32_t rows, uint32_t cols);
QDX_API qdx_Matrix_C_s* qdx_mat_create_c(uint32_t rows, uint32_t cols);

/* Accept null; never touch the error state. */
QDX_API void qdx_mat_destroy_r(qdx_Matrix_R_s* m);
QDX_API void qdx_mat_destroy_c(qdx_Matrix_C_s* m);

/* Deep copy with stride = cols. */
QDX_API qdx_Matrix_R_s* qdx_mat_clone_r(const qdx_Matrix_R_s* m);
QDX_API qdx_Matrix_C_s* qdx_mat_clone_c(const qdx_Matrix_C_s* m);

/* Views: row r as a vector (stride 1), column c as a vector (stride = the
 * matrix's row stride). On error the view is all zero (data null). */
QDX_API qdx_Vector_R_s qdx_mat_get_rowview_r(const qdx_Matrix_R_s* m, uint32_t row);
QDX_API qdx_Vector_C_s qdx_mat_get_rowview_c(const qdx_Matrix_C_s* m, uint32_t row);
QDX_API qdx_Vector_R_s qdx_mat_get_colview_r(const qdx_Matrix_R_s* m, uint32_t col);
QDX_API qdx_Vector_C_s qdx_mat_get_colview_c(const qdx_Matrix_C_s* m, uint32_t col);

/* dst := src, same dimensions. */
QDX_API void qdx_mat_copy_r(const qdx_Matrix_R_s* src, qdx_Matrix_R_s* dst);
QDX_API void qdx_mat_copy_c(const qdx_Matrix_C_s* src, qdx_Matrix_C_s* dst);

/* Copies src into dst with its top-left element at (row0, col0); src must
 * fit inside dst. */
QDX_API void qdx_mat_blit_r(const qdx_Matrix_R_s* src, qdx_Matrix_R_s* dst, uint32_t row0, uint32_t col0);

/* Every element := 0, or := value. */
QDX_API void qdx_mat_clear_r(qdx_Matrix_R_s* m);
QDX_API void qdx_mat_clear_c(qdx_Matrix_C_s* m);
QDX_API void qdx_mat_setall_r(qdx_Matrix_R_s* m, float value);

/* out := a + b, a - b, in * factor (element-wise). */
QDX_API void qdx_mat_add_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out);
QDX_API void qdx_mat_sub_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out);
QDX_API void qdx_mat_scale_r(const qdx_Matrix_R_s* in, float factor, qdx_Matrix_R_s* out);

/* out := a x b (a: n x k, b: k x m, out: n x m) and out := a x b^T
 * (a: n x k, b: m x k, out: n x m). out must not share storage with a or b
 * (QDX_ERROR_DOMAIN). */
QDX_API void qdx_mat_mul_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out);
QDX_API void qdx_mat_mul_abt_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out);

QDX_EXTERN_C_END

#endif
