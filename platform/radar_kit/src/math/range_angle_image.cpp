// Range-angle image: range and Doppler transforms per antenna, static
// removal, delay-and-sum beams and Doppler-band maps.
#include "qdx/range_angle_image.h"

#include <cmath>
#include <cstddef>

#include "check.h"
#include "container_ops.h"
#include "fast_math.h"
#include "fft_plan.h"
#include "handle.h"
#include "ppfft_stage.h"
#include "steering.h"

// Turns one frame of several antennas into range-by-beam power maps, one map per band of Doppler
// distance. transformAntenna fills one antenna's slice of the Rx spectrum and must have run for
// all antennas before beamMaps combines them; finishMaps then takes the SNR from the linear powers
// and rescales them in place. Plans, steering weights and the band table are fixed in init, while
// the clutter estimate carries over from frame to frame. The getters hand out views of storage in
// the handle, which the next run overwrites.
static_assert(offsetof(qdx_RAI_Config_t, static_target_removal_factor) == 72, "layout");
// Offsets 76 and 77 pin num_beams to a single byte; a changed field type or order fails to compile
// instead of shifting what callers pass.
static_assert(offsetof(qdx_RAI_Config_t, num_beams) == 76, "layout");
static_assert(offsetof(qdx_RAI_Config_t, num_antennas) == 77, "layout");
static_assert(offsetof(qdx_RAI_Config_t, min_angle_deg) == 80, "layout");
static_assert(offsetof(qdx_RAI_Config_t, num_maps) == 92, "layout");
static_assert(sizeof(qdx_RAI_Config_t) == 100, "layout");

struct qdx_RAI_s
{
    qdx_RAI_Config_t config{};
    qdx::PpfftStage range;
    qdx::PpfftStage doppler;
    uint32_t antennas = 0, beams = 0, maps = 0, rows = 0, cols = 0;
    qdx::Buffer<float> rangeIn;
    qdx::Buffer<qdx_Complex_t> rangeOut;
    qdx::Buffer<qdx_Complex_t> profile; // one antenna: rows x chirps
    qdx::Buffer<qdx_Complex_t> dopplerIn;
    qdx::Buffer<qdx_Complex_t> dopplerOut;
    qdx::Buffer<qdx_Complex_t> spectrumData;
    qdx::Buffer<qdx_Complex_t> steering; // beams x antennas
    qdx::Buffer<uint32_t> bandOfColumn;  // map index, or maps for excluded columns
    qdx::Buffer<float> snrData;
    qdx::Buffer<qdx_Complex_t> clutter; // antennas x rows
    bool clutterValid = false;
    qdx::FftPlan rangePlan;
    qdx::FftPlan dopplerPlan;
    uint32_t dcRows = 0; // map rows inside the range window's main lobe around DC
    qdx_Cube_C_s spectrum{};
    qdx_Vector_R_s snr{};

