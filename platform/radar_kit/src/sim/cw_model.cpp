/*
 * Supplies the defaults and limits of continuous-wave operation and synthesises its baseband
 * samples. The default configuration is built from the start state, so what is reported as default
 * and what a chip starts with agree. Rendering turns the settings into a linear gain, a filter
 * weight and a wavelength, then sums either scene echoes or a test tone into one matrix per
 * enabled receiver. Settings are not validated while rendering; the ADC and baseband checks are
 * separate calls.
 */
#include "cw_model.h"

#include <algorithm>
#include <cmath>

#include "fmcw_model.h"
#include "qdx/error.h"

namespace qdx::sim
{
namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kSampleTimeNs[] = {50.0, 100.0, 200.0, 400.0};
constexpr double kTrackingConversions[] = {0.0, 1.0, 3.0, 7.0};
constexpr double kHighPassCutoffHz[] = {20e3, 45e3, 70e3, 80e3, 160e3};
constexpr double kAntiAliasCutoffHz[] = {600e3, 1000e3};
constexpr double kConversionNs = 240.0; // 12 bits at 20 ns
constexpr double kDoubleMsbNs = 20.0;
constexpr float kSampleRateFloor = 10000.0f;
constexpr float kSampleRateCeiling = 2000000.0f;
constexpr double kEchoAt1m = 0.05;
constexpr double kTestAmplitude = 0.05;

// Baseband gain relative to the lowest setting (18 dB high-pass, 0 dB VGA).
double basebandGain(const qdx_Device_Baseband_Config_t& b)
{
    // The two 18 dB terms make the lowest setting come out as gain 1. For example, vga_gain 2 with
    // hp_gain 1 gives 10 + 30 - 18 = 22 dB, a factor of about 12.6.
    const double db = 5.0 * b.vga_gain + (b.hp_gain == 1 ? 30.0 : 18.0) - 18.0;
    return std::pow(10.0, db / 20.0);
}

// First-order responses of the high-pass and anti-alias filters.
double filterResponse(const qdx_Device_Baseband_Config_t& b, double f)
{
    // The codes are capped at the last table entry, so a code beyond the table cannot read past
    // its end.
    const double hp = kHighPassCutoffHz[std::min<uint32_t>(b.hp_cutoff, 4)];
    const double lp = kAntiAliasCutoffHz[std::min<uint32_t>(b.aaf_cutoff, 1)];
    // At f = 0 this factor is exactly zero, which is how a target at rest or a 0 Hz test tone
    // vanishes from the output.
    const double high = (f / hp) / std::sqrt(1.0 + (f / hp) * (f / hp));
    return high / std::sqrt(1.0 + (f / lp) * (f / lp));
}

double square(double phase)
{
    return std::sin(phase) >= 0.0 ? 1.0 : -1.0;
}

} // namespace

void cwDefaultConfig(const ChipSpec& chip, qdx_CW_Default_Config_t& c)
{
    c = qdx_CW_Default_Config_t{};
    const CwState start = cwStartState(chip);
    c.tx_mask = start.txMask;
    c.rx_mask = start.rxMask;
    c.duty_cycle = 100;
    c.num_samples = start.numSamples;
    c.num_samples_min = kCwSamplesMin;
    c.num_samples_max = kCwSamplesMax;
    c.dac = start.dac;
    c.dac_min = kCwDacMin;
    c.dac_max = kCwDacMax;
    c.rf_frequency_hz = start.rfHz;
    c.rf_frequency_hz_min = chip.minRfHz;
    c.rf_frequency_hz_max = chip.maxRfHz;
    float lo = 0.0f, hi = 0.0f;
    // The return code can be ignored because the start state's ADC codes lie inside their tables,
    // so lo and hi are filled in.
    cwSamplingRateLimits(start.adc, lo, hi);
    c.sample_rate_hz_min = static_cast<uint32_t>(lo);
    c.sample_rate_hz_max = static_cast<uint32_t>(hi);
    c.test_signal_frequency_hz_min = 0.0f;
    c.test_signal_frequency_hz_max = kCwTestFrequencyMax;
    c.adc = start.adc;
    c.baseband = start.baseband;
    c.test_signal = start.testSignal;
}

CwState cwStartState(const ChipSpec& chip)
{
    CwState s;
    s.rfHz = 60500000000ull;
    s.dac = 32;
    s.txMask = 0x1u;
    s.rxMask = chipRxMask(chip);
    s.testSignal = qdx_Device_Test_Signal_Generator_t{0, 1000.0f};
    s.numSamples = 256;
    s.adc = qdx_Device_ADC_Config_t{1000000, 0, 0, 0, 0};
    s.baseband = qdx_Device_Baseband_Config_t{0, 0, 0, 0};
    return s;
}

