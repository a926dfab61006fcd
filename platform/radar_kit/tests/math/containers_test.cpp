// Vectors, matrices, cubes and frames: views over strided storage, element
// operations, reductions and the argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "qdx/cube.h"
#include "qdx/error.h"
#include "qdx/frame.h"
#include "qdx/matrix.h"
#include "qdx/vector.h"

namespace
{

// Checks the container functions on small hand-computed data: results are compared with literal
// values, and failures with the error code the library keeps. The fixture clears that code before
// a test, so one read of zero after a run of calls vouches for the whole run. PaddedMatrix
// supplies a view whose stride is wider than its rows, which makes a function that confuses stride
// with column count hit the padding or the wrong cell. Containers made by a create or clone call
// are destroyed by the test, while views borrow storage that must outlive them.
class KitContainers : public ::testing::Test
{
protected:
    // An error code left by an earlier test would otherwise fail the checks for zero here.
    void SetUp() override { qdx_error_get_and_clear(); }
};

// A 3 x 4 view with row stride 6 over caller storage; the padding holds -1.
struct PaddedMatrix
{
    // Declared before m, whose initializer takes storage.data(). A copied PaddedMatrix would have
    // an m that still points into the source's storage.
    std::vector<float> storage = std::vector<float>(18, -1.0f);
    // The values are data, rows, cols, stride and owns; owns is 0 because the vector keeps the
    // memory.
    qdx_Matrix_R_s m{storage.data(), 3, 4, 6, 0};
    PaddedMatrix()
    {
        // Cell (r, c) holds 10r + c, so a value names its position: index 15 is row 2, column 3
        // and holds 23.
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                storage[r * 6 + c] = float(10 * r + c);
    }
    // Looks at columns 4 and 5 of the three rows, the cells a write that ran past the column count
    // would reach. The exact comparison is fine because -1 is stored and not computed.
    bool paddingIntact() const
    {
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 4; c < 6; ++c)
                if (storage[r * 6 + c] != -1.0f)
                    return false;
        return true;
    }
};

TEST_F(KitContainers, RowMeanRemovalThroughViewsChangesOnlyTheRow)
{
    PaddedMatrix p;
    for (uint32_t r = 0; r < p.m.rows; ++r)
    {
        // The view points into p.storage, so the subtraction below changes the matrix itself.
        qdx_Vector_R_s row = qdx_mat_get_rowview_r(&p.m, r);
        const float mean = qdx_vec_mean_r(&row);
        // Row r holds 10r to 10r + 3, hence the mean 10r + 1.5.
        EXPECT_FLOAT_EQ(mean, 10.0f * r + 1.5f);
        // Source and destination are the same view, so this also relies on in-place subtraction.
        qdx_vec_sub_rs(&row, mean, &row);
    }
    EXPECT_EQ(qdx_error_get(), 0u);
    EXPECT_TRUE(p.paddingIntact());
    // Row 2 had mean 21.5 and row 1 had 11.5: 23 - 21.5 = 1.5 and 10 - 11.5 = -1.5.
    EXPECT_FLOAT_EQ(p.storage[2 * 6 + 3], 1.5f);
    EXPECT_FLOAT_EQ(p.storage[1 * 6 + 0], -1.5f);
}

TEST_F(KitContainers, ColumnViewWalksTheRowStride)
{
    PaddedMatrix p;
    // Column 2 holds 2, 12 and 22, six floats apart in storage.
    qdx_Vector_R_s col = qdx_mat_get_colview_r(&p.m, 2);
    EXPECT_EQ(col.len, 3u);
    EXPECT_FLOAT_EQ(qdx_vec_sum_r(&col), 2.0f + 12.0f + 22.0f);
    // Starts outside the column's range, so reading 2 afterwards proves that the index was
    // written.
    uint32_t idx = 9;
    EXPECT_FLOAT_EQ(qdx_vec_max_r(&col, &idx), 22.0f);
    EXPECT_EQ(idx, 2u);
    qdx_vec_setall_r(&col, 5.0f);
    EXPECT_FLOAT_EQ(p.storage[1 * 6 + 2], 5.0f);
    EXPECT_TRUE(p.paddingIntact());
}

