// Real and complex cubes.
#include "qdx/cube.h"

#include "check.h"
#include "container_ops.h"
#include "qdx/memory.h"

using qdx::cubeUsable;

namespace
{

// Builds a densely packed, zeroed cube that owns its storage. If a dimension is zero, the record
// is still created but its data stays null, a state that cubeUsable accepts. Null is returned only
// on failure.
template <class C, class T> C* createCube(uint32_t rows, uint32_t cols, uint32_t slices)
{
    // slice_stride holds only 32 bits, so the slice size is computed in 64 bits and checked first.
    // 65536 x 65536 gives 2^32 and is refused, where a 32-bit product would wrap to 0.
    const uint64_t perSlice = uint64_t(rows) * cols;
    if (perSlice > UINT32_MAX)
    {
        QDX_ERROR_SET(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    auto* c = static_cast<C*>(qdx_mem_calloc(1, sizeof(C)));
    if (c == nullptr)
        return nullptr;
    const size_t count = size_t(perSlice) * slices;
    if (count > 0)
    {
        c->data = static_cast<T*>(qdx_mem_calloc(count, sizeof(T)));
        if (c->data == nullptr)
        {
            // Without this the record would leak, as the caller gets only a null pointer.
            qdx_mem_free(c);
            return nullptr;
        }
    }
    c->rows = rows;
    c->cols = cols;
    c->slices = slices;
    c->stride = cols;
    c->slice_stride = static_cast<uint32_t>(perSlice);
    c->owns = 1;
    return c;
}

// Frees the elements only if the record owns them. The record itself is freed in either case, so
// it must come from qdx_mem_calloc and not be a view returned by value.
template <class C> void destroyCube(C* c)
{
    if (c == nullptr)
        return;
    if (c->owns)
        qdx_mem_free(c->data);
    qdx_mem_free(c);
}

// In a packed cube of 2 rows and 3 columns, row 1, column 2 of slice 1 is at 1 * 6 + 1 * 3 + 2 =
// 11.
template <class C> auto& at(const C& c, size_t r, size_t col, size_t s)
{
    return c.data[s * c.slice_stride + r * c.stride + col];
}

// Indexes each side with its own strides, so a padded source can be copied into a packed target.
// The shapes must already match, since only the source's dimensions bound the loops.
template <class C> void copyElements(const C& src, C& dst)
{
    for (size_t s = 0; s < src.slices; ++s)
        for (size_t r = 0; r < src.rows; ++r)
            for (size_t c = 0; c < src.cols; ++c)
                at(dst, r, c, s) = at(src, r, c, s);
}

// Writes elements one at a time, so gaps between rows or slices keep their contents.
template <class C, class T> void fill(C& cube, T value)
{
    for (size_t s = 0; s < cube.slices; ++s)
        for (size_t r = 0; r < cube.rows; ++r)
            for (size_t c = 0; c < cube.cols; ++c)
                at(cube, r, c, s) = value;
}

// Strides are left out on purpose: copyElements copes with differing ones.
template <class C> bool sameShape(const C& a, const C& b)
{
    return a.rows == b.rows && a.cols == b.cols && a.slices == b.slices;
}

// Returns a view, not a copy: writes through it change the cube, and it is valid only as long as
// the cube's storage. M{} leaves owns at 0, so the view does not claim the elements.
template <class M, class C> M slice(const C& c, uint32_t s)
{
    M m{};
    m.data = c.data + size_t(s) * c.slice_stride;
    m.rows = c.rows;
    m.cols = c.cols;
    m.stride = c.stride;
    return m;
}

} // namespace

extern "C"
{

    qdx_Cube_R_s* qdx_cube_create_r(uint32_t rows, uint32_t cols, uint32_t slices)
    {
        return createCube<qdx_Cube_R_s, float>(rows, cols, slices);
    }
    qdx_Cube_C_s* qdx_cube_create_c(uint32_t rows, uint32_t cols, uint32_t slices)
    {
        return createCube<qdx_Cube_C_s, qdx_Complex_t>(rows, cols, slices);
    }

    void qdx_cube_destroy_r(qdx_Cube_R_s* c)
    {
        destroyCube(c);
    }
    void qdx_cube_destroy_c(qdx_Cube_C_s* c)
    {
        destroyCube(c);
    }

    // The clone is packed even when the source has padding, because the new cube's strides come
    // from its dimensions.
    qdx_Cube_R_s* qdx_cube_clone_r(const qdx_Cube_R_s* c)
    {
        QDX_REQUIRE_OR(cubeUsable(c), QDX_ERROR_NULL_POINTER, nullptr);
        qdx_Cube_R_s* copy = qdx_cube_create_r(c->rows, c->cols, c->slices);
        if (copy != nullptr)
            copyElements(*c, *copy);
        return copy;
    }

    qdx_Cube_C_s* qdx_cube_clone_c(const qdx_Cube_C_s* c)
    {
        QDX_REQUIRE_OR(cubeUsable(c), QDX_ERROR_NULL_POINTER, nullptr);
        qdx_Cube_C_s* copy = qdx_cube_create_c(c->rows, c->cols, c->slices);
        if (copy != nullptr)
            copyElements(*c, *copy);
        return copy;
    }

    void qdx_cube_copy_r(const qdx_Cube_R_s* src, qdx_Cube_R_s* dst)
    {
        QDX_REQUIRE(cubeUsable(src) && cubeUsable(dst), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(sameShape(*src, *dst), QDX_ERROR_NUMERICAL);
        copyElements(*src, *dst);
    }

    void qdx_cube_copy_c(const qdx_Cube_C_s* src, qdx_Cube_C_s* dst)
    {
        QDX_REQUIRE(cubeUsable(src) && cubeUsable(dst), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(sameShape(*src, *dst), QDX_ERROR_NUMERICAL);
        copyElements(*src, *dst);
    }

    void qdx_cube_clear_r(qdx_Cube_R_s* c)
    {
        QDX_REQUIRE(cubeUsable(c), QDX_ERROR_NULL_POINTER);
        fill(*c, 0.0f);
    }

    void qdx_cube_clear_c(qdx_Cube_C_s* c)
    {
        QDX_REQUIRE(cubeUsable(c), QDX_ERROR_NULL_POINTER);
        fill(*c, qdx_Complex_t{0.0f, 0.0f});
    }

    // Both failures return an empty matrix, so the error state is what tells a null cube from a
    // slice index out of range. A cube without slices rejects every index.
    qdx_Matrix_R_s qdx_cube_get_slice_r(const qdx_Cube_R_s* c, uint32_t s)
    {
        QDX_REQUIRE_OR(cubeUsable(c), QDX_ERROR_NULL_POINTER, qdx_Matrix_R_s{});
        QDX_REQUIRE_OR(s < c->slices, QDX_ERROR_DOMAIN, qdx_Matrix_R_s{});
        return slice<qdx_Matrix_R_s>(*c, s);
    }

    qdx_Matrix_C_s qdx_cube_get_slice_c(const qdx_Cube_C_s* c, uint32_t s)
    {
        QDX_REQUIRE_OR(cubeUsable(c), QDX_ERROR_NULL_POINTER, qdx_Matrix_C_s{});
        QDX_REQUIRE_OR(s < c->slices, QDX_ERROR_DOMAIN, qdx_Matrix_C_s{});
        return slice<qdx_Matrix_C_s>(*c, s);
    }

} // extern "C"