    bool init(const qdx_RAI_Config_t& cfg)
    {
        config = cfg;
        const float f = cfg.static_target_removal_factor;
        QDX_REQUIRE_OR(qdx::scaleTypeValid(cfg.rdm_config.output_scale_type) &&
                           std::isfinite(cfg.rdm_config.threshold) && cfg.num_beams > 0 &&
                           cfg.num_antennas > 0 && cfg.num_maps > 0 && cfg.num_maps <= 64 &&
                           std::isfinite(cfg.min_angle_deg) && std::isfinite(cfg.max_angle_deg) &&
                           cfg.max_angle_deg >= cfg.min_angle_deg && cfg.min_angle_deg >= -90.0f &&
                           cfg.max_angle_deg <= 90.0f && std::isfinite(cfg.antenna_spacing) &&
                           cfg.antenna_spacing > 0.0f && std::isfinite(f) && f >= 0.0f && f <= 1.0f,
                       QDX_ERROR_INVALID_CONFIG, false);
        if (!range.init(cfg.rdm_config.range_fft_config, false) ||
            !doppler.init(cfg.rdm_config.doppler_fft_config, true))
            return false;
        QDX_REQUIRE_OR(cfg.doppler_guard_bins <= doppler.fftSize() / 2, QDX_ERROR_INVALID_CONFIG, false);
        antennas = cfg.num_antennas;
        beams = cfg.num_beams;
        maps = cfg.num_maps;
        rows = range.fftSize() / 2;
        cols = doppler.fftSize();
        const size_t cubeSize = size_t(rows) * cols * antennas;
        if (!(rangeIn.allocate(range.fftSize()) && rangeOut.allocate(rows + 1) &&
              profile.allocate(size_t(rows) * doppler.windowSize()) && dopplerIn.allocate(cols) &&
              dopplerOut.allocate(cols) && spectrumData.allocate(cubeSize) &&
              steering.allocate(size_t(beams) * antennas) && bandOfColumn.allocate(cols) &&
              snrData.allocate(maps) && clutter.allocate(size_t(antennas) * rows) &&
              rangePlan.makeR2C(range.fftSize(), rangeIn.data(), rangeOut.data()) &&
              dopplerPlan.makeC2C(cols, dopplerIn.data(), dopplerOut.data(), FFTW_BACKWARD)))
            return false;
        qdx::fillSteering(beams, antennas, cfg.min_angle_deg, cfg.max_angle_deg, cfg.antenna_spacing,
                          steering.data());
        assignBands();
        const uint32_t lobe = mainLobeHalfWidth(cfg.rdm_config.range_fft_config);
        // Row r is range bin r + 1, so the lobe's bins 1 to lobe - 1 are the first lobe - 1 rows:
        // a Hann window padded to twice its length gives 2 * 2 = 4 and leaves out rows 0 to 2.
        dcRows = lobe > 1 ? (lobe - 1 < rows ? lobe - 1 : rows) : 0;
        for (uint32_t k = 0; k < maps; ++k)
            snrData[k] = 1.0f;
        spectrum = qdx_Cube_C_s{spectrumData.data(), rows, cols, antennas, cols, rows * cols, 0};
        snr = qdx_Vector_R_s{snrData.data(), maps, 1, 0};
        return true;
    }

    // Half-width in FFT bins of the range window's main lobe (first null).
    static uint32_t mainLobeHalfWidth(const qdx_PPFFT_Config_t& stage)
    {
        // Zero padding refines the bins without narrowing the lobe, so the width is counted in
        // unpadded bins and then scaled: Blackman-Harris over 64 samples in a size of 256 gives 4
        // * 4 = 16.
        const double n = stage.window.size, padding = double(stage.fft_size) / n;
        double bins = 1.0;
        switch (stage.window.type)
        {
        case QDX_MATH_WINDOW_HAMMING:
        case QDX_MATH_WINDOW_HANNING:
            bins = 2.0;
            break;
        case QDX_MATH_WINDOW_BLACKMAN:
            bins = 3.0;
            break;
        case QDX_MATH_WINDOW_BLACKMAN_HARRIS:
            bins = 4.0;
            break;
        default:
        { // Chebyshev: first zero of its transform
            if (n < 2)
                break;
            // The transform is a Chebyshev polynomial of degree n - 1 in beta * cos(w / 2), whose
            // outermost zero lies at cos(pi / (2 (n - 1))). Solving for w and converting to bins
            // by n / (2 pi) gives the expression below; more attenuation raises beta and widens
            // the lobe.
            const double beta =
                std::cosh(std::acosh(std::pow(10.0, stage.window.attenuation_db / 20.0)) / (n - 1));
            bins = n / 3.14159265358979323846 *
                   std::acos(std::cos(3.14159265358979323846 / (2 * (n - 1))) / beta);
        }
        }
        return uint32_t(std::ceil(bins * padding - 1e-9));
    }

    // Columns at distance g from zero Doppler: g < guard is left out, the
    // rest is split into equal bands of g.
    void assignBands()
    {
        const uint32_t zero = cols / 2;
        const uint32_t guard = config.doppler_guard_bins;
        const uint32_t maxDistance = zero > cols - 1 - zero ? zero : cols - 1 - zero;
        const uint32_t width = maxDistance + 1 - guard; // >= 1: guard <= cols / 2
        for (uint32_t d = 0; d < cols; ++d)
        {
            const uint32_t g = d > zero ? d - zero : zero - d;
            // With cols = 8, guard = 1 and maps = 2, zero is 4 and width 4: g = 0 is excluded, g =
            // 1 and 2 go to map 0, g = 3 and 4 to map 1. Both signs of Doppler share a map. g -
            // guard stays below width, which keeps the index below maps, and the 64-bit product
            // cannot wrap.
            bandOfColumn[d] = g < guard ? maps : uint32_t(uint64_t(g - guard) * maps / width);
        }
    }

