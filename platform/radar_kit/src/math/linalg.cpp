// Cholesky factorisation, inversion and determinant of small matrices.
// Work happens in a fixed-size double buffer on the stack, so these run
// without allocating; larger matrices than the buffer takes are refused.
#include "qdx/linalg.h"

#include <cmath>
#include <limits>
#include <utility>

#include "check.h"
#include "container_ops.h"

using qdx::at;
using qdx::matUsable;

namespace
{

// Bounds the stack use: one buffer takes 32 * 32 * 8 = 8192 bytes, and factorising or inverting
// holds two.
constexpr uint32_t kMaxOrder = 32;

struct Work
{
    double a[kMaxOrder][kMaxOrder];
};

// Checks nothing itself: callers must first hold the shape to kMaxOrder. Only the rows by cols
// corner is filled, and the rest of w stays uninitialised.
void load(const qdx_Matrix_R_s& m, Work& w)
{
    for (uint32_t r = 0; r < m.rows; ++r)
        for (uint32_t c = 0; c < m.cols; ++c)
            w.a[r][c] = at(m, r, c);
}

// LU decomposition with partial pivoting in place; returns the determinant
// and records the row order in perm. Returns 0 when a pivot vanishes and
// NaN when the matrix holds values that are not finite.
double luDecompose(Work& w, uint32_t n, uint32_t* perm)
{
    double det = 1.0;
    for (uint32_t i = 0; i < n; ++i)
        perm[i] = i;
    for (uint32_t k = 0; k < n; ++k)
    {
        // Choosing the largest magnitude on or below the diagonal keeps each factor f within -1 to
        // 1, which limits the growth of rounding errors.
        uint32_t p = k;
        for (uint32_t r = k + 1; r < n; ++r)
            if (std::fabs(w.a[r][k]) > std::fabs(w.a[p][k]))
                p = r;
        if (!std::isfinite(w.a[p][k]))
            return std::numeric_limits<double>::quiet_NaN();
        // p marks the largest entry left in the column, so zero here means the whole remainder is
        // zero and the matrix is singular.
        if (w.a[p][k] == 0.0)
            return 0.0;
        if (p != k)
        {
            // Swaps whole rows, including the factors already stored left of column k, so that L
            // stays in step with perm.
            for (uint32_t c = 0; c < n; ++c)
                std::swap(w.a[p][c], w.a[k][c]);
            std::swap(perm[p], perm[k]);
            // Each row exchange flips the sign of the determinant.
            det = -det;
        }
        det *= w.a[k][k];
        for (uint32_t r = k + 1; r < n; ++r)
        {
            const double f = w.a[r][k] / w.a[k][k];
            // Keeps the factor in the slot that elimination would zero, so w ends with L below the
            // diagonal, its ones implied, and U on and above it. For rows (2, 1) and (4, 3) the
            // swap gives det -4, f = 0.5 and a last pivot of -0.5, so det = 2.
            w.a[r][k] = f;
            for (uint32_t c = k + 1; c < n; ++c)
                w.a[r][c] -= f * w.a[k][c];
        }
    }
    return det;
}

} // namespace

