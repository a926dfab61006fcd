// Sigma points, coordinated-turn model and the two UKF steps.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "UKFMeas.h"
#include "UKFPredict.h"
#include "UKFSigmaPoints.h"

using segtrack_test::el;
using segtrack_test::expect_error;

namespace
{

// Owns one SDK matrix for the length of a scope, so an ASSERT that returns early from a test still
// releases it. Tests lend the raw handle m to the SDK calls and never destroy it themselves.
struct Mat
{
    qdx_Matrix_R_s* m;
    Mat(uint32_t r, uint32_t c) : m(qdx_mat_create_r(r, c)) {}
    ~Mat() { qdx_mat_destroy_r(m); }
    float& operator()(uint32_t r, uint32_t c) { return el(m, r, c); }
};
struct Vec
{
    qdx_Vector_R_s* v;
    explicit Vec(uint32_t n) : v(qdx_vec_create_r(n)) {}
    ~Vec() { qdx_vec_destroy_r(v); }
    float& operator[](uint32_t i) { return el(v, i); }
};

TEST(UkfSigmaPoints, WeightsAndSpreadPerDimension)
{
    // Both centre weights follow from 1 - dim / 3: five dimensions give 1 - 5/3 = -2/3, seven give
    // 1 - 7/3 = -4/3. The spread and the outer weight do not depend on the dimension.
    struct Case
    {
        uint32_t dim;
        float w0;
    } cases[] = {{5, -2.0f / 3.0f}, {7, -4.0f / 3.0f}};
    for (const Case& c : cases)
    {
        qdx_UKFSigmaPoints_s* h = qdx_ukfsigmapoints_create(c.dim);
        ASSERT_NE(h, nullptr);
        EXPECT_NEAR(h->w0, c.w0, 1e-6f) << c.dim;
        EXPECT_NEAR(h->wi, 1.0f / 6.0f, 1e-6f) << c.dim;
        EXPECT_NEAR(h->gamma, std::sqrt(3.0f), 1e-6f) << c.dim;
        // There are 2 * dim + 1 weights, hence the inclusive bound. For dim 5 they add up to -2/3
        // + 10 * 1/6 = 1; without that the weighted mean would be scaled.
        float total = 0.0f;
        for (uint32_t i = 0; i <= 2 * c.dim; ++i)
            total += qdx_ukfsigmapoints_weight(h, i);
        EXPECT_NEAR(total, 1.0f, 1e-5f);
        qdx_ukfsigmapoints_destroy(h);
    }
    // Four is refused at creation, so the caller gets a null handle and an error rather than a
    // filter of that size.
    EXPECT_EQ(qdx_ukfsigmapoints_create(4), nullptr);
    expect_error(QDX_ERROR_INVALID_CONFIG, "qdx_ukfsigmapoints_create");
}

TEST(UkfSigmaPoints, PointsCarryMeanAndCovariance)
{
    qdx_UKFSigmaPoints_s* h = qdx_ukfsigmapoints_create(5);
    Vec mean(5);
    Mat cov(5, 5);
    // One row per sigma point: the centre plus two for each of the 5 dimensions.
    Mat points(11, 5);
    const float mu[5] = {1.0f, -2.0f, 0.5f, 0.3f, 0.01f};
    for (uint32_t i = 0; i < 5; ++i)
    {
        mean[i] = mu[i];
        cov(i, i) = 0.5f + 0.1f * static_cast<float>(i);
    }
    // The covariance must stay symmetric, so both halves are set. Without a coupling term, a
    // routine that spread each dimension on its own would pass as well.
    cov(0, 1) = cov(1, 0) = 0.2f;
    qdx_ukfsigmapoints_run(h, mean.v, cov.m, points.m);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    for (uint32_t c = 0; c < 5; ++c)
    {
        float m = 0.0f;
        for (uint32_t i = 0; i < 11; ++i)
            m += qdx_ukfsigmapoints_weight(h, i) * points(i, c);
        EXPECT_NEAR(m, mu[c], 1e-5f);
    }
    for (uint32_t a = 0; a < 5; ++a)
    {
        for (uint32_t b = 0; b < 5; ++b)
        {
            float s = 0.0f;
            for (uint32_t i = 0; i < 11; ++i)
            {
                // Deviations are taken from the true mean mu, so an error in the points' mean
                // cannot cancel out here.
                s += qdx_ukfsigmapoints_weight(h, i) * (points(i, a) - mu[a]) * (points(i, b) - mu[b]);
            }
            EXPECT_NEAR(s, cov(a, b), 1e-5f) << a << "," << b;
        }
    }
    // Not positive definite and wrong sizes are numerical errors.
    cov(2, 2) = -1.0f;
    qdx_ukfsigmapoints_run(h, mean.v, cov.m, points.m);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    Mat small(4, 4);
    qdx_ukfsigmapoints_run(h, mean.v, small.m, points.m);
    expect_error(QDX_ERROR_NUMERICAL, "qdx_ukfsigmapoints_run");
    qdx_ukfsigmapoints_destroy(h);
}

TEST(CoordinatedTurnModel, StraightAndTurningBranches)
{
    const float dt = 0.1f;
    // Inputs are turn rate, acceleration and turn acceleration; the rest is the expected state
    // after 0.1 s from x = 1 and speed 2. In the second case x gains 2 * 0.1 + 0.5 * 1 * 0.01 =
    // 0.205 and the heading 0.5 * 2 * 0.01 = 0.01. In the third the path is an arc of radius v /
    // omega = 2.
    struct Case
    {
        float omega, a, b;
        float x, y, v, psi, w;
    } cases[] = {
        // omega at the limit moves straight along psi = 0
        {0.001f, 0.0f, 0.0f, 1.2f, 0.0f, 2.0f, 0.0001f, 0.001f},
        // acceleration terms
        {0.0f, 1.0f, 2.0f, 1.0f + 0.2f + 0.005f, 0.0f, 2.1f, 0.01f, 0.2f},
        // a real turn
        {1.0f, 0.0f, 0.0f, 1.0f + 2.0f * std::sin(0.1f), 2.0f * (1.0f - std::cos(0.1f)), 2.0f, 0.1f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Vec point(7);
        Vec out(5);
        point[0] = 1.0f;
        point[2] = 2.0f;
        point[4] = c.omega;
        point[5] = c.a;
        point[6] = c.b;
        coordinated_turn_motion_model(point.v, dt, out.v);
        EXPECT_NEAR(out[0], c.x, 1e-5f) << c.omega;
        EXPECT_NEAR(out[1], c.y, 1e-5f) << c.omega;
        EXPECT_NEAR(out[2], c.v, 1e-5f) << c.omega;
        EXPECT_NEAR(out[3], c.psi, 1e-5f) << c.omega;
        EXPECT_NEAR(out[4], c.w, 1e-5f) << c.omega;
    }
    // The input needs the two acceleration entries besides the five states, so a five-element
    // point is refused.
    Vec wrong(5);
    Vec out(5);
    coordinated_turn_motion_model(wrong.v, dt, out.v);
    expect_error(QDX_ERROR_NUMERICAL, "coordinated_turn_motion_model");
}

TEST(UkfPredict, MovesTheMeanAndGrowsTheCovariance)
{
    qdx_UKFPredict_s* h = qdx_ukfpredict_create(7, 5, 0.1f);
    ASSERT_NE(h, nullptr);
    Vec aug(7);
    Mat aug_cov(7, 7);
    Mat q(5, 5);
    Vec x(5);
    Mat p(5, 5);
    aug[0] = 2.0f;
    aug[2] = 1.0f; // 1 m/s along psi = 0
    for (uint32_t i = 0; i < 5; ++i)
        aug_cov(i, i) = 0.01f;
    // Entries 5 and 6 are the variances of the two accelerations, which reach the state only
    // through the motion model.
    aug_cov(5, 5) = 3.375f * 3.375f;
    aug_cov(6, 6) = 0.3375f * 0.3375f;
    q(2, 2) = 0.0025f;
    qdx_ukfpredict_run(h, aug.v, aug_cov.m, q.m, x.v, p.m);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    // The tolerance is wider than for the other means because the heading spread shortens the
    // average step: with variance 0.01 the mean of cos(psi) is about 0.995, so x lands near
    // 2.0995.
    EXPECT_NEAR(x[0], 2.1f, 2e-3f);
    EXPECT_NEAR(x[1], 0.0f, 1e-4f);
    EXPECT_NEAR(x[2], 1.0f, 1e-4f);
    // Speed variance: own 0.01 + (a dt)^2 + Q.
    EXPECT_NEAR(p(2, 2), 0.01f + 3.375f * 3.375f * 0.01f + 0.0025f, 1e-3f);
    EXPECT_GT(p(0, 0), 0.01f);
    qdx_ukfpredict_destroy(h);
    EXPECT_EQ(qdx_ukfpredict_create(6, 5, 0.1f), nullptr);
    expect_error(QDX_ERROR_INVALID_CONFIG, "qdx_ukfpredict_create");
}

TEST(UkfMeas, MapsStateToRangeAngleSpeed)
{
    qdx_UKFMeas_s* h = qdx_ukfmeas_create(5, 3);
    ASSERT_NE(h, nullptr);
    Vec x(5);
    Mat p(5, 5);
    Mat r(3, 3);
    Vec z(3);
    Mat s(3, 3);
    Mat pxz(5, 3);
    // A 3-4-5 triangle gives range 5, and the heading is set to the direction of the position,
    // about 0.927 rad.
    x[0] = 3.0f;
    x[1] = 4.0f;
    x[2] = 0.7f;
    x[3] = std::atan2(4.0f, 3.0f);
    for (uint32_t i = 0; i < 5; ++i)
        p(i, i) = 1e-4f;
    for (uint32_t i = 0; i < 3; ++i)
        r(i, i) = 0.01f;
    qdx_ukfmeas_run(h, x.v, p.m, r.m, z.v, s.m, pxz.m);
    ASSERT_EQ(qdx_error_get(), QDX_ERROR_NONE);
    EXPECT_NEAR(z[0], 5.0f, 1e-4f);
    EXPECT_NEAR(z[1], x[3], 1e-6f);
    EXPECT_NEAR(z[2], 0.7f, 1e-6f);
    // Angle and speed are copied from the state, so their innovation variance is state variance
    // plus measurement noise, 0.0101.
    EXPECT_NEAR(s(1, 1), 0.01f + 1e-4f, 1e-6f);
    EXPECT_NEAR(s(2, 2), 0.01f + 1e-4f, 1e-6f);
    // This covariance with the heading would be zero if the angle were computed from x and y
    // instead of taken from state 3.
    EXPECT_NEAR(pxz(3, 1), 1e-4f, 1e-7f);
    EXPECT_NEAR(pxz(2, 2), 1e-4f, 1e-7f);
    EXPECT_NEAR(pxz(0, 0), 1e-4f * 0.6f, 1e-6f); // d range / d x = x / r
    qdx_ukfmeas_destroy(h);
}

} // namespace