// Works out the rate range from the time one output sample takes. When a code is rejected, minHz
// and maxHz keep their previous values, so callers must look at the result before using them.
uint32_t cwSamplingRateLimits(const qdx_Device_ADC_Config_t& adc, float& minHz, float& maxHz)
{
    if (adc.sample_time > 3 || adc.tracking > 3 || adc.oversampling > 3 || adc.double_msb_time > 1)
    {
        return QDX_ERROR_DOMAIN;
    }
    // Every converted sample needs its sample time, the conversion and the
    // extra tracking conversions; oversampling multiplies the count.
    const double perSampleNs = kSampleTimeNs[adc.sample_time] * (1.0 + kTrackingConversions[adc.tracking]) +
                               kConversionNs + (adc.double_msb_time ? kDoubleMsbNs : 0.0);
    const double factor = static_cast<double>(1u << adc.oversampling);
    // With all codes at 0 a sample takes 50 + 240 = 290 ns, about 3.4 MHz, so the 2 MHz ceiling
    // applies. Codes of 3 for sample time, tracking and oversampling take (400 * 8 + 240) * 8 =
    // 27520 ns, which allows 36337 Hz.
    const double fastest = 1e9 / (perSampleNs * factor);
    maxHz = static_cast<float>(std::min<double>(kSampleRateCeiling, std::floor(fastest)));
    minHz = std::min(kSampleRateFloor, maxHz);
    return 0;
}

// The two cutoff bounds equal the last indexes of the filter tables and must change together with
// them.
bool cwBasebandValid(const qdx_Device_Baseband_Config_t& b)
{
    return b.vga_gain <= 6 && b.hp_gain <= 1 && b.hp_cutoff <= 4 && b.aaf_cutoff <= 1;
}

void renderCwFrame(const ChipSpec& chip, const CwState& cw, const Scene& scene, double t, Random& random,
                   std::vector<Echo>& echoes, qdx_Frame_R_t& frame)
{
    // The floor of 1 Hz keeps the division by fs defined when the configured rate is 0.
    const double fs = std::max<double>(1.0, cw.adc.sample_rate_hz);
    const double gain = basebandGain(cw.baseband);
    const double lambda = kSpeedOfLight / static_cast<double>(cw.rfHz);
    const double f = cw.testSignal.frequency_hz;
    const double testGain = gain * filterResponse(cw.baseband, f);
    const double power = static_cast<double>(cw.dac) / kCwDacMax;
    // Echoes exist only while transmitting with the test generator off. Otherwise the list is
    // emptied, so mode 0 without emission yields pure noise instead of echoes left from an earlier
    // call.
    if (cw.testSignal.mode == 0 && cw.emitting)
    {
        scene.echoesAt(t, echoes);
    }
    else
    {
        echoes.clear();
    }
    // Counts enabled receivers, not antenna numbers: with mask 0x5, antenna 0 fills mat[0] and
    // antenna 2 fills mat[1].
    uint32_t channel = 0;
    for (uint32_t rx = 0; rx < chip.numRx && channel < frame.num_rx; ++rx)
    {
        if (!(cw.rxMask & (1u << rx)))
        {
            continue;
        }
        qdx_Matrix_R_s& m = frame.mat[channel];
        float* out = m.data;
        for (uint32_t n = 0; n < m.cols; ++n)
        {
            const double time = n / fs;
            const double phase = 2.0 * kPi * f * time;
            double v = 0.0;
            switch (cw.testSignal.mode)
            {
            case 1:
                v = kTestAmplitude * testGain * std::sin(phase);
                break;
            case 2:
                v = cw.emitting ? kTestAmplitude * testGain * square(phase) : 0.0;
                break;
            case 3:
                v = cw.emitting ? 0.5 * kTestAmplitude * testGain * square(phase) : 0.0;
                break;
            case 4:
                // Shifts the tone by a quarter period per output channel, so the channels can be
                // told apart by phase.
                v = kTestAmplitude * testGain * std::sin(phase + 0.5 * kPi * channel);
                break;
            default:
                for (const Echo& e : echoes)
                {
                    // The Doppler tone of each echo; the high-pass removes
                    // whatever does not move.
                    const double doppler = -2.0 * e.radialSpeed / lambda;
                    // The range is held at 0.3 m or more so that the inverse square stays finite
                    // for very close targets.
                    const double a = kEchoAt1m * std::sqrt(e.rcs) / std::pow(std::max(e.range, 0.3), 2.0) *
                                     power * gain * filterResponse(cw.baseband, std::abs(doppler));
                    const double pathPhase =
                        -4.0 * kPi * e.range / lambda - kPi * chip.rxPosition[rx] * std::sin(e.angle);
                    v += a * std::cos(2.0 * kPi * doppler * time + pathPhase + e.phase);
                }
                break;
            }
            // Noise passes through the same gain as the signal, so raising the gain does not
            // improve the ratio between them until clipping sets in.
            v += scene.noise * gain * random.normal();
            out[n] = static_cast<float>(std::clamp(v, -1.0, 1.0));
        }
        ++channel;
    }
}

} // namespace qdx::sim
