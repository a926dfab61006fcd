// Range spectrum: averaged magnitude spectrum over the chirps of a matrix.
#include "qdx/range_spectrum.h"

#include <cmath>
#include <mutex>

#include "check.h"
#include "container_ops.h"
#include "fast_math.h"
#include "fft_plan.h"
#include "handle.h"
#include "kernels.h"
#include "ppfft_stage.h"

// Averages the magnitude spectra of the rows of a matrix into one vector holding the lower half of
// the FFT bins. A run checks its arguments, takes the handle's lock and zeroes the sums; then, row
// by row, the stage loads the input buffer, the plan transforms it and the bin magnitudes are
// added up. writeOutput finally turns the sums into scaled, floored output. Runs on one handle
// share its buffers, so the lock admits one at a time. init has to succeed first, because it ties
// both plans to the buffers' addresses.
struct qdx_RS_s
{
    std::mutex lock;
    qdx_RS_Config_t config{};
    qdx::PpfftStage stage;
    qdx::Buffer<float> realIn;
    qdx::Buffer<qdx_Complex_t> complexIn;
    qdx::Buffer<qdx_Complex_t> spectrum;
    qdx::Buffer<float> sum;
    qdx::FftPlan realPlan;
    qdx::FftPlan complexPlan;

    bool init(const qdx_RS_Config_t& cfg)
    {
        config = cfg;
        // A NaN threshold has to be refused: every comparison with it is false, so the floor in
        // writeOutput would silently do nothing.
        QDX_REQUIRE_OR(qdx::scaleTypeValid(cfg.output_scale_type) && std::isfinite(cfg.threshold),
                       QDX_ERROR_INVALID_CONFIG, false);
        if (!stage.init(cfg.fft_config, false))
            return false;
        const uint32_t n = stage.fftSize();
        // The && order matters: the plans take the buffers' pointers, so all allocations come
        // first. Both plans write to the same spectrum buffer, which is why accumulate serves real
        // and complex runs alike.
        return realIn.allocate(n) && complexIn.allocate(n) && spectrum.allocate(n) && sum.allocate(n / 2) &&
               realPlan.makeR2C(n, realIn.data(), spectrum.data()) &&
               complexPlan.makeC2C(n, complexIn.data(), spectrum.data(), FFTW_FORWARD);
    }

    // Adds |X[k]| of the last transform to the running sums.
    void accumulate()
    {
        qdx::kernels::table().addMagnitudes(spectrum.data(), stage.fftSize() / 2, sum.data());
    }

    void writeOutput(uint32_t rowsUsed, bool realInput, qdx_Vector_R_s& out)
    {
        const uint32_t bins = stage.fftSize() / 2;
        const float base = 1.0f / (float(stage.windowSize()) * float(rowsUsed));
        // With 64 samples and 4 rows, base is 1/256 and the real factor 1/128, so a sum of 128
        // becomes 1.0. Real input is doubled because half of each tone's amplitude lies in the
        // mirrored upper bins, which are not output; bin 0 has no mirror and keeps base.
        const float factor = realInput ? 2.0f * base : base;
        for (uint32_t k = 0; k < bins; ++k)
        {
            float m = sum[k] * (k == 0 ? base : factor);
            // The floor acts on the linear magnitude, before conversion to the output scale.
            if (m < config.threshold)
                m = config.threshold;
            qdx::at(out, k) = qdx::scaleMagnitude(m, config.output_scale_type);
        }
    }

    uint32_t rowsToUse(uint32_t rows) const
    {
        // Zero means all rows, and a larger request is cut to what the matrix has: 16 chirps on 8
        // rows uses 8.
        return config.num_chirps == 0 || config.num_chirps > rows ? rows : config.num_chirps;
    }
};

namespace
{

template <class M> bool checkRun(qdx_RS_s* handle, const M* input, qdx_Vector_R_s* output)
{
    QDX_REQUIRE_OR(handle != nullptr && qdx::matUsable(input) && qdx::vecUsable(output),
                   QDX_ERROR_NULL_POINTER, false);
    QDX_REQUIRE_OR(input->rows > 0 && input->cols == handle->stage.windowSize() &&
                       output->len == handle->stage.fftSize() / 2,
                   QDX_ERROR_NUMERICAL, false);
    return true;
}

} // namespace

extern "C"
{

    qdx_RS_s* qdx_rangespectrum_create(const qdx_RS_Config_t* config)
    {
        QDX_REQUIRE_OR(config != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        qdx_RS_s* handle = qdx::newHandle<qdx_RS_s>();
        if (handle == nullptr)
            return nullptr;
        if (!handle->init(*config))
        {
            qdx::deleteHandle(handle);
            return nullptr;
        }
        return handle;
    }

    void qdx_rangespectrum_destroy(qdx_RS_s* handle)
    {
        qdx::deleteHandle(handle);
    }

    void qdx_rangespectrum_run_r(qdx_RS_s* handle, const qdx_Matrix_R_s* input, qdx_Vector_R_s* output)
    {
        if (!checkRun(handle, input, output))
            return;
        std::lock_guard<std::mutex> guard(handle->lock);
        const uint32_t rows = handle->rowsToUse(input->rows);
        // The sums still hold the previous run's totals.
        for (uint32_t k = 0; k < handle->sum.size(); ++k)
            handle->sum[k] = 0.0f;
        for (uint32_t r = 0; r < rows; ++r)
        {
            handle->stage.loadReal(input->data + size_t(r) * input->stride, 1, handle->realIn.data());
            handle->realPlan.execute();
            handle->accumulate();
        }
        handle->writeOutput(rows, true, *output);
    }

    void qdx_rangespectrum_run_c(qdx_RS_s* handle, const qdx_Matrix_C_s* input, qdx_Vector_R_s* output)
    {
        if (!checkRun(handle, input, output))
            return;
        std::lock_guard<std::mutex> guard(handle->lock);
        const uint32_t rows = handle->rowsToUse(input->rows);
        for (uint32_t k = 0; k < handle->sum.size(); ++k)
            handle->sum[k] = 0.0f;
        for (uint32_t r = 0; r < rows; ++r)
        {
            handle->stage.loadComplex(input->data + size_t(r) * input->stride, 1, handle->complexIn.data());
            handle->complexPlan.execute();
            handle->accumulate();
        }
        handle->writeOutput(rows, false, *output);
    }

} // extern "C"