TEST_F(KitContainers, CloneCompactsAStridedViewAndOwnsItsCopy)
{
    PaddedMatrix p;
    qdx_Matrix_R_s* copy = qdx_mat_clone_r(&p.m);
    ASSERT_NE(copy, nullptr);
    // The source stride is 6, but the copy packs its rows: row 1 starts at index 4 there and at
    // index 6 in p.storage.
    EXPECT_EQ(copy->stride, 4u);
    EXPECT_EQ(copy->owns, 1u);
    // Overwrites cell (1, 0) of the source after cloning. The copy must still hold the old 10.
    p.storage[6] = 99.0f;
    EXPECT_FLOAT_EQ(copy->data[4], 10.0f);
    qdx_mat_destroy_r(copy);
}

TEST_F(KitContainers, ElementOperationsAllowAliasing)
{
    qdx_Vector_R_s* a = qdx_vec_create_r(3);
    qdx_Vector_R_s* b = qdx_vec_create_r(3);
    for (uint32_t i = 0; i < 3; ++i)
    {
        a->data[i] = float(i + 1);
        b->data[i] = 10.0f;
    }
    // The output is the first operand here and the second operand in the next call, so both
    // aliasing positions are covered.
    qdx_vec_add_r(a, b, a); // 11 12 13
    qdx_vec_sub_r(a, b, b); // 1 2 3
    // b goes from 1 2 3 to -2 -4 -6.
    qdx_vec_scale_r(b, -2.0f, b);
    EXPECT_FLOAT_EQ(a->data[2], 13.0f);
    EXPECT_FLOAT_EQ(b->data[1], -4.0f);

    qdx_Vector_C_s* z = qdx_vec_create_c(2);
    qdx_vec_setall_c(z, qdx_Complex_t{1.0f, -2.0f});
    // All operands are one vector: (1, -2) doubles to (2, -4), is halved back to (1, -2) and then
    // cancels to zero.
    qdx_vec_add_c(z, z, z);
    qdx_vec_scale_c(z, 0.5f, z);
    qdx_vec_sub_c(z, z, z);
    EXPECT_FLOAT_EQ(z->data[1].im, 0.0f);
    EXPECT_EQ(qdx_error_get(), 0u);
    qdx_vec_destroy_c(z);
    qdx_vec_destroy_r(a);
    qdx_vec_destroy_r(b);
}

TEST_F(KitContainers, ExtremesReportTheFirstIndexAndSkipNaN)
{
    // NaN comes first because a search seeded with it would find each later comparison false and
    // return NaN.
    std::vector<float> data = {NAN, -7.0f, 3.0f, 7.0f, -7.0f, 3.0f};
    qdx_Vector_R_s v{data.data(), uint32_t(data.size()), 1, 0};
    uint32_t idx = 0;
    EXPECT_FLOAT_EQ(qdx_vec_max_r(&v, &idx), 7.0f);
    EXPECT_EQ(idx, 3u);
    EXPECT_FLOAT_EQ(qdx_vec_min_r(&v, &idx), -7.0f);
    EXPECT_EQ(idx, 1u);
    // Returns the signed element, not its magnitude. -7 at index 1 wins over 7 at index 3 because
    // the first of equal magnitudes counts.
    EXPECT_FLOAT_EQ(qdx_vec_maxabs_r(&v, &idx), -7.0f);
    EXPECT_EQ(idx, 1u);
    EXPECT_EQ(qdx_error_get(), 0u);

    // An empty vector has no extreme or mean, so those give NaN and a domain error, while its sum
    // is a plain 0 without an error.
    qdx_Vector_R_s empty{nullptr, 0, 1, 0};
    EXPECT_TRUE(std::isnan(qdx_vec_max_r(&empty, nullptr)));
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_DOMAIN);
    EXPECT_TRUE(std::isnan(qdx_vec_mean_r(&empty)));
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_DOMAIN);
    EXPECT_FLOAT_EQ(qdx_vec_sum_r(&empty), 0.0f);
    EXPECT_EQ(qdx_error_get(), 0u);
}

