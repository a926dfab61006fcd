/* Real and complex vectors: creation, element operations and reductions.
 *
 * Common rules: a null argument sets QDX_ERROR_NULL_POINTER, operands whose
 * lengths differ set QDX_ERROR_NUMERICAL, and the output is left untouched
 * in both cases. Outputs of element-wise operations may alias an input.
 * Reductions over an empty vector set QDX_ERROR_DOMAIN and return NaN (sum
 * returns 0 without error). */
#ifndef QDX_VECTOR_H
#define QDX_VECTOR_H

#include "qdx/types.h"

QDX_EXTERN_C_BEGIN

/* Zero-filled vector of len elements (len 0 allowed: data is null);
 * null and QDX_ERROR_ALLOCATION on failure. */
QDX_API qdx_Vector_R_s* qdx_vec_create_r(uint32_t len);
QDX_API qdx_Vector_C_s* qdx_vec_create_c(uint32_t len);

/* Accept null; never touch the error state. */
QDX_API void qdx_vec_destroy_r(qdx_Vector_R_s* v);
QDX_API void qdx_vec_destroy_c(qdx_Vector_C_s* v);

/* Deep, contiguous copy (stride 1) of a vector or view. */
QDX_API qdx_Vector_R_s* qdx_vec_clone_r(const qdx_Vector_R_s* v);
QDX_API qdx_Vector_C_s* qdx_vec_clone_c(const qdx_Vector_C_s* v);

/* dst := src, same length. */
QDX_API void qdx_vec_copy_r(const qdx_Vector_R_s* src, qdx_Vector_R_s* dst);
QDX_API void qdx_vec_copy_c(const qdx_Vector_C_s* src, qdx_Vector_C_s* dst);

/* Every element := 0, or := value. */
QDX_API void qdx_vec_clear_r(qdx_Vector_R_s* v);
QDX_API void qdx_vec_clear_c(qdx_Vector_C_s* v);
QDX_API void qdx_vec_setall_r(qdx_Vector_R_s* v, float value);
QDX_API void qdx_vec_setall_c(qdx_Vector_C_s* v, qdx_Complex_t value);

/* out := a + b, a - b, in - scalar, in * factor (element-wise). */
QDX_API void qdx_vec_add_r(const qdx_Vector_R_s* a, const qdx_Vector_R_s* b, qdx_Vector_R_s* out);
QDX_API void qdx_vec_add_c(const qdx_Vector_C_s* a, const qdx_Vector_C_s* b, qdx_Vector_C_s* out);
QDX_API void qdx_vec_sub_r(const qdx_Vector_R_s* a, const qdx_Vector_R_s* b, qdx_Vector_R_s* out);
QDX_API void qdx_vec_sub_c(const qdx_Vector_C_s* a, const qdx_Vector_C_s* b, qdx_Vector_C_s* out);
QDX_API void qdx_vec_sub_rs(const qdx_Vector_R_s* in, float scalar, qdx_Vector_R_s* out);
QDX_API void qdx_vec_scale_r(const qdx_Vector_R_s* in, float factor, qdx_Vector_R_s* out);
QDX_API void qdx_vec_scale_c(const qdx_Vector_C_s* in, float factor, qdx_Vector_C_s* out);

/* Sum and arithmetic mean of the elements. */
QDX_API float qdx_vec_sum_r(const qdx_Vector_R_s* v);
QDX_API float qdx_vec_mean_r(const qdx_Vector_R_s* v);

/* Largest element, smallest element, element of largest absolute value
 * (returned with its sign). index (may be null) receives the first index of
 * equal extremes. NaN elements are skipped; all NaN gives NaN, index 0. */
QDX_API float qdx_vec_max_r(const qdx_Vector_R_s* v, uint32_t* index);
QDX_API float qdx_vec_min_r(const qdx_Vector_R_s* v, uint32_t* index);
QDX_API float qdx_vec_maxabs_r(const qdx_Vector_R_s* v, uint32_t* index);

/* Local maxima: interior elements i (0 < i < len - 1) with
 * v[i] > v[i - 1], v[i] >= v[i + 1] and v[i] > threshold, in increasing
 * index order. Writes at most max_count indices to positions (which may be
 * null only when max_count is 0) and returns how many were written. */
QDX_API uint32_t qdx_vec_local_maxima(const qdx_Vector_R_s* v, uint32_t max_count, uint32_t* positions,
                                      float threshold);

/* |z| and |z|^2. */
QDX_API float qdx_complex_abs(qdx_Complex_t z);
QDX_API float qdx_complex_sqnorm(qdx_Complex_t z);

QDX_EXTERN_C_END

#endif
