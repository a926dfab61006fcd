// Probabilistic data association of one track.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "qdx/radar_segmentation.h"

using segtrack_test::el;
using segtrack_test::expect_error;

namespace
{

// Checks one association update against values worked out independently in the tests. The fixture
// builds a five-element state, a three-element predicted measurement and their covariances. Each
// test then fills rows of the gated measurements, calls run() and compares the outputs with
// closed-form results. SetUp rebuilds every input for each test, so a test may overwrite them
// freely.
class PdafTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last value, 8, is the largest measurement count a run accepts, and gated has as many
        // rows. The two probabilities enter the expected weights through their product: 1 - 0.99 *
        // 0.9 = 0.109.
        const qdx_PDAF_Config_t config = {11.344867f, 0.99f, 0.9f, 8};
        pdaf = qdx_pdaf_create(&config);
        ASSERT_NE(pdaf, nullptr);
        x = qdx_vec_create_r(5);
        p = qdx_mat_create_r(5, 5);
        z = qdx_vec_create_r(3);
        s = qdx_mat_create_r(3, 3);
        pxz = qdx_mat_create_r(5, 3);
        gated = qdx_mat_create_r(8, 3);
        p_out = qdx_mat_create_r(5, 5);
        x_out = qdx_vec_create_r(5);
        const float state[5] = {2.0f, 0.2f, 0.5f, 0.1f, 0.0f};
        for (uint32_t i = 0; i < 5; ++i)
        {
            el(x, i) = state[i];
            el(p, i, i) = 0.5f;
        }
        el(z, 0) = 2.01f;
        el(z, 1) = 0.1f;
        el(z, 2) = 0.5f;
        const float sd[3] = {1.0125f, 0.0338f, 1.6875f};
        for (uint32_t i = 0; i < 3; ++i)
            el(s, i, i) = sd[i];
        // Couples components 0 and 2, so an offset in one also moves the state through the other.
        // The matrix must stay symmetric because kskt() reads only one of the two entries.
        el(s, 0, 2) = el(s, 2, 0) = 0.1f;
        el(pxz, 0, 0) = 0.4f;
        el(pxz, 1, 1) = 0.05f;
        el(pxz, 2, 2) = 0.45f;
        el(pxz, 3, 1) = 0.02f;
    }
    void TearDown() override
    {
        qdx_pdaf_destroy(pdaf);
        for (qdx_Vector_R_s* v : {x, z, x_out})
            qdx_vec_destroy_r(v);
        for (qdx_Matrix_R_s* m : {p, s, pxz, gated, p_out})
            qdx_mat_destroy_r(m);
    }
    void run(uint32_t n) { qdx_pdaf_run(pdaf, x, p, z, s, pxz, gated, n, p_out, x_out); }
    // K S K^T = Pxz S^-1 Pxz^T, computed here in double.
    double kskt(uint32_t r, uint32_t c)
    {
        // Component 1 is uncorrelated with the others, so S inverts as a 2x2 block over components
        // 0 and 2 plus the reciprocal 1 / m.
        const double a = el(s, 0, 0), b = el(s, 0, 2), d = el(s, 2, 2), m = el(s, 1, 1);
        const double det = a * d - b * b;
        const double inv[3][3] = {{d / det, 0, -b / det}, {0, 1 / m, 0}, {-b / det, 0, a / det}};
        double sum = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                sum += el(pxz, r, i) * inv[i][j] * el(pxz, c, j);
        return sum;
    }
    qdx_PDAF_s* pdaf = nullptr;
    qdx_Vector_R_s *x, *z, *x_out;
    qdx_Matrix_R_s *p, *s, *pxz, *gated, *p_out;
};

TEST_F(PdafTest, MeasurementOnThePredictionWeighsWithTheGateVolumeAsWritten)
{
    for (uint32_t k = 0; k < 3; ++k)
        el(gated, 0, k) = el(z, k);
    run(1);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    // e = PD * pi^1.5 / Gamma(2.5) * sqrt(gamma) / (2 pi)^1.5; beta0 = b / (b + e)
    const double beta0 = 0.119095;
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(el(x_out, i), el(x, i), 1e-6f);
        for (uint32_t j = 0; j < 5; ++j)
        {
            // With zero innovation there is no spread term, so only the weighted reduction
            // remains. For entry (0, 0) that is 0.5 - 0.880905 * 0.158955, about 0.35998.
            EXPECT_NEAR(el(p_out, i, j), el(p, i, j) - (1.0 - beta0) * kskt(i, j), 2e-5) << i << j;
        }
    }
}

TEST_F(PdafTest, OffsetMeasurementPullsByItsAssociationWeight)
{
    for (uint32_t k = 0; k < 3; ++k)
        el(gated, 0, k) = el(z, k);
    el(gated, 0, 0) += 0.5f; // range innovation only
    run(1);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    const double a = el(s, 0, 0), b = el(s, 0, 2), d = el(s, 2, 2);
    // Squared Mahalanobis distance of the 0.5 offset: 0.25 * 1.6875 / 1.69859, about 0.248. This
    // lowers e from 0.806 to 0.712 and gives beta1 of about 0.867.
    const double d2 = 0.25 * d / (a * d - b * b);
    const double e = 0.806234 * std::exp(-0.5 * d2);
    const double beta1 = e / (0.109 + e);
    // K nu: only column 0 of S^-1 is involved.
    const double k00 = el(pxz, 0, 0) * d / (a * d - b * b);
    // Negative because of the coupling in S: a positive range innovation pulls state 2 down by
    // about 0.0115, while state 0 rises by about 0.172.
    const double k20 = el(pxz, 2, 2) * -b / (a * d - b * b);
    EXPECT_NEAR(el(x_out, 0), el(x, 0) + beta1 * k00 * 0.5, 1e-5);
    EXPECT_NEAR(el(x_out, 2), el(x, 2) + beta1 * k20 * 0.5, 1e-5);
    EXPECT_NEAR(el(x_out, 1), el(x, 1), 1e-6);
}

TEST_F(PdafTest, RefusesBadInputWithoutWriting)
{
    // Sentinel that shows whether a refused run touched the output.
    el(x_out, 0) = 42.0f;
    qdx_pdaf_run(nullptr, x, p, z, s, pxz, gated, 1, p_out, x_out);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_pdaf_run");
    qdx_pdaf_run(pdaf, x, p, z, s, pxz, nullptr, 1, p_out, x_out);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_pdaf_run");
    run(9);
    expect_error(QDX_ERROR_TOO_MANY_ITEMS, "qdx_pdaf_run");
    // One gated measurement that is no number: refused, nothing written.
    for (const float bad : {NAN, INFINITY})
    {
        const float kept = el(gated, 0, 1);
        el(gated, 0, 1) = bad;
        run(1);
        expect_error(QDX_ERROR_DOMAIN, "qdx_pdaf_run");
        EXPECT_EQ(el(x_out, 0), 42.0f);
        // Restored so that the next pass and the singular case below each contain a single fault.
        el(gated, 0, 1) = kept;
    }
    qdx_mat_clear_r(s); // singular innovation covariance
    run(1);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    EXPECT_EQ(el(x_out, 0), 42.0f);
    EXPECT_EQ(qdx_pdaf_create(nullptr), nullptr);
    expect_error(QDX_ERROR_NULL_POINTER, "qdx_pdaf_create");
}

} // namespace
