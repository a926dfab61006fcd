/*
 * Provides defaults, limits and complex I/Q samples for the pulsed Doppler radar. The limits
 * depend on one another, because samples, pulses and repetition time share one frame period, so
 * they are computed from the configuration being checked. Rendering relies on a frame whose shape
 * matches the configuration, which the fit check establishes beforehand. It then adds up the
 * echoes pulse by pulse and finishes with noise and clipping.
 */
#include "doppler_model.h"

#include <algorithm>
#include <cmath>

#include "fmcw_model.h"

namespace qdx::sim
{
namespace
{

constexpr double kPi = 3.141592653589793;
constexpr uint8_t kTxPowerMin = 1;
constexpr uint8_t kTxPowerMax = 15;
constexpr uint16_t kGainMin = 3;
constexpr uint16_t kGainMax = 384;
constexpr uint16_t kSamplesMin = 16;
constexpr uint16_t kSamplesMax = 1024;
constexpr double kPulseRepetitionMin = 0.0001;
constexpr double kPulseRepetitionMax = 0.005;
constexpr double kFramePeriodMax = 1.0;
constexpr uint32_t kPulsesMax = 4;
// Beyond this range the receive gate sees nothing.
constexpr double kGateRange = 12.0;
constexpr double kEchoAt1m = 0.08;

} // namespace

void dopplerDefaultConfig(qdx_Velume_Config_t& c)
{
    c = qdx_Velume_Config_t{};
    c.channel = 0;
    c.tx_power_level = 10;
    c.baseband_gain = 12;
    c.frame_repetition_rate = 10.0f;
    c.pulse_repetition_time = 0.0005f;
    c.num_pulses = 1;
    c.num_samples = 128;
}

double dopplerFramePeriod(const qdx_Velume_Config_t& c)
{
    // A rate of zero or less yields a period of 0, which lies below the shortest allowed period
    // and so fails the limit check.
    return c.frame_repetition_rate > 0.0f ? 1.0 / c.frame_repetition_rate : 0.0;
}

// Fills in the limits even when it returns false, so a caller can use them to correct a rejected
// configuration.
bool dopplerLimits(const qdx_Velume_Config_t& c, qdx_Velume_Limits_t& l)
{
    l = qdx_Velume_Limits_t{};
    l.tx_power_level_min = kTxPowerMin;
    l.tx_power_level_max = kTxPowerMax;
    l.gain_min = kGainMin;
    l.gain_max = kGainMax;
    // All pulses of a frame must fit into the longest frame period.
    const double prt = std::clamp<double>(c.pulse_repetition_time, kPulseRepetitionMin, kPulseRepetitionMax);
    const double samples = std::clamp<double>(c.num_samples, kSamplesMin, kSamplesMax);
    const double pulses = std::clamp<double>(c.num_pulses, 1, kPulsesMax);
    l.num_samples_min = kSamplesMin;
    // With 4 pulses at the longest repetition time of 5 ms, 1 / 0.02 leaves room for 50 samples.
    l.num_samples_max = static_cast<uint16_t>(
        std::clamp<double>(std::floor(kFramePeriodMax / (prt * pulses)), kSamplesMin, kSamplesMax));
    l.pulse_repetition_time_min = static_cast<float>(kPulseRepetitionMin);
    // With 1024 samples and 4 pulses the longest repetition time is 1 / 4096 s, about 0.244 ms;
    // with 128 samples and one pulse the fixed 5 ms cap applies.
    l.pulse_repetition_time_max = static_cast<float>(
        std::clamp(kFramePeriodMax / (samples * pulses), kPulseRepetitionMin, kPulseRepetitionMax));
    // Rounded up to whole milliseconds, so the reported minimum is not shorter than the time the
    // samples need.
    l.frame_repetition_time_min = static_cast<float>(std::ceil(samples * pulses * prt * 1000.0) / 1000.0);
    l.frame_repetition_time_max = static_cast<float>(kFramePeriodMax);
    const double period = dopplerFramePeriod(c);
    // The small tolerance on the period absorbs rounding, since the period is a reciprocal in
    // double while the limits are stored as float.
    return c.channel <= 1 && c.tx_power_level >= l.tx_power_level_min &&
           c.tx_power_level <= l.tx_power_level_max && c.baseband_gain >= l.gain_min &&
           c.baseband_gain <= l.gain_max && c.num_samples >= l.num_samples_min &&
           c.num_samples <= l.num_samples_max && c.pulse_repetition_time >= l.pulse_repetition_time_min &&
           c.pulse_repetition_time <= l.pulse_repetition_time_max && c.num_pulses >= 1 &&
           c.num_pulses <= kPulsesMax && period >= l.frame_repetition_time_min * (1.0 - 1e-6) &&
           period <= l.frame_repetition_time_max * (1.0 + 1e-6);
}

// Must hold before rendering, which writes through the matrices without checking them. The mat
// pointer is tested before it is indexed.
bool dopplerFrameFits(const qdx_Velume_Config_t& c, const qdx_Velume_Frame_C_t& frame)
{
    if (frame.num_pulses != c.num_pulses || !frame.mat)
    {
        return false;
    }
    for (uint32_t p = 0; p < frame.num_pulses; ++p)
    {
        if (!frame.mat[p].data || frame.mat[p].rows != 1 || frame.mat[p].cols != c.num_samples)
        {
            return false;
        }
    }
    return true;
}

void renderDopplerFrame(const ChipSpec& chip, const qdx_Velume_Config_t& c, const Scene& scene, double t,
                        Random& random, std::vector<Echo>& echoes, qdx_Velume_Frame_C_t& frame)
{
    const double centre = 0.5 * static_cast<double>(chip.minRfHz + chip.maxRfHz);
    const double lambda = kSpeedOfLight / centre;
    const double prt = c.pulse_repetition_time;
    // Gain 12 at power level 15 counts as 1, and each level below costs 0.5 dB. The default level
    // 10 is 2.5 dB down, a factor of about 0.75.
    const double gain =
        c.baseband_gain / 12.0 * std::pow(10.0, -0.5 * (kTxPowerMax - c.tx_power_level) / 20.0);
    const float noise = static_cast<float>(scene.noise * 2.0);
    scene.echoesAt(t, echoes);
    for (uint32_t p = 0; p < frame.num_pulses; ++p)
    {
        qdx_Complex_t* out = frame.mat[p].data;
        // Echoes are added onto the buffer, so it has to start from zero.
        std::fill_n(out, frame.mat[p].cols, qdx_Complex_t{0.0f, 0.0f});
        for (const Echo& e : echoes)
        {
            // Gate and amplitude use the range at frame start; movement within the frame changes
            // the phase only.
            if (e.range <= 0.0 || e.range > kGateRange)
            {
                continue;
            }
            const double a = kEchoAt1m * std::sqrt(e.rcs) / std::pow(std::max(e.range, 0.3), 2.0) * gain;
            for (uint32_t n = 0; n < frame.mat[p].cols; ++n)
            {
                // Time runs on across pulses instead of restarting. With 128 samples at 0.5 ms,
                // sample 0 of pulse 1 lies 64 ms after the start, which keeps the phase
                // continuous.
                const double time = (static_cast<double>(p) * c.num_samples + n) * prt;
                const double phase = -4.0 * kPi * (e.range + e.radialSpeed * time) / lambda + e.phase;
                out[n].re += static_cast<float>(a * std::cos(phase));
                out[n].im += static_cast<float>(a * std::sin(phase));
            }
        }
        for (uint32_t n = 0; n < frame.mat[p].cols; ++n)
        {
            out[n].re = std::clamp(out[n].re + noise * random.normal(), -1.0f, 1.0f);
            out[n].im = std::clamp(out[n].im + noise * random.normal(), -1.0f, 1.0f);
        }
    }
}

} // namespace qdx::sim
