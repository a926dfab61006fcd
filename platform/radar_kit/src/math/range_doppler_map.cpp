// Range-Doppler map: range FFT per chirp, Doppler FFT per range bin, map in
// dB (or linear) relative to its strongest cell.
#include "qdx/range_doppler_map.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "check.h"
#include "container_ops.h"
#include "fast_math.h"
#include "fft_plan.h"
#include "handle.h"
#include "kernels.h"
#include "ppfft_stage.h"

struct qdx_RDM_s
{
    // Range bins whose Doppler transforms and map rows are made together:
    // their spectra (16 KiB at a Doppler size of 256) are still in the
    // nearest cache when the map rows are written from them.
    static constexpr uint32_t kBlockBins = 8;

    std::mutex lock;
    qdx_RDM_Config_t config{};
    qdx::PpfftStage range;
    qdx::PpfftStage doppler;
    // The range transforms write their spectra transposed into spectra: one
    // contiguous sequence per range bin (bin b at b * S, chirp m at offset
    // m), S being the chirps rounded up to a cache line plus one more line,
    // so that the transposed writes of one transform spread over the cache
    // sets. The Nyquist bin of the range transform has a sequence of its own
    // at the end, which the map does not use. Only the chirps are stored:
    // the zero padding of the Doppler transforms lives in dopplerIn, a block
    // of kBlockBins sequences whose entries beyond the chirps are never
    // written and stay zero. Copying each block's chirps there keeps the
    // transforms' data a quarter of the padded size at the default sizes,
    // so that it and the map stay in the core's cache across a frame.
    qdx::Buffer<float> rangeIn;            // chirps x range fft
    qdx::Buffer<float> meanChirp;          // range window
    qdx::Buffer<float> chirpMean;          // chirps
    qdx::Buffer<qdx_Complex_t> spectra;    // (bins + 1) x S
    qdx::Buffer<qdx_Complex_t> dopplerIn;  // kBlockBins x Doppler fft
    qdx::Buffer<qdx_Complex_t> dopplerOut; // kBlockBins x Doppler fft
    qdx::FftPlan rangePlan;
    qdx::FftPlan blockPlan; // the Doppler transforms of kBlockBins bins
    qdx::FftPlan tailPlan;  // of the bins after the last whole block

    uint32_t bins() const { return range.fftSize() / 2; }
    uint32_t chirps() const { return doppler.windowSize(); }
    uint32_t sequenceStride() const { return (chirps() + 7) / 8 * 8 + 8; }
    uint32_t blockBins() const { return bins() < kBlockBins ? bins() : kBlockBins; }

    bool init(const qdx_RDM_Config_t& cfg)
    {
        config = cfg;
        QDX_REQUIRE_OR(qdx::scaleTypeValid(cfg.output_scale_type) && std::isfinite(cfg.threshold),
                       QDX_ERROR_INVALID_CONFIG, false);
        if (!range.init(cfg.range_fft_config, false) || !doppler.init(cfg.doppler_fft_config, true))
            return false;
        const uint32_t rn = range.fftSize();
        const uint32_t dn = doppler.fftSize();
        const uint32_t s = sequenceStride();
        const uint32_t tail = bins() % blockBins();
        // The transforms are most of a frame's work, and FFTW's estimated
        // plans of them are up to a fifth slower than measured ones at the
        // default sizes. Measuring takes tens of milliseconds, once per
        // process and size, and may overwrite the buffers: the zero padding
        // of both transforms' inputs is written after it.
        const qdx::Planning measured = qdx::Planning::Measured;
        if (!(rangeIn.allocate(size_t(rn) * chirps()) && meanChirp.allocate(range.windowSize()) &&
              chirpMean.allocate(chirps()) && spectra.allocate(size_t(s) * (bins() + 1)) &&
              dopplerIn.allocate(size_t(dn) * blockBins()) && dopplerOut.allocate(size_t(dn) * blockBins()) &&
              rangePlan.makeR2CStrided(rn, chirps(), rangeIn.data(), spectra.data(), s, 1, measured) &&
              blockPlan.makeC2CStrided(dn, blockBins(), dopplerIn.data(), 1, dn, dopplerOut.data(), 1, dn,
                                       FFTW_FORWARD, measured) &&
              (tail == 0 || tailPlan.makeC2CStrided(dn, tail, dopplerIn.data(), 1, dn, dopplerOut.data(), 1,
                                                    dn, FFTW_FORWARD, measured))))
            return false;
        std::memset(rangeIn.data(), 0, sizeof(float) * rangeIn.size());
        std::memset(dopplerIn.data(), 0, sizeof(qdx_Complex_t) * dopplerIn.size());
        return true;
    }