TEST_F(KitContainers, LocalMaximaExcludeEndsHonourThresholdAndLimit)
{
    // indices:              0     1     2     3     4     5     6     7     8
    std::vector<float> data = {9.0f, 1.0f, 5.0f, 5.0f, 2.0f, 0.5f, 0.4f, 3.0f, 8.0f};
    qdx_Vector_R_s v{data.data(), uint32_t(data.size()), 1, 0};
    uint32_t pos[4] = {};
    // Plateau 5, 5: the first of the two counts (v[i] > left, v[i] >= right).
    ASSERT_EQ(qdx_vec_local_maxima(&v, 4, pos, 0.0f), 1u);
    // The larger values 9 and 8 are the end elements, which lack a neighbour on one side and are
    // not counted.
    EXPECT_EQ(pos[0], 2u);
    EXPECT_EQ(qdx_vec_local_maxima(&v, 4, pos, 5.0f), 0u) << "threshold is strict";
    // Peaks sit at indices 1, 3 and 5. With a limit of 2 the first two are reported and the search
    // stops there.
    std::vector<float> saw = {0, 2, 0, 3, 0, 4, 0};
    qdx_Vector_R_s s{saw.data(), uint32_t(saw.size()), 1, 0};
    EXPECT_EQ(qdx_vec_local_maxima(&s, 2, pos, 0.0f), 2u);
    EXPECT_EQ(pos[1], 3u);
    // A null output is accepted when the limit is 0; the table of bad arguments below covers null
    // with a limit of 2.
    EXPECT_EQ(qdx_vec_local_maxima(&s, 0, nullptr, 0.0f), 0u);
    EXPECT_EQ(qdx_error_get(), 0u);
}

TEST_F(KitContainers, ProductsAndBlit)
{
    qdx_Matrix_R_s* a = qdx_mat_create_r(2, 3);
    qdx_Matrix_R_s* b = qdx_mat_create_r(3, 2);
    for (uint32_t i = 0; i < 6; ++i)
    {
        a->data[i] = float(i + 1); // [1 2 3; 4 5 6]
        b->data[i] = float(i + 1); // [1 2; 3 4; 5 6]
    }
    qdx_Matrix_R_s* ab = qdx_mat_create_r(2, 2);
    qdx_mat_mul_r(a, b, ab);
    // 1*1 + 2*3 + 3*5 = 22, and 4*2 + 5*4 + 6*6 = 64.
    EXPECT_FLOAT_EQ(ab->data[0], 22.0f);
    EXPECT_FLOAT_EQ(ab->data[3], 64.0f);
    qdx_mat_mul_abt_r(a, a, ab); // a a^T = [14 32; 32 77]
    EXPECT_FLOAT_EQ(ab->data[1], 32.0f);
    EXPECT_FLOAT_EQ(ab->data[3], 77.0f);
    EXPECT_EQ(qdx_error_get(), 0u);

    qdx_Matrix_R_s* big = qdx_mat_create_r(4, 4);
    // Puts the top left corner of ab at row 2, column 1, so ab(1, 1) lands at (3, 2). Cell (3, 3)
    // lies outside the block and keeps its initial 0.
    qdx_mat_blit_r(ab, big, 2, 1);
    EXPECT_FLOAT_EQ(big->data[2 * 4 + 1], 14.0f);
    EXPECT_FLOAT_EQ(big->data[3 * 4 + 2], 77.0f);
    EXPECT_FLOAT_EQ(big->data[3 * 4 + 3], 0.0f);
    // Two rows starting at row 3 would need a fifth row, so the blit is refused.
    qdx_mat_blit_r(ab, big, 3, 0);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    // The output is both an operand and of the wrong shape (2 x 3 instead of 2 x 2), so just a
    // nonzero code is required.
    qdx_mat_mul_r(a, b, a);
    EXPECT_NE(qdx_error_get_and_clear(), 0u);
    qdx_Matrix_R_s* sq = qdx_mat_create_r(3, 3);
    // A second struct over the same data: the overlap has to be found by the data pointer, not by
    // the struct's address. The owns flag is copied too, so sq alone is destroyed.
    qdx_Matrix_R_s sqView = *sq;
    qdx_mat_mul_r(sq, sq, &sqView);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_DOMAIN) << "aliased product output";
    for (auto* m : {a, b, ab, big, sq})
        qdx_mat_destroy_r(m);
}

