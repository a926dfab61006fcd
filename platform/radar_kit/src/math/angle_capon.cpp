// Capon (MVDR) angle estimation from the spatial covariance of a few range
// rows of the Rx spectrum.
#include "qdx/angle_capon.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>

#include "check.h"
#include "container_ops.h"
#include "handle.h"
#include "steering.h"

// Estimates the direction of arrival at one range bin by scanning a fixed set of beams for the
// highest Capon power. Create copies and checks the config, then precomputes the steering weights
// and the fallback beam. Each run checks the cube against that config, sums an antenna covariance
// over nearby range rows and the Doppler columns, loads its diagonal, inverts it and evaluates
// every beam. The winning beam index is then turned into degrees. Runs only read the handle and
// keep their working matrices on the stack.
static_assert(offsetof(qdx_AngleCapon_Config_t, num_chirps) == 2, "layout");
// Pins field offsets and total size, so a config change that moves any of them stops the build.
static_assert(offsetof(qdx_AngleCapon_Config_t, diagonal_loading) == 4, "layout");
static_assert(offsetof(qdx_AngleCapon_Config_t, num_antennas) == 8, "layout");
static_assert(offsetof(qdx_AngleCapon_Config_t, min_angle_deg) == 12, "layout");
static_assert(sizeof(qdx_AngleCapon_Config_t) == 24, "layout");

namespace
{

// Bounds the fixed-size stack matrices below; init rejects larger antenna counts, so the loops up
// to n stay inside them.
constexpr uint32_t kMaxAntennas = 16;
using Cd = std::complex<double>;

// In-place inverse of an n x n Hermitian positive-definite matrix by
// Gauss-Jordan elimination with partial pivoting. False when singular.
bool invert(Cd (&a)[kMaxAntennas][kMaxAntennas], uint32_t n)
{
    // Starts as the identity; every row operation applied to a is repeated on inv, so inv holds
    // the inverse once a has been reduced to the identity.
    Cd inv[kMaxAntennas][kMaxAntennas] = {};
    for (uint32_t i = 0; i < n; ++i)
        inv[i][i] = 1.0;
    for (uint32_t k = 0; k < n; ++k)
    {
        uint32_t p = k;
        for (uint32_t r = k + 1; r < n; ++r)
            if (std::abs(a[r][k]) > std::abs(a[p][k]))
                p = r;
        // The negated comparison also rejects a NaN pivot, which a test for <= 0 would let
        // through.
        if (!(std::abs(a[p][k]) > 0.0))
            return false;
        for (uint32_t c = 0; c < n; ++c)
        {
            std::swap(a[p][c], a[k][c]);
            std::swap(inv[p][c], inv[k][c]);
        }
        const Cd pivot = a[k][k];
        for (uint32_t c = 0; c < n; ++c)
        {
            a[k][c] /= pivot;
            inv[k][c] /= pivot;
        }
        for (uint32_t r = 0; r < n; ++r)
        {
            if (r == k)
                continue;
            // Copied by value because the loop overwrites a[r][k] when c reaches k; a reference
            // would change the factor for the remaining columns.
            const Cd f = a[r][k];
            for (uint32_t c = 0; c < n; ++c)
            {
                a[r][c] -= f * a[k][c];
                inv[r][c] -= f * inv[k][c];
            }
        }
    }
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c)
            a[r][c] = inv[r][c];
    return true;
}

} // namespace

struct qdx_AngleCapon_s
{
    qdx_AngleCapon_Config_t config{};
    qdx::Buffer<qdx_Complex_t> steering; // beams x antennas
    uint32_t centreBeam = 0;

    // Runs once, from create. On false the handle may be partly set up, and create deletes it.
    bool init(const qdx_AngleCapon_Config_t& cfg)
    {
        config = cfg;
        QDX_REQUIRE_OR(cfg.num_range_bins > 0 && cfg.num_chirps > 0 && cfg.num_antennas > 0 &&
                           cfg.num_antennas <= kMaxAntennas && cfg.num_beams > 0 &&
                           std::isfinite(cfg.diagonal_loading) && cfg.diagonal_loading >= 0.0f &&
                           std::isfinite(cfg.min_angle_deg) && std::isfinite(cfg.max_angle_deg) &&
                           cfg.min_angle_deg >= -90.0f && cfg.max_angle_deg <= 90.0f &&
                           cfg.max_angle_deg >= cfg.min_angle_deg && std::isfinite(cfg.antenna_spacing) &&
                           cfg.antenna_spacing > 0.0f,
                       QDX_ERROR_INVALID_CONFIG, false);
        if (!steering.allocate(size_t(cfg.num_beams) * cfg.num_antennas))
            return false;
        qdx::fillSteering(cfg.num_beams, cfg.num_antennas, cfg.min_angle_deg, cfg.max_angle_deg,
                          cfg.antenna_spacing, steering.data());
        // Picks the beam nearest 0 degrees as the answer for input without usable signal. The
        // strict comparison keeps the lower index when two beams are equally near, such as -10 and
        // +10 degrees.
        double best = std::numeric_limits<double>::max();
        for (uint32_t b = 0; b < cfg.num_beams; ++b)
        {
            const double a =
                std::fabs(qdx::beamAngleDeg(b, cfg.num_beams, cfg.min_angle_deg, cfg.max_angle_deg));
            if (a < best)
            {
                best = a;
                centreBeam = b;
            }
        }
        return true;
    }

    float angleOf(uint32_t beam) const
    {
        return float(qdx::beamAngleDeg(beam, config.num_beams, config.min_angle_deg, config.max_angle_deg));
    }

