// Real and complex vectors.
#include "qdx/vector.h"

#include <cmath>
#include <limits>

#include "check.h"
#include "container_ops.h"
#include "qdx/memory.h"

using qdx::at;
using qdx::vecUsable;

namespace
{

// Result of the float functions when they have no valid number to return.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Allocates the header and the zeroed elements as two blocks. A length of 0 is valid and leaves
// data null, because calloc has already cleared the header.
template <class V, class T> V* createVector(uint32_t len)
{
    auto* v = static_cast<V*>(qdx_mem_calloc(1, sizeof(V)));
    if (v == nullptr)
        return nullptr;
    if (len > 0)
    {
        v->data = static_cast<T*>(qdx_mem_calloc(len, sizeof(T)));
        if (v->data == nullptr)
        {
            // Without this the header would leak when only the element block fails.
            qdx_mem_free(v);
            return nullptr;
        }
    }
    v->len = len;
    v->stride = 1;
    v->owns = 1;
    return v;
}

template <class V> void destroyVector(V* v)
{
    if (v == nullptr)
        return;
    // A header that does not own its elements is a view, so the memory behind it is left to its
    // owner. The header itself is freed in both cases and therefore has to come from the qdx_mem
    // allocator.
    if (v->owns)
        qdx_mem_free(v->data);
    qdx_mem_free(v);
}

// Goes element by element instead of as one block, since vectors carry a stride and their elements
// need not be adjacent. The loop runs over src.len, so callers make sure that dst is as long.
template <class V> void copyElements(const V& src, V& dst)
{
    for (size_t i = 0; i < src.len; ++i)
        at(dst, i) = at(src, i);
}

// Both inputs at index i are read before out is written at i, so out may be the same vector as a
// or b. The length comes from a alone; the callers' checks guarantee that the others match.
template <class V, class F> void mapBinary(const V& a, const V& b, V& out, F f)
{
    for (size_t i = 0; i < a.len; ++i)
        at(out, i) = f(at(a, i), at(b, i));
}

template <class V, class F> void mapUnary(const V& in, V& out, F f)
{
    for (size_t i = 0; i < in.len; ++i)
        at(out, i) = f(at(in, i));
}

// Index of the first extreme under "better"; NaN elements are skipped.
template <class Key, class Better>
float extreme(const qdx_Vector_R_s& v, uint32_t* index, Key key, Better better)
{
    uint32_t best = 0;
    bool found = false;
    for (uint32_t i = 0; i < v.len; ++i)
    {
        const float x = at(v, i);
        if (std::isnan(x))
            continue;
        // The found test comes first so that the first number is accepted without being compared
        // with element 0, which may be NaN. A strict "better" keeps the earliest of equal
        // elements: for the maximum of {NaN, 2, 5, 5}, best goes to 1, then 2, and stays there.
        if (!found || better(key(x), key(at(v, best))))
        {
            best = i;
            found = true;
        }
    }
    // The index is written even if all elements are NaN; it is then 0 and the result is NaN. The
    // key only ranks elements, and the value returned is the stored one, so {1, -3, 2} ranked by
    // fabs gives -3 at index 1.
    if (index != nullptr)
        *index = best;
    return found ? at(v, best) : kNaN;
}

} // namespace

// The pointers are checked first because the length check reads through them. The macro expands to
// two statements, so it cannot serve as the body of an if without braces.
#define QDX_VEC_BINARY_CHECKS(a, b, out)                                                                     \
    QDX_REQUIRE(vecUsable(a) && vecUsable(b) && vecUsable(out), QDX_ERROR_NULL_POINTER);                     \
    QDX_REQUIRE((a)->len == (b)->len && (a)->len == (out)->len, QDX_ERROR_NUMERICAL)

#define QDX_VEC_UNARY_CHECKS(in, out)                                                                        \
    QDX_REQUIRE(vecUsable(in) && vecUsable(out), QDX_ERROR_NULL_POINTER);                                    \
    QDX_REQUIRE((in)->len == (out)->len, QDX_ERROR_NUMERICAL)

