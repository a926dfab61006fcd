// Cholesky factorisation, inversion and determinant.
#include <gtest/gtest.h>

#include <cmath>

#include "qdx/error.h"
#include "qdx/linalg.h"
#include "qdx/matrix.h"

namespace
{

// Checks the factorisation, inverse and determinant on small matrices whose results can be worked
// out by hand. This helper builds an n by n matrix filled row by row; it does not check the number
// of values, so callers must pass n * n of them, and they own the result. Failures are reported
// through the error state, which the fixture clears before each test.
qdx_Matrix_R_s* make(uint32_t n, std::initializer_list<float> values)
{
    qdx_Matrix_R_s* m = qdx_mat_create_r(n, n);
    uint32_t i = 0;
    for (float v : values)
        m->data[i++] = v;
    return m;
}

class KitLinearAlgebra : public ::testing::Test
{
protected:
    void SetUp() override { qdx_error_get_and_clear(); }
};

TEST_F(KitLinearAlgebra, CholeskyReconstructsAndWorksInPlace)
{
    // Worked by hand: the first column is 2, 12/2 = 6 and -16/2 = -8; then sqrt(37 - 36) = 1 and
    // (-43 + 48)/1 = 5; finally sqrt(98 - 64 - 25) = 3.
    qdx_Matrix_R_s* a = make(3, {4, 12, -16, 12, 37, -43, -16, -43, 98});
    qdx_Matrix_R_s* l = qdx_mat_create_r(3, 3);
    qdx_la_cholesky_r(a, l);
    ASSERT_EQ(qdx_error_get(), 0u);
    const float expected[9] = {2, 0, 0, 6, 1, 0, -8, 5, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(l->data[i], expected[i], 1e-5f) << i;
    qdx_Matrix_R_s* llt = qdx_mat_create_r(3, 3);
    qdx_mat_mul_abt_r(l, l, llt);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(llt->data[i], a->data[i], 1e-4f) << i;
    // Input and output are the same matrix here. This must come after the product check, which
    // still needs the values of a.
    qdx_la_cholesky_r(a, a);
    EXPECT_NEAR(a->data[7], 5.0f, 1e-5f);
    // This element held 12 before the call, so a zero shows that the upper triangle is cleared and
    // not left with old input.
    EXPECT_FLOAT_EQ(a->data[1], 0.0f);
    for (auto* m : {a, l, llt})
        qdx_mat_destroy_r(m);
}

TEST_F(KitLinearAlgebra, CholeskyRefusesMatricesThatAreNotPositiveDefinite)
{
    // The second pivots are 1 - 4 = -3 in the first matrix and -1e-9 in the third, so even a tiny
    // negative is refused. The all-zero matrix has a zero pivot, and NaN must be caught although
    // it compares false with everything.
    for (auto values :
         {std::initializer_list<float>{1, 2, 2, 1}, {0, 0, 0, 0}, {1, 0, 0, -1e-9f}, {NAN, 0, 0, 1}})
    {
        qdx_error_get_and_clear();
        qdx_Matrix_R_s* a = make(2, values);
        qdx_Matrix_R_s* l = qdx_mat_create_r(2, 2);
        qdx_la_cholesky_r(a, l);
        EXPECT_EQ(qdx_error_get(), QDX_ERROR_NUMERICAL);
        qdx_mat_destroy_r(a);
        qdx_mat_destroy_r(l);
    }
}

TEST_F(KitLinearAlgebra, InverseTimesMatrixIsIdentity)
{
    qdx_Matrix_R_s* a = make(3, {0, 2, 1, 1, 1, 0, 3, 0, 5}); // needs pivoting
    qdx_Matrix_R_s* inv = qdx_mat_create_r(3, 3);
    qdx_Matrix_R_s* prod = qdx_mat_create_r(3, 3);
    qdx_la_invert_r(a, inv);
    ASSERT_EQ(qdx_error_get(), 0u);
    qdx_mat_mul_r(inv, a, prod);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(prod->data[r * 3 + c], r == c ? 1.0f : 0.0f, 1e-5f);
    // Expanding along the first row gives -2 * (1*5 - 0*3) + 1 * (1*0 - 1*3) = -13. It also needs
    // a to be unchanged by the inversion above.
    EXPECT_NEAR(qdx_la_det_r(a), -13.0f, 1e-4f);
    qdx_la_invert_r(a, a);
    EXPECT_NEAR(a->data[0], inv->data[0], 1e-6f);
    for (auto* m : {a, inv, prod})
        qdx_mat_destroy_r(m);
}

TEST_F(KitLinearAlgebra, SingularInverseLeavesOutputAndDeterminantIsZero)
{
    // The second row is twice the first, so the rows are dependent and no inverse exists.
    qdx_Matrix_R_s* a = make(3, {1, 2, 3, 2, 4, 6, 1, 0, 1});
    qdx_Matrix_R_s* inv = qdx_mat_create_r(3, 3);
    // A marker value that shows whether a failed inversion wrote to its output.
    qdx_mat_setall_r(inv, 9.0f);
    qdx_la_invert_r(a, inv);
    // Clears as it reads, so the later check for no error concerns the determinant call alone.
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    EXPECT_FLOAT_EQ(inv->data[4], 9.0f);
    EXPECT_FLOAT_EQ(qdx_la_det_r(a), 0.0f);
    EXPECT_EQ(qdx_error_get(), 0u) << "a zero determinant is a result, not an error";
    qdx_mat_destroy_r(a);
    qdx_mat_destroy_r(inv);
}

TEST_F(KitLinearAlgebra, ShapeAndNullChecks)
{
    qdx_Matrix_R_s* rect = qdx_mat_create_r(2, 3);
    qdx_Matrix_R_s* sq = qdx_mat_create_r(2, 2);
    qdx_la_cholesky_r(rect, rect);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_la_invert_r(sq, rect);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    // Any finite number could be a real determinant, so a shape error is signalled by NaN together
    // with the error code.
    EXPECT_TRUE(std::isnan(qdx_la_det_r(rect)));
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_la_invert_r(nullptr, sq);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    qdx_mat_destroy_r(rect);
    qdx_mat_destroy_r(sq);
}

} // namespace