    // The range transforms of the windowed chirps. The Doppler stage's mean
    // removal and window act on each range bin's sequence over the chirps;
    // being linear, they are applied to the chirps before the range
    // transforms instead, where they cost a pass over the samples rather
    // than one over the spectra. Chirp m with its own mean mu[m] removed and
    // the range window wr applied has the mean over the chirps
    // wr[i] (xbar[i] - mubar) at sample i (xbar the mean chirp, mubar the
    // mean of mu), so one pass finds xbar and mu, and a second writes
    // (x[m][i] - mu[m] - (xbar[i] - mubar)) wr[i] wd[m], wd the Doppler window.
    void rangeTransforms(const qdx_Matrix_R_s& input)
    {
        const uint32_t rn = range.fftSize();
        const uint32_t n = range.windowSize();
        const uint32_t count = chirps();
        const qdx::kernels::Table& k = qdx::kernels::table();
        float* centre = meanChirp.data();
        for (uint32_t i = 0; i < n; ++i)
            centre[i] = 0.0f;
        float meanOfMeans = 0.0f;
        if (doppler.meanRemoval() || range.meanRemoval())
        {
            for (uint32_t m = 0; m < count; ++m)
            {
                const float* chirp = input.data + size_t(m) * input.stride;
                const float mu = doppler.meanRemoval() ? k.addRowSum(chirp, n, centre) : k.sum(chirp, 1, n);
                chirpMean.data()[m] = range.meanRemoval() ? mu / float(n) : 0.0f;
                meanOfMeans += chirpMean.data()[m];
            }
        }
        if (doppler.meanRemoval())
        {
            const float mubar = meanOfMeans / float(count);
            for (uint32_t i = 0; i < n; ++i)
                centre[i] = centre[i] / float(count) - mubar;
        }
        const float* wr = range.window();
        const float* wd = doppler.window();
        const bool chirpMeans = doppler.meanRemoval() || range.meanRemoval();
        // Only the samples: each chirp's zero padding is written at creation,
        // and the out-of-place real transforms leave their input alone.
        for (uint32_t m = 0; m < count; ++m)
            k.windowCentred(input.data + size_t(m) * input.stride, chirpMeans ? chirpMean.data()[m] : 0.0f,
                            centre, wr, wd[m], n, n, rangeIn.data() + size_t(m) * rn);
        rangePlan.execute();
    }

    // The map in two passes: block by block, the Doppler transforms and the
    // scaled power of their cells (raised to the threshold) while finding
    // the strongest; then everything made relative to that strongest cell.
    // Doppler bin j (positive j = phase growing over the chirps) goes to
    // column j + D / 2, wrapping.
    void writeMap(qdx_Matrix_R_s& out)
    {
        const float magFactor = 2.0f / (float(range.windowSize()) * float(doppler.windowSize()));
        const float thr = config.threshold > 0.0f ? config.threshold / magFactor : 0.0f;
        const float floorPower = thr * thr;
        const float lowest = floorPower > FLT_MIN ? floorPower : FLT_MIN;
        const uint32_t type = config.output_scale_type;
        const bool linear = type == QDX_MATH_SCALE_TYPE_LINEAR;
        const float dbFactor = type == QDX_MATH_SCALE_TYPE_DECIBEL_10LOG ? 5.0f : 10.0f;
        const uint32_t dn = doppler.fftSize(), zero = dn / 2;
        const uint32_t s = sequenceStride();
        const qdx::kernels::Table& k = qdx::kernels::table();
        float peak = 0.0f;
        for (uint32_t first = 0; first < bins(); first += blockBins())
        {
            const uint32_t count = bins() - first < blockBins() ? bins() - first : blockBins();
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(dopplerIn.data() + size_t(i) * dn, spectra.data() + size_t(first + i) * s,
                            sizeof(qdx_Complex_t) * chirps());
            (count == blockBins() ? blockPlan : tailPlan).execute();
            for (uint32_t i = 0; i < count; ++i)
            {
                const qdx_Complex_t* y = dopplerOut.data() + size_t(i) * dn;
                float* row = out.data + size_t(first + i) * out.stride;
                if (linear)
                {
                    peak = k.rootsPeak(y, dn - zero, row + zero, lowest, peak);
                    peak = k.rootsPeak(y + (dn - zero), zero, row, lowest, peak);
                }
                else
                {
                    peak = k.decibelsPeak(y, dn - zero, row + zero, lowest, dbFactor, peak);
                    peak = k.decibelsPeak(y + (dn - zero), zero, row, lowest, dbFactor, peak);
                }
            }
        }
        const float reference = peak > floorPower ? peak : floorPower;
        const bool flat = !(reference > 0.0f); // nothing above the threshold
        const float scale = flat ? 0.0f : 1.0f / std::sqrt(reference);
        const float offset = flat ? 0.0f : -dbFactor * qdx::fastLog10(reference);
        for (uint32_t b = 0; b < bins(); ++b)
        {
            float* row = out.data + size_t(b) * out.stride;
            if (flat)
            {
                for (uint32_t c = 0; c < dn; ++c)
                    row[c] = linear ? 1.0f : 0.0f;
            }
            else if (linear)
            {
                k.scaleRow(row, dn, scale);
            }
            else
            {
                k.offsetRow(row, dn, offset);
            }
        }
    }
};

extern "C"
{

    qdx_RDM_s* qdx_rangedopplermap_create(const qdx_RDM_Config_t* config)
    {
        QDX_REQUIRE_OR(config != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        qdx_RDM_s* handle = qdx::newHandle<qdx_RDM_s>();
        if (handle == nullptr)
            return nullptr;
        if (!handle->init(*config))
        {
            qdx::deleteHandle(handle);
            return nullptr;
        }
        return handle;
    }

    void qdx_rangedopplermap_destroy(qdx_RDM_s* handle)
    {
        qdx::deleteHandle(handle);
    }

    void qdx_rangedopplermap_run(qdx_RDM_s* handle, const qdx_Matrix_R_s* input, qdx_Matrix_R_s* output)
    {
        QDX_REQUIRE(handle != nullptr && qdx::matUsable(input) && qdx::matUsable(output),
                    QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(input->rows == handle->chirps() && input->cols == handle->range.windowSize() &&
                        output->rows == handle->bins() && output->cols == handle->doppler.fftSize(),
                    QDX_ERROR_NUMERICAL);
        QDX_REQUIRE(!qdx::overlaps(*input, *output), QDX_ERROR_DOMAIN);
        std::lock_guard<std::mutex> guard(handle->lock);
        handle->rangeTransforms(*input);
        handle->writeMap(*output);
    }

} // extern "C"
