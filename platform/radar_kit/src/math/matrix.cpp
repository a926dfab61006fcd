// Real and complex matrices.
#include "qdx/matrix.h"

#include "check.h"
#include "container_ops.h"
#include "qdx/memory.h"

using qdx::at;
using qdx::matUsable;
using qdx::sameShape;

namespace
{

// Allocates the header and the elements separately, both zeroed. An empty shape gets a header with
// null data, so null data alone does not mean failure; a null return does.
template <class M, class T> M* createMatrix(uint32_t rows, uint32_t cols)
{
    auto* m = static_cast<M*>(qdx_mem_calloc(1, sizeof(M)));
    if (m == nullptr)
        return nullptr;
    // Widening first matters: 65536 by 65536 would wrap to 0 in 32 bits.
    const size_t count = size_t(rows) * cols;
    if (count > 0)
    {
        m->data = static_cast<T*>(qdx_mem_calloc(count, sizeof(T)));
        if (m->data == nullptr)
        {
            // The header is not yet visible to the caller, so it must be released here or it would
            // leak.
            qdx_mem_free(m);
            return nullptr;
        }
    }
    m->rows = rows;
    m->cols = cols;
    // The stride counts elements, not bytes; equal to cols, it packs the rows without gaps.
    m->stride = cols;
    // Tells destroyMatrix that the element array belongs to this header.
    m->owns = 1;
    return m;
}

// Frees the elements only when owns is set, so borrowed storage survives. The header is freed
// either way and must therefore come from the qdx_mem functions.
template <class M> void destroyMatrix(M* m)
{
    if (m == nullptr)
        return;
    if (m->owns)
        qdx_mem_free(m->data);
    qdx_mem_free(m);
}

// Walks both matrices by row and column, so their strides may differ. dst must have at least the
// shape of src, which the callers ensure.
template <class M> void copyElements(const M& src, M& dst)
{
    for (size_t r = 0; r < src.rows; ++r)
        for (size_t c = 0; c < src.cols; ++c)
            at(dst, r, c) = at(src, r, c);
}

// Sets cells one by one, not the storage as a block, so elements between cols and stride keep
// their values.
template <class M, class T> void fill(M& m, T value)
{
    for (size_t r = 0; r < m.rows; ++r)
        for (size_t c = 0; c < m.cols; ++c)
            at(m, r, c) = value;
}

// Each output cell depends only on the same cell of the inputs, so out may be the same matrix as a
// or b.
template <class M, class F> void mapBinary(const M& a, const M& b, M& out, F f)
{
    for (size_t r = 0; r < a.rows; ++r)
        for (size_t c = 0; c < a.cols; ++c)
            at(out, r, c) = f(at(a, r, c), at(b, r, c));
}

// Borrows the storage of m: writes through the view change the matrix, and the view must not
// outlive it. With a stride of 10, row 3 starts at element 30.
template <class V, class M> V rowView(const M& m, uint32_t row)
{
    V v{};
    v.data = m.data + size_t(row) * m.stride;
    v.len = m.cols;
    v.stride = 1;
    return v;
}

// Moves one matrix row per element: with a stride of 10, column 2 reads elements 2, 12, 22 and so
// on.
template <class V, class M> V colView(const M& m, uint32_t col)
{
    V v{};
    v.data = m.data + col;
    v.len = m.rows;
    v.stride = m.stride;
    return v;
}

} // namespace