// Every checked failure: the code and an untouched output.
TEST_F(KitContainers, BadArgumentsSetTheErrorAndLeaveOutputs)
{
    qdx_Vector_R_s* v3 = qdx_vec_create_r(3);
    qdx_Vector_R_s* v4 = qdx_vec_create_r(4);
    qdx_Matrix_R_s* m23 = qdx_mat_create_r(2, 3);
    qdx_Matrix_R_s* m32 = qdx_mat_create_r(3, 2);
    qdx_Cube_C_s* cube = qdx_cube_create_c(2, 2, 2);
    // The sevens mark v4 and m32, the outputs of the failing calls, so that a partial write shows.
    qdx_vec_setall_r(v4, 7.0f);
    qdx_mat_setall_r(m32, 7.0f);
    // Claims three elements but has no data, so a null check on the struct pointer alone would not
    // catch it.
    qdx_Vector_R_s broken{nullptr, 3, 1, 0};
    struct Case
    {
        const char* name;
        // The lambdas capture the containers by reference, so these are destroyed after the loop.
        std::function<void()> call;
        uint32_t code;
    };
    const Case cases[] = {
        {"vec add len", [&] { qdx_vec_add_r(v3, v3, v4); }, QDX_ERROR_NUMERICAL},
        {"vec copy len", [&] { qdx_vec_copy_r(v3, v4); }, QDX_ERROR_NUMERICAL},
        {"vec sub_rs null", [&] { qdx_vec_sub_rs(nullptr, 1.0f, v4); }, QDX_ERROR_NULL_POINTER},
        {"vec without data", [&] { qdx_vec_scale_r(&broken, 2.0f, v4); }, QDX_ERROR_NULL_POINTER},
        {"mat add shape", [&] { qdx_mat_add_r(m23, m23, m32); }, QDX_ERROR_NUMERICAL},
        {"mat copy shape", [&] { qdx_mat_copy_r(m23, m32); }, QDX_ERROR_NUMERICAL},
        {"mat mul inner", [&] { qdx_mat_mul_r(m32, m32, m32); }, QDX_ERROR_NUMERICAL},
        {"mat scale null", [&] { qdx_mat_scale_r(nullptr, 1.0f, m32); }, QDX_ERROR_NULL_POINTER},
        {"row out of range", [&] { EXPECT_EQ(qdx_mat_get_rowview_r(m32, 3).data, nullptr); },
         QDX_ERROR_DOMAIN},
        {"col out of range", [&] { EXPECT_EQ(qdx_mat_get_colview_r(m32, 2).data, nullptr); },
         QDX_ERROR_DOMAIN},
        {"slice out of range", [&] { EXPECT_EQ(qdx_cube_get_slice_c(cube, 2).data, nullptr); },
         QDX_ERROR_DOMAIN},
        {"slice null", [&] { EXPECT_EQ(qdx_cube_get_slice_r(nullptr, 0).data, nullptr); },
         QDX_ERROR_NULL_POINTER},
        {"clone null", [&] { EXPECT_EQ(qdx_cube_clone_r(nullptr), nullptr); }, QDX_ERROR_NULL_POINTER},
        {"local maxima no output", [&] { qdx_vec_local_maxima(v3, 2, nullptr, 0.0f); },
         QDX_ERROR_NULL_POINTER},
    };
    for (const Case& c : cases)
    {
        // Without this, a case that sets no error could pass on the code of the case before it.
        qdx_error_get_and_clear();
        c.call();
        EXPECT_EQ(qdx_error_get(), c.code) << c.name;
        EXPECT_FLOAT_EQ(v4->data[3], 7.0f) << c.name;
        EXPECT_FLOAT_EQ(m32->data[5], 7.0f) << c.name;
    }
    qdx_vec_destroy_r(v3);
    qdx_vec_destroy_r(v4);
    qdx_mat_destroy_r(m23);
    qdx_mat_destroy_r(m32);
    qdx_cube_destroy_c(cube);
}