    // Range transforms of one antenna into profile (rows x chirps), static
    // removal, then the Doppler transforms into the Rx spectrum slice.
    void transformAntenna(const qdx_Matrix_R_s& slice, uint32_t antenna)
    {
        const uint32_t chirps = doppler.windowSize();
        for (uint32_t m = 0; m < chirps; ++m)
        {
            range.loadReal(slice.data + size_t(m) * slice.stride, 1, rangeIn.data());
            rangePlan.execute();
            // Bin 0 is dropped, and the last row holds the Nyquist bin. Writing one column per
            // chirp leaves each row a contiguous chirp sequence for the Doppler transform.
            for (uint32_t r = 0; r < rows; ++r)
                profile[size_t(r) * chirps + m] = rangeOut[r + 1];
        }
        const float a = config.static_target_removal_factor;
        const uint32_t zero = cols / 2;
        for (uint32_t r = 0; r < rows; ++r)
        {
            qdx_Complex_t* seq = profile.data() + size_t(r) * chirps;
            double re = 0.0, im = 0.0;
            for (uint32_t m = 0; m < chirps; ++m)
            {
                re += seq[m].re;
                im += seq[m].im;
            }
            const qdx_Complex_t mean{float(re / chirps), float(im / chirps)};
            qdx_Complex_t& c = clutter[size_t(antenna) * rows + r];
            // Running average per antenna and range row, seeded by the first frame. With a = 0.25,
            // an old value of 4 and a mean of 8 give 5. a = 1 removes just this frame's mean; a =
            // 0 keeps the first frame's estimate for good.
            c = clutterValid ? qdx_Complex_t{a * mean.re + (1.0f - a) * c.re, a * mean.im + (1.0f - a) * c.im}
                             : mean;
            for (uint32_t m = 0; m < chirps; ++m)
            {
                seq[m].re -= c.re;
                seq[m].im -= c.im;
            }
            doppler.loadComplex(seq, 1, dopplerIn.data());
            dopplerPlan.execute();
            // Backward transform: bin j holds phase falling by 2 pi j / D per
            // chirp, so receding targets (growing phase) sit at j = D - k; after
            // the shift by D / 2 they are left of the middle.
            qdx_Complex_t* out = spectrumData.data() + size_t(antenna) * rows * cols + size_t(r) * cols;
            // Swaps the halves so that zero Doppler lands in column D / 2, as assignBands expects:
            // with D = 8, j = 0 goes to 4 and j = 5 to 9 - 8 = 1.
            for (uint32_t j = 0; j < cols; ++j)
            {
                uint32_t col = j + zero;
                if (col >= cols)
                    col -= cols;
                out[col] = dopplerOut[j];
            }
        }
    }

    // For each cell the antennas are summed with complex weights before squaring, so their
    // relative phase matters; the powers of a band's columns are then added, so phase between
    // columns does not. The maps accumulate and must be cleared first, and the rows below dcRows
    // keep that zero.
    void beamMaps(qdx_Cube_R_s& out)
    {
        for (uint32_t k = 0; k < maps; ++k)
        {
            for (uint32_t r = 0; r < rows; ++r)
            {
                float* row = out.data + size_t(k) * out.slice_stride + size_t(r) * out.stride;
                for (uint32_t b = 0; b < beams; ++b)
                    row[b] = 0.0f;
            }
        }
        const float norm = 1.0f / float(antennas);
        const size_t sliceSize = size_t(rows) * cols;
        for (uint32_t r = dcRows; r < rows; ++r)
        {
            for (uint32_t d = 0; d < cols; ++d)
            {
                const uint32_t k = bandOfColumn[d];
                if (k >= maps)
                    continue;
                float* row = out.data + size_t(k) * out.slice_stride + size_t(r) * out.stride;
                const qdx_Complex_t* x = spectrumData.data() + size_t(r) * cols + d;
                for (uint32_t b = 0; b < beams; ++b)
                {
                    const qdx_Complex_t* w = steering.data() + size_t(b) * antennas;
                    float re = 0.0f, im = 0.0f;
                    for (uint32_t n = 0; n < antennas; ++n)
                    {
                        // The same cell of the next antenna lies one whole rows x cols slice
                        // further on. The weight is not conjugated here, so fillSteering has to
                        // supply the compensating phase itself.
                        const qdx_Complex_t v = x[n * sliceSize];
                        re += v.re * w[n].re - v.im * w[n].im;
                        im += v.re * w[n].im + v.im * w[n].re;
                    }
                    row[b] += (re * re + im * im) * norm;
                }
            }
        }
    }

