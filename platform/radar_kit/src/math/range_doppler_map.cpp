// Range-Doppler map: range FFT per chirp, Doppler FFT per range bin, map in
// dB (or linear) relative to its strongest cell.
#include "qdx/range_doppler_map.h"

#include <cfloat>
#include <cmath>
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
    std::mutex lock;
    qdx_RDM_Config_t config{};
    qdx::PpfftStage range;
    qdx::PpfftStage doppler;
    // The range transforms write their spectra transposed, straight into
    // dopplerIn: one contiguous sequence per range bin (bin b at b * S, chirp
    // m at offset m), so the Doppler stage needs no gather. S is the Doppler
    // size plus one cache line: with S a power of two the transposed writes
    // of one transform would all fall into a few cache sets. Entries beyond
    // the chirps are never written and stay zero (the Doppler zero padding);
    // the Nyquist bin of the range transform has a sequence of its own at the
    // end, which the map does not use.
    qdx::Buffer<float> rangeIn;            // chirps x range fft
    qdx::Buffer<qdx_Complex_t> dopplerIn;  // (bins + 1) x S
    qdx::Buffer<qdx_Complex_t> dopplerOut; // bins x Doppler fft
    qdx::FftPlan rangePlan;
    qdx::FftPlan dopplerPlan;

    uint32_t bins() const { return range.fftSize() / 2; }
    uint32_t chirps() const { return doppler.windowSize(); }
    uint32_t sequenceStride() const { return doppler.fftSize() + 8; }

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
        return rangeIn.allocate(size_t(rn) * chirps()) && dopplerIn.allocate(size_t(s) * (bins() + 1)) &&
               dopplerOut.allocate(size_t(dn) * bins()) &&
               rangePlan.makeR2CStrided(rn, chirps(), rangeIn.data(), dopplerIn.data(), s, 1) &&
               dopplerPlan.makeC2CStrided(dn, bins(), dopplerIn.data(), 1, s, dopplerOut.data(), 1, dn,
                                          FFTW_FORWARD);
    }

    void rangeTransforms(const qdx_Matrix_R_s& input)
    {
        const uint32_t rn = range.fftSize();
        for (uint32_t m = 0; m < chirps(); ++m)
            range.loadReal(input.data + size_t(m) * input.stride, 1, rangeIn.data() + size_t(m) * rn);
        rangePlan.execute();
    }

    // Doppler pre-processing of every range bin's sequence, in place: its
    // mean over the chirps removed (when asked), then the Doppler window.
    void prepareDoppler()
    {
        const uint32_t s = sequenceStride();
        const qdx::kernels::Table& k = qdx::kernels::table();
        for (uint32_t b = 0; b < bins(); ++b)
            k.centreWindow(dopplerIn.data() + size_t(b) * s, doppler.window(), chirps(),
                           doppler.meanRemoval());
    }

    // Writes the map in two passes: first the scaled power of every cell
    // (raised to the threshold) while finding the strongest, then everything
    // made relative to that strongest cell, on data that is still in cache.
    // Doppler bin j (positive j = phase growing over the chirps) goes to
    // column j + D / 2, wrapping.
    void writeMap(qdx_Matrix_R_s& out) const
    {
        const float magFactor = 2.0f / (float(range.windowSize()) * float(doppler.windowSize()));
        const float thr = config.threshold > 0.0f ? config.threshold / magFactor : 0.0f;
        const float floorPower = thr * thr;
        const float lowest = floorPower > FLT_MIN ? floorPower : FLT_MIN;
        const uint32_t type = config.output_scale_type;
        const bool linear = type == QDX_MATH_SCALE_TYPE_LINEAR;
        const float dbFactor = type == QDX_MATH_SCALE_TYPE_DECIBEL_10LOG ? 5.0f : 10.0f;
        const uint32_t dn = doppler.fftSize(), zero = dn / 2;
        const qdx::kernels::Table& k = qdx::kernels::table();
        float peak = 0.0f;
        for (uint32_t b = 0; b < bins(); ++b)
        {
            const qdx_Complex_t* y = dopplerOut.data() + size_t(b) * dn;
            float* row = out.data + size_t(b) * out.stride;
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
        const float reference = peak > floorPower ? peak : floorPower;
        for (uint32_t b = 0; b < bins(); ++b)
        {
            float* row = out.data + size_t(b) * out.stride;
            if (!(reference > 0.0f))
            { // nothing above the threshold: a flat map
                for (uint32_t c = 0; c < dn; ++c)
                    row[c] = linear ? 1.0f : 0.0f;
            }
            else if (linear)
            {
                k.scaleRow(row, dn, 1.0f / std::sqrt(reference));
            }
            else
            {
                k.offsetRow(row, dn, -dbFactor * qdx::fastLog10(reference));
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
        handle->prepareDoppler();
        handle->dopplerPlan.execute();
        handle->writeMap(*output);
    }

} // extern "C"