    // Returns a beam index and reports no error of its own: a covariance that is empty, not finite
    // or singular gives centreBeam.
    uint32_t estimate(uint32_t rangeBin, const qdx_Cube_C_s& spectrum) const
    {
        const uint32_t n = config.num_antennas;
        Cd r[kMaxAntennas][kMaxAntennas] = {};
        // The window has num_range_bins rows around rangeBin, with the extra row below it for even
        // counts: at bin 10, 5 rows cover 8..12 and 4 rows cover 8..11. Signed 64-bit arithmetic
        // lets first go negative near bin 0, and the loop then clips the window to the cube.
        const int64_t first = int64_t(rangeBin) - config.num_range_bins / 2;
        const int64_t last = int64_t(rangeBin) + (config.num_range_bins - 1) / 2;
        // Expects Doppler columns ordered with zero speed in the middle, e.g. column 4 of 8. With
        // unshifted columns the skip below would drop a moving target's bin instead.
        const uint32_t zero = spectrum.cols / 2;
        for (int64_t row = first < 0 ? 0 : first; row <= last && row < int64_t(spectrum.rows); ++row)
        {
            for (uint32_t d = 0; d < spectrum.cols; ++d)
            {
                if (d == zero && !config.include_zero_doppler)
                    continue;
                Cd x[kMaxAntennas];
                for (uint32_t a = 0; a < n; ++a)
                {
                    const qdx_Complex_t v =
                        spectrum.data[size_t(a) * spectrum.slice_stride + size_t(row) * spectrum.stride + d];
                    x[a] = Cd(v.re, v.im);
                }
                // Adds the outer product of x with its conjugate, one snapshot per cell. The sum
                // is not divided by the snapshot count: loading scales with the trace, so a common
                // factor changes every beam's power alike and not the winner.
                for (uint32_t i = 0; i < n; ++i)
                    for (uint32_t j = 0; j < n; ++j)
                        r[i][j] += x[i] * std::conj(x[j]);
            }
        }
        double trace = 0.0;
        for (uint32_t i = 0; i < n; ++i)
            trace += r[i][i].real();
        if (!(trace > 0.0) || !std::isfinite(trace))
            return centreBeam;
        // Loading is relative to the mean antenna power: with 2 antennas, trace 4 and
        // diagonal_loading 0.01 it adds about 0.02. The 1e-6 floor keeps the matrix invertible at
        // zero loading when there are fewer snapshots than antennas.
        const double loading = (double(config.diagonal_loading) + 1e-6) * trace / n;
        for (uint32_t i = 0; i < n; ++i)
            r[i][i] += loading;
        if (!invert(r, n))
            return centreBeam;
        uint32_t bestBeam = 0;
        // Starting below zero lets beam 0 win even with power 0; on equal powers the lowest beam
        // index stays.
        double bestPower = -1.0;
        for (uint32_t b = 0; b < config.num_beams; ++b)
        {
            // The weights w = e^{+j...} are the conjugate of the steering vector.
            const qdx_Complex_t* w = steering.data() + size_t(b) * n;
            // Builds a^H R^-1 a, where a is the conjugate of the stored weights. Its reciprocal is
            // the Capon power, so the smallest quad wins.
            Cd quad = 0.0;
            for (uint32_t i = 0; i < n; ++i)
            {
                const Cd ai = std::conj(Cd(w[i].re, w[i].im));
                for (uint32_t j = 0; j < n; ++j)
                    quad += std::conj(ai) * r[i][j] * std::conj(Cd(w[j].re, w[j].im));
            }
            const double power = quad.real() > 0.0 ? 1.0 / quad.real() : 0.0;
            if (power > bestPower)
            {
                bestPower = power;
                bestBeam = b;
            }
        }
        return bestBeam;
    }
};

extern "C"
{

    qdx_AngleCapon_s* qdx_anglecapon_create(const qdx_AngleCapon_Config_t* config)
    {
        QDX_REQUIRE_OR(config != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        qdx_AngleCapon_s* handle = qdx::newHandle<qdx_AngleCapon_s>();
        if (handle == nullptr)
            return nullptr;
        if (!handle->init(*config))
        {
            qdx::deleteHandle(handle);
            return nullptr;
        }
        return handle;
    }

    void qdx_anglecapon_destroy(qdx_AngleCapon_s* handle)
    {
        qdx::deleteHandle(handle);
    }

    // Returns the angle in degrees, or NaN on a failed check. The beam output is cleared first, so
    // it reads 0 after a failure; only the NaN tells that apart from a real beam 0.
    float qdx_anglecapon_run(qdx_AngleCapon_s* handle, uint32_t range_bin, const qdx_Cube_C_s* rx_spectrum,
                             uint32_t* beam)
    {
        constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
        if (beam != nullptr)
            *beam = 0;
        QDX_REQUIRE_OR(handle != nullptr && qdx::cubeUsable(rx_spectrum), QDX_ERROR_NULL_POINTER, kNaN);
        QDX_REQUIRE_OR(rx_spectrum->cols == handle->config.num_chirps &&
                           rx_spectrum->slices == handle->config.num_antennas,
                       QDX_ERROR_NUMERICAL, kNaN);
        // Guarantees that the clipped row window contains at least range_bin itself.
        QDX_REQUIRE_OR(range_bin < rx_spectrum->rows, QDX_ERROR_DOMAIN, kNaN);
        const uint32_t b = handle->estimate(range_bin, *rx_spectrum);
        if (beam != nullptr)
            *beam = b;
        return handle->angleOf(b);
    }

} // extern "C"
