// Presence sensing: macro (intra-frame) and micro (inter-frame) motion per
// range bin against a median noise floor, confirm counts and a range
// hysteresis.
#include "qdx/presence_sensing.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "check.h"
#include "container_ops.h"
#include "fast_math.h"
#include "fft_plan.h"
#include "handle.h"
#include "ppfft_stage.h"

namespace
{

// Decides from successive radar frames whether something moves inside a configured range.
// motionPowers transforms each chirp and reduces the frame to two powers per range bin, detect
// compares both with their median floors and picks the strongest bin, and advanceState turns the
// per-frame outcome into a debounced state. That state feeds back into detect, which widens the
// range while presence holds, so the three run in this order, once per frame and under the
// handle's lock.
constexpr double kSpeedOfLight = 3.0e8;

uint32_t nextPowerOfTwo(uint32_t n)
{
    // Starting at 2 leaves at least one bin after halving: 100 gives 128, 64 stays 64. The limit
    // of 2^20 that init sets on n keeps the doubling from wrapping.
    uint32_t p = 2;
    while (p < n)
        p *= 2;
    return p;
}

bool finite(float v)
{
    return std::isfinite(v);
}

} // namespace

struct qdx_PresenceSensing_s
{
    std::mutex lock;
    qdx_PresenceSensing_Config_t config{};
    qdx::PpfftStage stage;
    qdx::FftPlan plan;
    qdx::Buffer<float> in;
    qdx::Buffer<qdx_Complex_t> out;
    qdx::Buffer<qdx_Complex_t> sum;      // per bin, this frame
    qdx::Buffer<float> sumSquares;       // per bin, this frame
    qdx::Buffer<qdx_Complex_t> lastMean; // per bin, previous frame
    qdx::Buffer<float> macro;
    qdx::Buffer<float> micro;
    qdx::Buffer<float> scratch;
    uint32_t bins = 0;
    double binRange = 0.0;
    bool havePrevious = false;
    bool present = false;
    uint32_t detectedRun = 0;
    uint32_t missedRun = 0;

    bool init(const qdx_PresenceSensing_Config_t& cfg)
    {
        config = cfg;
        const qdx_Device_Config_t& d = cfg.device_config;
        QDX_REQUIRE_OR(d.num_samples_per_chirp >= 2 && d.num_samples_per_chirp <= (1u << 20) &&
                           d.num_chirps_per_frame > 0 && d.upper_frequency_hz > d.lower_frequency_hz &&
                           finite(cfg.macro_threshold_db) && finite(cfg.micro_threshold_db) &&
                           finite(cfg.min_detection_range_m) && finite(cfg.max_detection_range_m) &&
                           cfg.min_detection_range_m >= 0.0f &&
                           cfg.max_detection_range_m > cfg.min_detection_range_m &&
                           finite(cfg.range_hysteresis_percentage) && cfg.range_hysteresis_percentage >= 0.0f,
                       QDX_ERROR_INVALID_CONFIG, false);
        const uint32_t n = d.num_samples_per_chirp;
        const uint32_t f = nextPowerOfTwo(n);
        qdx_PPFFT_Config_t stageConfig{};
        stageConfig.fft_type = QDX_MATH_FFT_TYPE_R2C;
        stageConfig.fft_size = f;
        stageConfig.mean_removal = 1;
        stageConfig.window = qdx_Window_Config_t{QDX_MATH_WINDOW_BLACKMAN_HARRIS, n, 0.0f, 1.0f};
        stageConfig.is_normalized_window = 1;
        if (!stage.init(stageConfig, false))
            return false;
        bins = f / 2;
        const double bandwidth = double(d.upper_frequency_hz - d.lower_frequency_hz);
        // Zero padding makes the bins finer than c / 2B by n / f: with 1 GHz and 48 samples padded
        // to 64, 0.15 m * 48 / 64 = 0.1125 m per bin.
        binRange = kSpeedOfLight / (2.0 * bandwidth) * n / f;
        // The plan is tied to the addresses of in and out, so both must be allocated before
        // makeR2C; && keeps that order. The extra entry of out takes the Nyquist output, which the
        // bin loops leave out.
        return in.allocate(f) && out.allocate(bins + 1) && sum.allocate(bins) && sumSquares.allocate(bins) &&
               lastMean.allocate(bins) && macro.allocate(bins) && micro.allocate(bins) &&
               scratch.allocate(bins) && plan.makeR2C(f, in.data(), out.data());
    }

    // Per bin, macro is the variance of the chirps' spectra within the frame and micro the squared
    // step of their mean since the previous frame. Chirp values 1 and 3 have mean 2 and mean
    // square 5, so macro = 5 - 4 = 1; with a previous mean of 1.5, micro = 0.25.
    void motionPowers(const qdx_Matrix_R_s& frame)
    {
        for (uint32_t k = 0; k < bins; ++k)
        {
            sum[k] = {0.0f, 0.0f};
            sumSquares[k] = 0.0f;
        }
        for (uint32_t m = 0; m < frame.rows; ++m)
        {
            stage.loadReal(frame.data + size_t(m) * frame.stride, 1, in.data());
            plan.execute();
            for (uint32_t k = 0; k < bins; ++k)
            {
                sum[k].re += out[k].re;
                sum[k].im += out[k].im;
                sumSquares[k] += out[k].re * out[k].re + out[k].im * out[k].im;
            }
        }
        const float inv = 1.0f / float(frame.rows);
        for (uint32_t k = 0; k < bins; ++k)
        {
            const qdx_Complex_t mean{sum[k].re * inv, sum[k].im * inv};
            const float meanPower = mean.re * mean.re + mean.im * mean.im;
            // For a still scene both terms are nearly equal and rounding can push the difference
            // below zero; the clamp keeps it a valid power.
            macro[k] = std::max(0.0f, sumSquares[k] * inv - meanPower);
            const float dr = mean.re - lastMean[k].re, di = mean.im - lastMean[k].im;
            micro[k] = havePrevious ? dr * dr + di * di : 0.0f;
            lastMean[k] = mean;
        }
        havePrevious = true;
    }