    // SNR per map from the linear powers, then threshold and output scale.
    void finishMaps(qdx_Cube_R_s& out)
    {
        const float thr = config.rdm_config.threshold;
        // The threshold is a magnitude and the maps hold powers, hence the square: 0.1 becomes a
        // floor of 0.01. Zero or a negative value sets no floor.
        const float floorPower = thr > 0.0f ? thr * thr : 0.0f;
        const uint32_t type = config.rdm_config.output_scale_type;
        for (uint32_t k = 0; k < maps; ++k)
        {
            double sum = 0.0;
            float peak = 0.0f;
            for (uint32_t r = 0; r < rows; ++r)
            {
                float* row = out.data + size_t(k) * out.slice_stride + size_t(r) * out.stride;
                for (uint32_t b = 0; b < beams; ++b)
                {
                    sum += row[b];
                    peak = row[b] > peak ? row[b] : peak;
                }
            }
            const double mean = sum / (double(rows) * beams);
            // Peak over the mean of the whole map, blanked rows included: 12 over a mean of 3
            // gives 4. A map without power gets 1. This has to come before the loop below replaces
            // the linear powers.
            const double ratio = mean > 0.0 ? peak / mean : 1.0;
            snrData[k] = std::isfinite(ratio) && ratio >= 1.0 ? float(ratio) : 1.0f;
            for (uint32_t r = 0; r < rows; ++r)
            {
                float* row = out.data + size_t(k) * out.slice_stride + size_t(r) * out.stride;
                for (uint32_t b = 0; b < beams; ++b)
                {
                    const float p = row[b] > floorPower ? row[b] : floorPower;
                    // p is already a power, so each non-linear scale type takes the same 10LOG
                    // path, and linear output is a power as well.
                    row[b] = type == QDX_MATH_SCALE_TYPE_LINEAR
                                 ? p
                                 : qdx::scaleMagnitude(p, QDX_MATH_SCALE_TYPE_DECIBEL_10LOG);
                }
            }
        }
    }
};

extern "C"
{

    qdx_RAI_s* qdx_rai_create(const qdx_RAI_Config_t* config)
    {
        QDX_REQUIRE_OR(config != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        qdx_RAI_s* handle = qdx::newHandle<qdx_RAI_s>();
        if (handle == nullptr)
            return nullptr;
        if (!handle->init(*config))
        {
            qdx::deleteHandle(handle);
            return nullptr;
        }
        return handle;
    }

    void qdx_rai_destroy(qdx_RAI_s* handle)
    {
        qdx::deleteHandle(handle);
    }

    void qdx_rai_run_r(qdx_RAI_s* handle, const qdx_Cube_R_s* frame, qdx_Cube_R_s* out)
    {
        QDX_REQUIRE(handle != nullptr && qdx::cubeUsable(frame) && qdx::cubeUsable(out),
                    QDX_ERROR_NULL_POINTER);
        // Frame rows are chirps, columns samples and slices antennas. The sizes must match
        // exactly, because the loops run over the configured shape and not the one passed in.
        QDX_REQUIRE(frame->rows == handle->doppler.windowSize() &&
                        frame->cols == handle->range.windowSize() && frame->slices == handle->antennas &&
                        out->rows == handle->rows && out->cols == handle->beams &&
                        out->slices == handle->maps,
                    QDX_ERROR_NUMERICAL);
        for (uint32_t a = 0; a < handle->antennas; ++a)
        {
            const qdx_Matrix_R_s slice{frame->data + size_t(a) * frame->slice_stride, frame->rows,
                                       frame->cols, frame->stride, 0};
            handle->transformAntenna(slice, a);
        }
        // Set only after the last antenna: any earlier, the remaining antennas would blend their
        // first mean with a clutter value not yet seeded.
        handle->clutterValid = true;
        handle->beamMaps(*out);
        handle->finishMaps(*out);
    }

    const qdx_Vector_R_s* qdx_rai_get_snr(const qdx_RAI_s* handle)
    {
        QDX_REQUIRE_OR(handle != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        // The view is a member of the handle, so the pointer stays the same across runs and is
        // invalid after qdx_rai_destroy.
        return &handle->snr;
    }

    const qdx_Cube_C_s* qdx_rai_get_rx_spectrum(const qdx_RAI_s* handle)
    {
        QDX_REQUIRE_OR(handle != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        return &handle->spectrum;
    }

} // extern "C"
