// Element access and shape tests over the public container records, shared
// by the container functions and the signal-processing stages.
#ifndef QDX_SRC_MATH_CONTAINER_OPS_H
#define QDX_SRC_MATH_CONTAINER_OPS_H

#include <cstddef>

#include "qdx/types.h"

namespace qdx
{

inline qdx_Complex_t operator+(qdx_Complex_t a, qdx_Complex_t b)
{
    return {a.re + b.re, a.im + b.im};
}
inline qdx_Complex_t operator-(qdx_Complex_t a, qdx_Complex_t b)
{
    return {a.re - b.re, a.im - b.im};
}
inline qdx_Complex_t operator*(qdx_Complex_t a, float f)
{
    return {a.re * f, a.im * f};
}

template <class V> inline auto& at(const V& v, size_t i)
{
    return v.data[i * v.stride];
}
template <class M> inline auto& at(const M& m, size_t r, size_t c)
{
    return m.data[r * m.stride + c];
}

// A record is usable when it exists and has storage for its elements.
template <class V> inline bool vecUsable(const V* v)
{
    return v != nullptr && (v->len == 0 || v->data != nullptr);
}
template <class M> inline bool matUsable(const M* m)
{
    return m != nullptr && (m->rows == 0 || m->cols == 0 || m->data != nullptr);
}
template <class C> inline bool cubeUsable(const C* c)
{
    return c != nullptr && (c->rows == 0 || c->cols == 0 || c->slices == 0 || c->data != nullptr);
}

template <class M1, class M2> inline bool sameShape(const M1& a, const M2& b)
{
    return a.rows == b.rows && a.cols == b.cols;
}

// Address range [begin, end) that a matrix's elements occupy.
template <class M> inline bool overlaps(const M& a, const M& b)
{
    if (a.rows == 0 || a.cols == 0 || b.rows == 0 || b.cols == 0)
        return false;
    const auto* aBegin = a.data;
    const auto* aEnd = a.data + (size_t(a.rows) - 1) * a.stride + a.cols;
    const auto* bBegin = b.data;
    const auto* bEnd = b.data + (size_t(b.rows) - 1) * b.stride + b.cols;
    return aBegin < bEnd && bBegin < aEnd;
}

} // namespace qdx

#endif
