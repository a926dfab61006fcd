/* Element and container types of the radar kit.
 *
 * Elements are 32-bit floats; a complex element is two floats (real part
 * first), laid out like float[2].
 *
 * Containers are plain records with public fields. Element i of a vector is
 * data[i * stride]; element (r, c) of a matrix is data[r * stride + c];
 * element (r, c, s) of a cube is data[s * slice_stride + r * stride + c],
 * so slice s of a cube is a rows x cols matrix. Objects made by a create or
 * clone function own their data (owns = 1) and are released with the
 * matching destroy function. Views (rows, columns, slices, a frame's cube)
 * are returned by value, own nothing (owns = 0), are never destroyed, and
 * stay valid as long as the object they look into. A record filled in by the
 * caller over its own storage is a view too. */
#ifndef QDX_TYPES_H
#define QDX_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include "qdx/export.h"

typedef struct qdx_Complex_t
{
    float re;
    float im;
} qdx_Complex_t;

typedef struct qdx_Vector_R_s
{
    float* data;
    uint32_t len;
    uint32_t stride; /* in elements */
    uint8_t owns;
} qdx_Vector_R_s;

typedef struct qdx_Vector_C_s
{
    qdx_Complex_t* data;
    uint32_t len;
    uint32_t stride; /* in elements */
    uint8_t owns;
} qdx_Vector_C_s;

typedef struct qdx_Matrix_R_s
{
    float* data;
    uint32_t rows;
    uint32_t cols;
    uint32_t stride; /* row stride in elements, >= cols */
    uint8_t owns;
} qdx_Matrix_R_s;

typedef struct qdx_Matrix_C_s
{
    qdx_Complex_t* data;
    uint32_t rows;
    uint32_t cols;
    uint32_t stride; /* row stride in elements, >= cols */
    uint8_t owns;
} qdx_Matrix_C_s;

typedef struct qdx_Cube_R_s
{
    float* data;
    uint32_t rows;
    uint32_t cols;
    uint32_t slices;
    uint32_t stride;       /* row stride in elements, >= cols */
    uint32_t slice_stride; /* in elements, >= rows * stride */
    uint8_t owns;
} qdx_Cube_R_s;

typedef struct qdx_Cube_C_s
{
    qdx_Complex_t* data;
    uint32_t rows;
    uint32_t cols;
    uint32_t slices;
    uint32_t stride;       /* row stride in elements, >= cols */
    uint32_t slice_stride; /* in elements, >= rows * stride */
    uint8_t owns;
} qdx_Cube_C_s;

/* Axis of a spectrum or map: value of the first bin, of the last bin, and
 * the distance between neighbouring bins. */
typedef struct qdx_Math_Axis_Spec_s
{
    float min;
    float max;
    float step;
} qdx_Math_Axis_Spec_s;

#endif