extern "C"
{

    qdx_Vector_R_s* qdx_vec_create_r(uint32_t len)
    {
        return createVector<qdx_Vector_R_s, float>(len);
    }
    qdx_Vector_C_s* qdx_vec_create_c(uint32_t len)
    {
        return createVector<qdx_Vector_C_s, qdx_Complex_t>(len);
    }

    void qdx_vec_destroy_r(qdx_Vector_R_s* v)
    {
        destroyVector(v);
    }
    void qdx_vec_destroy_c(qdx_Vector_C_s* v)
    {
        destroyVector(v);
    }

    // The clone owns its elements and has stride 1, even when the source is a view or has another
    // stride. Returns null if allocation fails.
    qdx_Vector_R_s* qdx_vec_clone_r(const qdx_Vector_R_s* v)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, nullptr);
        qdx_Vector_R_s* copy = qdx_vec_create_r(v->len);
        if (copy != nullptr)
            copyElements(*v, *copy);
        return copy;
    }

    qdx_Vector_C_s* qdx_vec_clone_c(const qdx_Vector_C_s* v)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, nullptr);
        qdx_Vector_C_s* copy = qdx_vec_create_c(v->len);
        if (copy != nullptr)
            copyElements(*v, *copy);
        return copy;
    }

    // dst keeps its own memory and is not resized; a different length is an error.
    void qdx_vec_copy_r(const qdx_Vector_R_s* src, qdx_Vector_R_s* dst)
    {
        QDX_VEC_UNARY_CHECKS(src, dst);
        copyElements(*src, *dst);
    }

    void qdx_vec_copy_c(const qdx_Vector_C_s* src, qdx_Vector_C_s* dst)
    {
        QDX_VEC_UNARY_CHECKS(src, dst);
        copyElements(*src, *dst);
    }

    void qdx_vec_clear_r(qdx_Vector_R_s* v)
    {
        // The null check is left to setall.
        qdx_vec_setall_r(v, 0.0f);
    }
    void qdx_vec_clear_c(qdx_Vector_C_s* v)
    {
        qdx_vec_setall_c(v, qdx_Complex_t{0.0f, 0.0f});
    }

    void qdx_vec_setall_r(qdx_Vector_R_s* v, float value)
    {
        QDX_REQUIRE(vecUsable(v), QDX_ERROR_NULL_POINTER);
        for (size_t i = 0; i < v->len; ++i)
            at(*v, i) = value;
    }

    void qdx_vec_setall_c(qdx_Vector_C_s* v, qdx_Complex_t value)
    {
        QDX_REQUIRE(vecUsable(v), QDX_ERROR_NULL_POINTER);
        for (size_t i = 0; i < v->len; ++i)
            at(*v, i) = value;
    }

    void qdx_vec_add_r(const qdx_Vector_R_s* a, const qdx_Vector_R_s* b, qdx_Vector_R_s* out)
    {
        QDX_VEC_BINARY_CHECKS(a, b, out);
        mapBinary(*a, *b, *out, [](float x, float y) { return x + y; });
    }

    void qdx_vec_add_c(const qdx_Vector_C_s* a, const qdx_Vector_C_s* b, qdx_Vector_C_s* out)
    {
        QDX_VEC_BINARY_CHECKS(a, b, out);
        // The operator is named in full because qdx_Complex_t is a global type and this file
        // imports only at and vecUsable from qdx, so x + y would not find it.
        mapBinary(*a, *b, *out, [](qdx_Complex_t x, qdx_Complex_t y) { return qdx::operator+(x, y); });
    }

    void qdx_vec_sub_r(const qdx_Vector_R_s* a, const qdx_Vector_R_s* b, qdx_Vector_R_s* out)
    {
        QDX_VEC_BINARY_CHECKS(a, b, out);
        mapBinary(*a, *b, *out, [](float x, float y) { return x - y; });
    }

    void qdx_vec_sub_c(const qdx_Vector_C_s* a, const qdx_Vector_C_s* b, qdx_Vector_C_s* out)
    {
        QDX_VEC_BINARY_CHECKS(a, b, out);
        mapBinary(*a, *b, *out, [](qdx_Complex_t x, qdx_Complex_t y) { return qdx::operator-(x, y); });
    }

    void qdx_vec_sub_rs(const qdx_Vector_R_s* in, float scalar, qdx_Vector_R_s* out)
    {
        QDX_VEC_UNARY_CHECKS(in, out);
        mapUnary(*in, *out, [scalar](float x) { return x - scalar; });
    }

    void qdx_vec_scale_r(const qdx_Vector_R_s* in, float factor, qdx_Vector_R_s* out)
    {
        QDX_VEC_UNARY_CHECKS(in, out);
        mapUnary(*in, *out, [factor](float x) { return x * factor; });
    }

    void qdx_vec_scale_c(const qdx_Vector_C_s* in, float factor, qdx_Vector_C_s* out)
    {
        QDX_VEC_UNARY_CHECKS(in, out);
        mapUnary(*in, *out, [factor](qdx_Complex_t x) { return qdx::operator*(x, factor); });
    }

    float qdx_vec_sum_r(const qdx_Vector_R_s* v)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, kNaN);
        // Summing in double keeps small terms that a float total would drop: 16777216 + 1 + 1
        // stays at 16777216 in float but gives 16777218 here. An empty vector sums to 0.
        double sum = 0.0;
        for (size_t i = 0; i < v->len; ++i)
            sum += at(*v, i);
        return static_cast<float>(sum);
    }

    float qdx_vec_mean_r(const qdx_Vector_R_s* v)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, kNaN);
        // Unlike the sum, the mean of no elements is undefined, so an empty vector is a domain
        // error.
        QDX_REQUIRE_OR(v->len > 0, QDX_ERROR_DOMAIN, kNaN);
        double sum = 0.0;
        for (size_t i = 0; i < v->len; ++i)
            sum += at(*v, i);
        return static_cast<float>(sum / v->len);
    }

    float qdx_vec_max_r(const qdx_Vector_R_s* v, uint32_t* index)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, kNaN);
        QDX_REQUIRE_OR(v->len > 0, QDX_ERROR_DOMAIN, kNaN);
        return extreme(
            *v, index, [](float x) { return x; }, [](float x, float y) { return x > y; });
    }

    float qdx_vec_min_r(const qdx_Vector_R_s* v, uint32_t* index)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, kNaN);
        QDX_REQUIRE_OR(v->len > 0, QDX_ERROR_DOMAIN, kNaN);
        return extreme(
            *v, index, [](float x) { return x; }, [](float x, float y) { return x < y; });
    }

    float qdx_vec_maxabs_r(const qdx_Vector_R_s* v, uint32_t* index)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, kNaN);
        QDX_REQUIRE_OR(v->len > 0, QDX_ERROR_DOMAIN, kNaN);
        return extreme(
            *v, index, [](float x) { return std::fabs(x); }, [](float x, float y) { return x > y; });
    }

    // Reports peaks from left to right and stops at max_count, so a short list holds the leftmost
    // peaks and not the highest. The first and last elements are not candidates because they lack
    // a neighbour.
    uint32_t qdx_vec_local_maxima(const qdx_Vector_R_s* v, uint32_t max_count, uint32_t* positions,
                                  float threshold)
    {
        QDX_REQUIRE_OR(vecUsable(v), QDX_ERROR_NULL_POINTER, 0u);
        // A null list is accepted when no positions are wanted.
        QDX_REQUIRE_OR(positions != nullptr || max_count == 0, QDX_ERROR_NULL_POINTER, 0u);
        uint32_t count = 0;
        // Written as i + 1 < len, since len - 1 would wrap around for an empty vector.
        for (uint32_t i = 1; i + 1 < v->len && count < max_count; ++i)
        {
            const float x = at(*v, i);
            // Strict on the left but not on the right, so a flat top counts once, at its first
            // sample: {0, 3, 3, 1} gives index 1 only. Comparisons with NaN are false, so neither
            // a NaN nor its direct neighbours are reported.
            if (x > threshold && x > at(*v, i - 1) && x >= at(*v, i + 1))
                positions[count++] = i;
        }
        return count;
    }

    float qdx_complex_abs(qdx_Complex_t z)
    {
        // hypot avoids overflow in the squares: 3e30 is handled here, while its square in
        // qdx_complex_sqnorm exceeds the float range and becomes infinite.
        return std::hypot(z.re, z.im);
    }
    float qdx_complex_sqnorm(qdx_Complex_t z)
    {
        return z.re * z.re + z.im * z.im;
    }

} // extern "C"