extern "C"
{

    // Cells start at zero; the caller releases the matrix with qdx_mat_destroy_r.
    qdx_Matrix_R_s* qdx_mat_create_r(uint32_t rows, uint32_t cols)
    {
        return createMatrix<qdx_Matrix_R_s, float>(rows, cols);
    }
    qdx_Matrix_C_s* qdx_mat_create_c(uint32_t rows, uint32_t cols)
    {
        return createMatrix<qdx_Matrix_C_s, qdx_Complex_t>(rows, cols);
    }

    void qdx_mat_destroy_r(qdx_Matrix_R_s* m)
    {
        destroyMatrix(m);
    }
    void qdx_mat_destroy_c(qdx_Matrix_C_s* m)
    {
        destroyMatrix(m);
    }

    // The copy owns its elements and is packed, with stride equal to cols, even when m has a wider
    // stride.
    qdx_Matrix_R_s* qdx_mat_clone_r(const qdx_Matrix_R_s* m)
    {
        QDX_REQUIRE_OR(matUsable(m), QDX_ERROR_NULL_POINTER, nullptr);
        qdx_Matrix_R_s* copy = qdx_mat_create_r(m->rows, m->cols);
        // On failure the allocator has already set the error, so the null is simply passed on.
        if (copy != nullptr)
            copyElements(*m, *copy);
        return copy;
    }

    qdx_Matrix_C_s* qdx_mat_clone_c(const qdx_Matrix_C_s* m)
    {
        QDX_REQUIRE_OR(matUsable(m), QDX_ERROR_NULL_POINTER, nullptr);
        qdx_Matrix_C_s* copy = qdx_mat_create_c(m->rows, m->cols);
        if (copy != nullptr)
            copyElements(*m, *copy);
        return copy;
    }

    // A bad matrix or row index gives a zero-initialised view, so callers can tell failure by its
    // null data.
    qdx_Vector_R_s qdx_mat_get_rowview_r(const qdx_Matrix_R_s* m, uint32_t row)
    {
        QDX_REQUIRE_OR(matUsable(m), QDX_ERROR_NULL_POINTER, qdx_Vector_R_s{});
        QDX_REQUIRE_OR(row < m->rows, QDX_ERROR_DOMAIN, qdx_Vector_R_s{});
        return rowView<qdx_Vector_R_s>(*m, row);
    }

    qdx_Vector_C_s qdx_mat_get_rowview_c(const qdx_Matrix_C_s* m, uint32_t row)
    {
        QDX_REQUIRE_OR(matUsable(m), QDX_ERROR_NULL_POINTER, qdx_Vector_C_s{});
        QDX_REQUIRE_OR(row < m->rows, QDX_ERROR_DOMAIN, qdx_Vector_C_s{});
        return rowView<qdx_Vector_C_s>(*m, row);
    }

    // The index is checked against cols, since colView would otherwise start in a later row or
    // past the data.
    qdx_Vector_R_s qdx_mat_get_colview_r(const qdx_Matrix_R_s* m, uint32_t col)
    {
        QDX_REQUIRE_OR(matUsable(m), QDX_ERROR_NULL_POINTER, qdx_Vector_R_s{});
        QDX_REQUIRE_OR(col < m->cols, QDX_ERROR_DOMAIN, qdx_Vector_R_s{});
        return colView<qdx_Vector_R_s>(*m, col);
    }

    qdx_Vector_C_s qdx_mat_get_colview_c(const qdx_Matrix_C_s* m, uint32_t col)
    {
        QDX_REQUIRE_OR(matUsable(m), QDX_ERROR_NULL_POINTER, qdx_Vector_C_s{});
        QDX_REQUIRE_OR(col < m->cols, QDX_ERROR_DOMAIN, qdx_Vector_C_s{});
        return colView<qdx_Vector_C_s>(*m, col);
    }

    // dst is never resized: its shape must already match, though its stride may differ.
    void qdx_mat_copy_r(const qdx_Matrix_R_s* src, qdx_Matrix_R_s* dst)
    {
        QDX_REQUIRE(matUsable(src) && matUsable(dst), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(sameShape(*src, *dst), QDX_ERROR_NUMERICAL);
        copyElements(*src, *dst);
    }

    void qdx_mat_copy_c(const qdx_Matrix_C_s* src, qdx_Matrix_C_s* dst)
    {
        QDX_REQUIRE(matUsable(src) && matUsable(dst), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(sameShape(*src, *dst), QDX_ERROR_NUMERICAL);
        copyElements(*src, *dst);
    }

    void qdx_mat_blit_r(const qdx_Matrix_R_s* src, qdx_Matrix_R_s* dst, uint32_t row0, uint32_t col0)
    {
        QDX_REQUIRE(matUsable(src) && matUsable(dst), QDX_ERROR_NULL_POINTER);
        // Adds in 64 bits, as row0 = 4294967295 plus one row would wrap to 0 in 32 bits and pass
        // the test.
        QDX_REQUIRE(uint64_t(row0) + src->rows <= dst->rows && uint64_t(col0) + src->cols <= dst->cols,
                    QDX_ERROR_NUMERICAL);
        // Only the block at (row0, col0) changes; the other cells of dst keep their values.
        for (size_t r = 0; r < src->rows; ++r)
            for (size_t c = 0; c < src->cols; ++c)
                at(*dst, row0 + r, col0 + c) = at(*src, r, c);
    }

    // Leaves the check of m to qdx_mat_setall_r.
    void qdx_mat_clear_r(qdx_Matrix_R_s* m)
    {
        qdx_mat_setall_r(m, 0.0f);
    }

    void qdx_mat_clear_c(qdx_Matrix_C_s* m)
    {
        QDX_REQUIRE(matUsable(m), QDX_ERROR_NULL_POINTER);
        fill(*m, qdx_Complex_t{0.0f, 0.0f});
    }

    void qdx_mat_setall_r(qdx_Matrix_R_s* m, float value)
    {
        QDX_REQUIRE(matUsable(m), QDX_ERROR_NULL_POINTER);
        fill(*m, value);
    }

    void qdx_mat_add_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out)
    {
        QDX_REQUIRE(matUsable(a) && matUsable(b) && matUsable(out), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(sameShape(*a, *b) && sameShape(*a, *out), QDX_ERROR_NUMERICAL);
        mapBinary(*a, *b, *out, [](float x, float y) { return x + y; });
    }

    void qdx_mat_sub_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out)
    {
        QDX_REQUIRE(matUsable(a) && matUsable(b) && matUsable(out), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(sameShape(*a, *b) && sameShape(*a, *out), QDX_ERROR_NUMERICAL);
        mapBinary(*a, *b, *out, [](float x, float y) { return x - y; });
    }

    void qdx_mat_scale_r(const qdx_Matrix_R_s* in, float factor, qdx_Matrix_R_s* out)
    {
        QDX_REQUIRE(matUsable(in) && matUsable(out), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(sameShape(*in, *out), QDX_ERROR_NUMERICAL);
        // mapBinary wants two inputs, so in is passed twice and the second value ignored.
        mapBinary(*in, *in, *out, [factor](float x, float) { return x * factor; });
    }

    void qdx_mat_mul_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out)
    {
        QDX_REQUIRE(matUsable(a) && matUsable(b) && matUsable(out), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(a->cols == b->rows && out->rows == a->rows && out->cols == b->cols, QDX_ERROR_NUMERICAL);
        // Results are stored while later sums still read a and b, so an overlapping out would
        // corrupt them.
        QDX_REQUIRE(!qdx::overlaps(*out, *a) && !qdx::overlaps(*out, *b), QDX_ERROR_DOMAIN);
        for (size_t r = 0; r < a->rows; ++r)
            for (size_t c = 0; c < b->cols; ++c)
            {
                // The product of two floats is exact in double, so rounding arises only in the
                // additions and the final narrowing.
                double sum = 0.0;
                for (size_t k = 0; k < a->cols; ++k)
                    sum += double(at(*a, r, k)) * at(*b, k, c);
                at(*out, r, c) = static_cast<float>(sum);
            }
    }

    // Multiplies a by the transpose of b without forming it: cell (r, c) is the dot product of row
    // r of a and row c of b. A 2 by 3 and a 4 by 3 matrix give 2 by 4.
    void qdx_mat_mul_abt_r(const qdx_Matrix_R_s* a, const qdx_Matrix_R_s* b, qdx_Matrix_R_s* out)
    {
        QDX_REQUIRE(matUsable(a) && matUsable(b) && matUsable(out), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(a->cols == b->cols && out->rows == a->rows && out->cols == b->rows, QDX_ERROR_NUMERICAL);
        QDX_REQUIRE(!qdx::overlaps(*out, *a) && !qdx::overlaps(*out, *b), QDX_ERROR_DOMAIN);
        for (size_t r = 0; r < a->rows; ++r)
            for (size_t c = 0; c < b->rows; ++c)
            {
                double sum = 0.0;
                for (size_t k = 0; k < a->cols; ++k)
                    sum += double(at(*a, r, k)) * at(*b, c, k);
                at(*out, r, c) = static_cast<float>(sum);
            }
    }

} // extern "C"