TEST_F(KitContainers, ZeroSizedContainersAreValid)
{
    // Zero elements still give a real handle that can be cleared, cloned and destroyed; null is
    // kept for failure.
    qdx_Vector_R_s* v = qdx_vec_create_r(0);
    qdx_Cube_R_s* c = qdx_cube_create_r(0, 4, 2);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(c, nullptr);
    qdx_vec_clear_r(v);
    qdx_cube_clear_r(c);
    qdx_Cube_R_s* copy = qdx_cube_clone_r(c);
    EXPECT_NE(copy, nullptr);
    EXPECT_EQ(qdx_error_get(), 0u);
    qdx_cube_destroy_r(copy);
    qdx_cube_destroy_r(c);
    qdx_vec_destroy_r(v);
}

TEST_F(KitContainers, CubeSlicesAndCloneOfAView)
{
    qdx_Cube_R_s* c = qdx_cube_create_r(2, 3, 4);
    for (uint32_t i = 0; i < 24; ++i)
        c->data[i] = float(i);
    qdx_Matrix_R_s s2 = qdx_cube_get_slice_r(c, 2);
    // Slice 2 starts at element 12, and row 1, column 2 adds 3 + 2, which gives 17.
    EXPECT_FLOAT_EQ(s2.data[1 * s2.stride + 2], 17.0f);
    // A view of slices 1 and 3 only (slice_stride doubled).
    qdx_Cube_R_s odd{c->data + 6, 2, 3, 2, 3, 12, 0};
    qdx_Cube_R_s* copy = qdx_cube_clone_r(&odd);
    ASSERT_NE(copy, nullptr);
    // The copy closes the gap: its slices are 2 x 3 = 6 apart instead of 12, so element 6 is the
    // first of source slice 3, number 18.
    EXPECT_EQ(copy->slice_stride, 6u);
    EXPECT_FLOAT_EQ(copy->data[6], 18.0f);
    qdx_cube_destroy_r(copy);
    qdx_cube_destroy_r(c);
}

TEST_F(KitContainers, FrameCubeViewSharesTheSamples)
{
    qdx_Frame_R_t* f = qdx_frame_create_r(3, 4, 8);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->num_rx, 3);
    // Written through the frame's own matrix and read back through the cube below; slice 0 is then
    // checked in the other direction.
    f->mat[2].data[1 * f->mat[2].stride + 5] = 4.0f;
    qdx_Cube_R_s cube = qdx_frame_get_cube_r(f);
    ASSERT_EQ(qdx_error_get(), 0u);
    EXPECT_EQ(cube.slices, 3u);
    EXPECT_EQ(cube.rows, 4u);
    EXPECT_EQ(cube.cols, 8u);
    EXPECT_FLOAT_EQ(cube.data[2 * cube.slice_stride + 1 * cube.stride + 5], 4.0f);
    qdx_Matrix_R_s s0 = qdx_cube_get_slice_r(&cube, 0);
    s0.data[0] = 1.0f;
    EXPECT_FLOAT_EQ(f->mat[0].data[0], 1.0f);
    qdx_frame_clear_r(f);
    // Index 13 is row 1, column 5 at a stride of 8, the cell that held 4.
    EXPECT_FLOAT_EQ(f->mat[2].data[13], 0.0f);

    // A cube needs slices of equal shape, so one matrix with 7 columns among those with 8 makes
    // the view impossible.
    f->mat[1].cols = 7; // no longer a cube
    EXPECT_EQ(qdx_frame_get_cube_r(f).data, nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_frame_destroy_r(f);

    // Unlike vectors and cubes, a frame with a zero dimension is a configuration error.
    EXPECT_EQ(qdx_frame_create_r(0, 4, 8), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_INVALID_CONFIG);
    qdx_Velume_Frame_C_t* vf = qdx_velume_frame_create_c(2, 1, 16);
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(vf->num_pulses, 2);
    vf->mat[1].data[15] = qdx_Complex_t{1.0f, 2.0f};
    qdx_velume_frame_clear_c(vf);
    EXPECT_FLOAT_EQ(vf->mat[1].data[15].im, 0.0f);
    qdx_velume_frame_destroy_c(vf);
}

TEST_F(KitContainers, ComplexMagnitudes)
{
    EXPECT_FLOAT_EQ(qdx_complex_abs({3.0f, -4.0f}), 5.0f);
    EXPECT_FLOAT_EQ(qdx_complex_sqnorm({3.0f, -4.0f}), 25.0f);
}

} // namespace
