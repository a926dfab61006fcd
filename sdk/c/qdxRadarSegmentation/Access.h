// Element access into the kit's containers (row stride and element stride
// respected) for the small fixed-size maths of the tracker.
#ifndef QDX_SEGTRACK_ACCESS_H
#define QDX_SEGTRACK_ACCESS_H

#include <cmath>
#include <cstdint>

#include "qdx/types.h"

namespace segtrack
{

inline float& at(qdx_Vector_R_s* v, uint32_t i)
{
    return v->data[i * v->stride];
}
inline float at(const qdx_Vector_R_s* v, uint32_t i)
{
    return v->data[i * v->stride];
}
inline float& at(qdx_Matrix_R_s* m, uint32_t r, uint32_t c)
{
    return m->data[r * m->stride + c];
}
inline float at(const qdx_Matrix_R_s* m, uint32_t r, uint32_t c)
{
    return m->data[r * m->stride + c];
}
inline qdx_Complex_t& at(qdx_Matrix_C_s* m, uint32_t r, uint32_t c)
{
    return m->data[r * m->stride + c];
}
inline const qdx_Complex_t& at(const qdx_Matrix_C_s* m, uint32_t r, uint32_t c)
{
    return m->data[r * m->stride + c];
}
inline qdx_Complex_t& at(qdx_Cube_C_s* q, uint32_t r, uint32_t c, uint32_t s)
{
    return q->data[s * q->slice_stride + r * q->stride + c];
}
inline const qdx_Complex_t& at(const qdx_Cube_C_s* q, uint32_t r, uint32_t c, uint32_t s)
{
    return q->data[s * q->slice_stride + r * q->stride + c];
}

inline bool has_shape(const qdx_Matrix_R_s* m, uint32_t rows, uint32_t cols)
{
    return m->rows == rows && m->cols == cols;
}

// Low byte of the integer part of a cluster label; 0 for what is no
// non-negative number (no float-to-integer conversion out of range).
inline uint32_t label_low_byte(float label)
{
    if (!(label >= 0.0f) || !std::isfinite(label))
    {
        return 0;
    }
    return static_cast<uint32_t>(std::fmod(std::trunc(label), 256.0f));
}

} // namespace segtrack

#endif
