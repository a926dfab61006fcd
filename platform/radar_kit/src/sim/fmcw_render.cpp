/*
 * Synthesises the raw samples of an FMCW frame from the scene's echoes. The frame is cleared, each
 * echo within reach is added as a sampled tone to the channel of each transmitter and receiver
 * pair, and a last pass adds offset, noise and converter rounding. Range sets the tone's
 * frequency, motion shifts its phase from chirp to chirp, and angle shifts it from channel to
 * channel. The writes use the configured sizes, so the frame must match them, as the fit check
 * tests.
 */
#include "fmcw_render.h"

#include <algorithm>
#include <cmath>

#include "fmcw_model.h"

namespace qdx::sim
{
namespace
{

constexpr double kPi = 3.141592653589793;
// Echo amplitude of a 1 m^2 target at 1 m in normalised sample units; the
// amplitude falls with the square of the range (radar equation).
constexpr double kAmplitudeAt1m = 0.05;
constexpr double kNearest = 0.3;   // m, closer targets are not stronger
constexpr float kLevels = 4095.0f; // 12-bit converter

// Lists the set bits below count and returns how many there are; out needs room for count entries.
// Mask 0x5 with count 3 gives {0, 2} and returns 2.
uint32_t enabledIndexes(uint32_t mask, uint32_t count, uint32_t* out)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (mask & (1u << i))
        {
            out[n++] = i;
        }
    }
    return n;
}

} // namespace

bool fmcwFrameFits(const qdx_Device_Config_t& config, const qdx_Frame_R_t& frame)
{
    // One matrix per transmitter and receiver pair, whether or not TDM is on: 3 receivers and 2
    // transmitters need 6.
    const uint32_t channels = countBits(config.rx_mask & 0xFu) * countBits(config.tx_mask & 0xFu);
    if (frame.num_rx != channels || !frame.mat)
    {
        return false;
    }
    for (uint32_t k = 0; k < channels; ++k)
    {
        const qdx_Matrix_R_s& m = frame.mat[k];
        // The stride may exceed the columns, so rows can carry padding; a smaller one would make
        // rows overlap.
        if (!m.data || m.rows != config.num_chirps_per_frame || m.cols != config.num_samples_per_chirp ||
            m.stride < m.cols)
        {
            return false;
        }
    }
    return true;
}

void renderFmcwFrame(const ChipSpec& chip, const qdx_Device_Config_t& c, const Scene& scene, double t,
                     Random& random, std::vector<Echo>& echoes, qdx_Frame_R_t& frame)
{
    uint32_t rx[4], tx[4];
    const uint32_t numRx = enabledIndexes(c.rx_mask, chip.numRx, rx);
    const uint32_t numTx = enabledIndexes(c.tx_mask, chip.numTx, tx);
    const uint32_t N = c.num_samples_per_chirp;
    const uint32_t M = c.num_chirps_per_frame;
    const double bandwidth = static_cast<double>(c.upper_frequency_hz - c.lower_frequency_hz);
    const double centre = 0.5 * static_cast<double>(c.lower_frequency_hz + c.upper_frequency_hz);
    const double lambda = kSpeedOfLight / centre;
    const double dr = kSpeedOfLight / (2.0 * bandwidth);
    const double slot = c.chirp_repetition_time_s;
    const bool tdm = c.mimo_mode == QDX_MIMO_TDM && numTx > 1;
    // An IF gain of 33 dB at power level 31 is the reference with factor 1. Each power level below
    // that costs 0.3 dB.
    const double gain = std::pow(10.0, (static_cast<double>(c.if_gain_db) - 33.0) / 20.0) *
                        std::pow(10.0, -0.3 * (31.0 - std::min<double>(c.tx_power_level, 31.0)) / 20.0);

    for (uint32_t k = 0; k < frame.num_rx; ++k)
    {
        qdx_Matrix_R_s& m = frame.mat[k];
        for (uint32_t row = 0; row < m.rows; ++row)
        {
            // Clears row by row because of the stride; any padding between rows keeps its
            // contents.
            std::fill_n(m.data + static_cast<std::size_t>(row) * m.stride, m.cols, 0.0f);
        }
    }

    scene.echoesAt(t, echoes);
    for (const Echo& e : echoes)
    {
        // The anti-alias filter removes beat frequencies above fs / 2.
        if (e.range >= 0.5 * N * dr || e.range <= 0.0)
        {
            continue;
        }
        const double amplitude =
            kAmplitudeAt1m * std::sqrt(e.rcs) / std::pow(std::max(e.range, kNearest), 2.0) * gain;
        const double sinAngle = std::sin(e.angle);
        for (uint32_t ti = 0; ti < numTx; ++ti)
        {
            for (uint32_t ri = 0; ri < numRx; ++ri)
            {
                // Receivers vary fastest: with 3 of them, the second transmitter's first receiver
                // is matrix 3.
                qdx_Matrix_R_s& m = frame.mat[ti * numRx + ri];
                // Transmit and receive positions add up to one virtual antenna, which is what lets
                // several transmitters widen the array.
                const double position = chip.txPosition[tx[ti]] + chip.rxPosition[rx[ri]];
                const double anglePhase = -kPi * position * sinAngle;
                for (uint32_t chirp = 0; chirp < M; ++chirp)
                {
                    // Under TDM the transmitters take consecutive slots, so chirp 1 of the second
                    // of two starts at slot 3. Otherwise all transmitters share the same start
                    // time.
                    const double start = (tdm ? static_cast<double>(chirp * numTx + ti) : chirp) * slot;
                    const double range = e.range + e.radialSpeed * start;
                    const double phase = 4.0 * kPi * range / lambda + anglePhase + e.phase;
                    // The tone completes range / dr cycles per chirp, so 3 m at 0.15 m resolution
                    // peaks in bin 20 of a transform over N samples.
                    const double step = 2.0 * kPi * (range / dr) / N;
                    // Rotate a phasor along the samples instead of one cosine each.
                    double re = amplitude * std::cos(phase), im = amplitude * std::sin(phase);
                    const double cs = std::cos(step), sn = std::sin(step);
                    float* out = m.data + static_cast<std::size_t>(chirp) * m.stride;
                    for (uint32_t n = 0; n < N; ++n)
                    {
                        out[n] += static_cast<float>(re);
                        // The new real part goes into a temporary because the imaginary part still
                        // needs the old one.
                        const double nre = re * cs - im * sn;
                        im = re * sn + im * cs;
                        re = nre;
                    }
                }
            }
        }
    }

    const float noise = static_cast<float>(scene.noise);
    for (uint32_t k = 0; k < frame.num_rx; ++k)
    {
        qdx_Matrix_R_s& m = frame.mat[k];
        for (uint32_t row = 0; row < m.rows; ++row)
        {
            float* out = m.data + static_cast<std::size_t>(row) * m.stride;
            for (uint32_t n = 0; n < m.cols; ++n)
            {
                // The offset of 0.5 places the signed signal in the middle of the converter's 0 to
                // 1 range. Noise is added after the gain and is not scaled by it.
                const float v = 0.5f + out[n] + noise * random.normal();
                // Clamping comes first so that overdriven samples saturate at the end codes;
                // rounding then leaves one of 4096 levels.
                out[n] = std::nearbyint(std::clamp(v, 0.0f, 1.0f) * kLevels) / kLevels;
            }
        }
    }
}

} // namespace qdx::sim