extern "C"
{

    // Builds L column by column so that L times its transpose gives a. Only the diagonal and lower
    // triangle enter the result, so symmetry is up to the caller. Rows (4, 2) and (2, 5) give L
    // rows (2, 0) and (1, 2).
    void qdx_la_cholesky_r(const qdx_Matrix_R_s* a, qdx_Matrix_R_s* lower)
    {
        QDX_REQUIRE(matUsable(a) && matUsable(lower), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(a->rows == a->cols && a->rows <= kMaxOrder && lower->rows == a->rows &&
                        lower->cols == a->cols,
                    QDX_ERROR_NUMERICAL);
        const uint32_t n = a->rows;
        Work w;
        load(*a, w);
        // The zeros set here become the upper triangle of the output.
        double l[kMaxOrder][kMaxOrder] = {};
        for (uint32_t j = 0; j < n; ++j)
        {
            double d = w.a[j][j];
            for (uint32_t k = 0; k < j; ++k)
                d -= l[j][k] * l[j][k];
            // A remainder of zero or less means that a is not positive definite; NaN fails the
            // comparison too. Nothing has been written to lower yet.
            QDX_REQUIRE(d > 0.0 && std::isfinite(d), QDX_ERROR_NUMERICAL);
            l[j][j] = std::sqrt(d);
            for (uint32_t i = j + 1; i < n; ++i)
            {
                double s = w.a[i][j];
                for (uint32_t k = 0; k < j; ++k)
                    s -= l[i][k] * l[j][k];
                l[i][j] = s / l[j][j];
            }
        }
        for (uint32_t r = 0; r < n; ++r)
            for (uint32_t c = 0; c < n; ++c)
                at(*lower, r, c) = static_cast<float>(l[r][c]);
    }

    void qdx_la_invert_r(const qdx_Matrix_R_s* a, qdx_Matrix_R_s* inv)
    {
        QDX_REQUIRE(matUsable(a) && matUsable(inv), QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(a->rows == a->cols && a->rows <= kMaxOrder && inv->rows == a->rows &&
                        inv->cols == a->cols,
                    QDX_ERROR_NUMERICAL);
        const uint32_t n = a->rows;
        Work w;
        load(*a, w);
        uint32_t perm[kMaxOrder];
        const double det = luDecompose(w, n, perm);
        // luDecompose stops partway when it returns 0 or NaN, so w and perm may be used only after
        // this check.
        QDX_REQUIRE(det != 0.0 && std::isfinite(det), QDX_ERROR_NUMERICAL);
        // Solve L U x = P e_j for every column j.
        double result[kMaxOrder][kMaxOrder];
        for (uint32_t j = 0; j < n; ++j)
        {
            double x[kMaxOrder];
            for (uint32_t i = 0; i < n; ++i)
            {
                // Row i of the factors came from row perm[i] of a, which places the 1 of the
                // permuted unit vector.
                double s = perm[i] == j ? 1.0 : 0.0;
                // Forward substitution needs no division, as the diagonal of L is one.
                for (uint32_t k = 0; k < i; ++k)
                    s -= w.a[i][k] * x[k];
                x[i] = s;
            }
            // Testing before the decrement lets the unsigned counter run from n - 1 down to 0 in
            // the body.
            for (uint32_t i = n; i-- > 0;)
            {
                double s = x[i];
                for (uint32_t k = i + 1; k < n; ++k)
                    s -= w.a[i][k] * x[k];
                x[i] = s / w.a[i][i];
            }
            for (uint32_t i = 0; i < n; ++i)
                result[i][j] = x[i];
        }
        // A finite double can become infinite as a float, so all values are checked in a pass of
        // their own before inv is touched.
        for (uint32_t r = 0; r < n; ++r)
            for (uint32_t c = 0; c < n; ++c)
            {
                const float v = static_cast<float>(result[r][c]);
                QDX_REQUIRE(std::isfinite(v), QDX_ERROR_NUMERICAL);
            }
        for (uint32_t r = 0; r < n; ++r)
            for (uint32_t c = 0; c < n; ++c)
                at(*inv, r, c) = static_cast<float>(result[r][c]);
    }

    // A singular matrix gives 0 as an ordinary result here, unlike in qdx_la_invert_r. perm is
    // filled only because luDecompose needs it.
    float qdx_la_det_r(const qdx_Matrix_R_s* a)
    {
        constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
        QDX_REQUIRE_OR(matUsable(a), QDX_ERROR_NULL_POINTER, kNaN);
        QDX_REQUIRE_OR(a->rows == a->cols && a->rows <= kMaxOrder, QDX_ERROR_NUMERICAL, kNaN);
        Work w;
        load(*a, w);
        uint32_t perm[kMaxOrder];
        return static_cast<float>(luDecompose(w, a->rows, perm));
    }

} // extern "C"