    // Median of the bins without DC, taken on a copy because nth_element reorders its data and
    // isPeak needs bin order. 32 bins give 31 values and index 15, the true middle. A few strong
    // targets barely move a median, unlike a mean.
    float noiseFloor(const qdx::Buffer<float>& power)
    {
        const uint32_t n = bins - 1;
        std::copy(power.data() + 1, power.data() + bins, scratch.data());
        std::nth_element(scratch.data(), scratch.data() + n / 2, scratch.data() + n);
        return scratch[n / 2];
    }

    // A target counts at the peak of its range response only, so the width
    // of the window's main lobe does not stretch the detection range.
    bool isPeak(const qdx::Buffer<float>& power, uint32_t k) const
    {
        // v > 0 rejects an all-zero response such as micro in the first frame, and >= lets both
        // cells of a tie count. k must be at least 1, since k - 1 is read.
        const float v = power[k];
        return v > 0.0f && v >= power[k - 1] && (k + 1 >= bins || v >= power[k + 1]);
    }

    // Strongest detected bin inside the (possibly widened) detection range.
    void detect(qdx_PresenceSensing_Result_t& result)
    {
        const float macroFloor = noiseFloor(macro);
        const float microFloor = noiseFloor(micro);
        const double macroFactor = std::pow(10.0, config.macro_threshold_db / 10.0);
        const double microFactor = std::pow(10.0, config.micro_threshold_db / 10.0);
        // Limits of 1 m and 5 m with 10 % become 0.9 m and 5.5 m while present, so a target at the
        // edge does not toggle the state.
        const double widen = present ? config.range_hysteresis_percentage / 100.0 : 0.0;
        const double lo = config.min_detection_range_m * (1.0 - widen);
        const double hi = config.max_detection_range_m * (1.0 + widen);
        double best = 0.0;
        result.frame_detection = 0;
        result.range_m = 0.0f;
        result.motion_db = 0.0f;
        for (uint32_t k = 1; k < bins; ++k)
        {
            const double range = k * binRange;
            if (range < lo || range > hi)
                continue;
            const double macroRatio = isPeak(macro, k) ? macro[k] / std::max(double(macroFloor), 1e-30) : 0.0;
            const double microRatio = isPeak(micro, k) ? micro[k] / std::max(double(microFloor), 1e-30) : 0.0;
            // Dividing by its own threshold puts both kinds of motion on one scale where 1 is the
            // limit: 20 times the floor against 10 dB gives 20 / 10 = 2.
            const double ratio = std::max(macroRatio / macroFactor, microRatio / microFactor);
            if (ratio > 1.0 && ratio > best)
            {
                best = ratio;
                result.frame_detection = 1;
                result.range_m = float(range);
                result.motion_db = float(10.0 * std::log10(std::max(macroRatio, microRatio)));
            }
        }
    }

    // A change needs an unbroken run: with a confirm count of 3, two detections and a miss start
    // again from zero. A count of 0 acts as 1. The counters stop at UINT32_MAX instead of
    // wrapping.
    void advanceState(bool detected)
    {
        const uint32_t confirmPresence = std::max(config.presence_confirm_count, 1u);
        const uint32_t confirmAbsence = std::max(config.absence_confirm_count, 1u);
        if (detected)
        {
            missedRun = 0;
            if (detectedRun < UINT32_MAX)
                ++detectedRun;
            if (!present && detectedRun >= confirmPresence)
                present = true;
        }
        else
        {
            detectedRun = 0;
            if (missedRun < UINT32_MAX)
                ++missedRun;
            if (present && missedRun >= confirmAbsence)
                present = false;
        }
    }
};

extern "C"
{

    qdx_PresenceSensing_s* qdx_presencesensing_create(const qdx_PresenceSensing_Config_t* config)
    {
        QDX_REQUIRE_OR(config != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        qdx_PresenceSensing_s* handle = qdx::newHandle<qdx_PresenceSensing_s>();
        if (handle == nullptr)
            return nullptr;
        if (!handle->init(*config))
        {
            qdx::deleteHandle(handle);
            return nullptr;
        }
        return handle;
    }

    void qdx_presencesensing_destroy(qdx_PresenceSensing_s* handle)
    {
        qdx::deleteHandle(handle);
    }

    void qdx_presencesensing_run(qdx_PresenceSensing_s* handle, const qdx_Matrix_R_s* input,
                                 qdx_PresenceSensing_Result_t* result)
    {
        QDX_REQUIRE(handle != nullptr && qdx::matUsable(input) && result != nullptr, QDX_ERROR_NULL_POINTER);
        const qdx_Device_Config_t& d = handle->config.device_config;
        QDX_REQUIRE(input->rows == d.num_chirps_per_frame && input->cols == d.num_samples_per_chirp,
                    QDX_ERROR_NUMERICAL);
        std::lock_guard<std::mutex> guard(handle->lock);
        handle->motionPowers(*input);
        qdx_PresenceSensing_Result_t r{};
        handle->detect(r);
        // Comes after detect, so the range limits of this frame follow the state left by the
        // frames before it.
        handle->advanceState(r.frame_detection != 0);
        r.state = handle->present ? QDX_PRESENCE_SENSING_STATE_PRESENCE : QDX_PRESENCE_SENSING_STATE_ABSENCE;
        *result = r;
    }

} // extern "C"
