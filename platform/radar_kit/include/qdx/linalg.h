/* Linear algebra on small real square matrices (state covariances and
 * innovation matrices of a tracker). Computation is in double precision.
 * Null arguments set QDX_ERROR_NULL_POINTER; non-square inputs or outputs of
 * other dimensions, and impossible factorisations, set QDX_ERROR_NUMERICAL.
 * Output may be the input matrix itself. */
#ifndef QDX_LINALG_H
#define QDX_LINALG_H

#include "qdx/types.h"

QDX_EXTERN_C_BEGIN

/* Lower triangular L with a = L L^T (zeros above the diagonal). Only the
 * lower triangle of a is read. A matrix that is not positive definite sets
 * QDX_ERROR_NUMERICAL; lower is then unspecified. */
QDX_API void qdx_la_cholesky_r(const qdx_Matrix_R_s* a, qdx_Matrix_R_s* lower);

/* inv := a^-1 by Gauss-Jordan elimination with partial pivoting. A singular
 * matrix (a pivot of zero or not finite) sets QDX_ERROR_NUMERICAL and leaves
 * inv untouched. */
QDX_API void qdx_la_invert_r(const qdx_Matrix_R_s* a, qdx_Matrix_R_s* inv);

/* Determinant (1 for a 0 x 0 matrix); NaN on error. */
QDX_API float qdx_la_det_r(const qdx_Matrix_R_s* a);

QDX_EXTERN_C_END

#endif
