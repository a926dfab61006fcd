/*
 * Converts between radar metrics such as range and speed resolution and the chirp settings that
 * produce them, and reports which values a chip can accept. The translations in the two directions
 * use the same formulas, with sample and chirp counts rounded to whole numbers. Translation from
 * metrics ends in the configuration check, and its output is written only on success. Metric
 * limits are interdependent: they are derived from the other requested metrics, with fallbacks for
 * values that are not set. The presence default goes through the translation, while segmentation
 * uses fixed chirp settings.
 */
#include "fmcw_model.h"

#include <algorithm>
#include <cmath>

#include "qdx/error.h"

namespace qdx::sim
{
namespace
{

constexpr uint32_t kSampleRateMin = 100000;
constexpr uint32_t kSampleRateMax = 2000000;
constexpr uint32_t kTxPowerLevelMin = 1;
constexpr uint32_t kTxPowerLevelMax = 31;
constexpr uint32_t kIfGainMin = 18;
constexpr uint32_t kIfGainMax = 60;
constexpr double kMinBandwidthHz = 200e6;
// The sampled ramp may fill at most this share of a chirp slot.
constexpr double kRampShare = 0.9;
constexpr double kMaxPulseRepetitionTime = 0.005;
constexpr double kMaxFramePeriod = 5.0;
// The chip reports its largest range a hair above N * dr / 2.
constexpr double kMaxRangeMargin = 1.0001;

double lambdaOf(double centreHz)
{
    return kSpeedOfLight / centreHz;
}

uint32_t floorPow2(uint32_t v)
{
    // Comparing with v / 2 keeps the doubling from overflowing. For v = 100 it stops at 64; for v
    // = 0 it returns 1.
    uint32_t p = 1;
    while (p <= v / 2)
    {
        p *= 2;
    }
    return p;
}

uint32_t txCount(uint32_t mask)
{
    // An empty mask counts as one transmitter, because callers divide by this number.
    return std::max<uint32_t>(1, countBits(mask));
}

} // namespace

uint32_t chipRxMask(const ChipSpec& chip)
{
    // Sets one bit per antenna, so 3 receivers give 0x7.
    return (1u << chip.numRx) - 1u;
}
uint32_t chipTxMask(const ChipSpec& chip)
{
    return (1u << chip.numTx) - 1u;
}

uint32_t countBits(uint32_t mask)
{
    uint32_t n = 0;
    // Each pass clears the lowest set bit, so 0x5 becomes 0x4 and then 0, a count of 2.
    for (; mask; mask &= mask - 1)
    {
        ++n;
    }
    return n;
}

// Gives the range for each metric while the others stay as requested. Metrics of zero or less are
// replaced by a usable value where a formula depends on them, so a partly filled request still
// gets limits.
void metricsLimits(const ChipSpec& chip, const qdx_Metrics_t& m, qdx_Metrics_Limits_t& l)
{
    l = qdx_Metrics_Limits_t{};
    l.sample_rate_hz_min = kSampleRateMin;
    l.sample_rate_hz_max = kSampleRateMax;
    l.rx_mask_min = 1;
    l.rx_mask_max = chipRxMask(chip);
    l.tx_mask_min = 1;
    l.tx_mask_max = chipTxMask(chip);
    l.tx_power_level_min = kTxPowerLevelMin;
    l.tx_power_level_max = kTxPowerLevelMax;
    l.if_gain_db_min = kIfGainMin;
    l.if_gain_db_max = kIfGainMax;

    // Range resolution: the chirp must stay inside the chip's RF band
    // around the centre frequency.
    const double centre = std::clamp<double>(m.center_frequency_hz, static_cast<double>(chip.minRfHz),
                                             static_cast<double>(chip.maxRfHz));
    // The band edge nearer to the centre limits the bandwidth, which is why the smaller distance
    // is doubled. A centre 1 GHz from that edge allows 2 GHz, or about 7.5 cm resolution. At the
    // edge itself the distance is 0 and the 200 MHz minimum takes over.
    const double maxBandwidth =
        std::max(kMinBandwidthHz, 2.0 * std::min(centre - static_cast<double>(chip.minRfHz),
                                                 static_cast<double>(chip.maxRfHz) - centre));
    l.range_resolution_m_min = static_cast<float>(kSpeedOfLight / (2.0 * maxBandwidth));
    l.range_resolution_m_max = static_cast<float>(kSpeedOfLight / (2.0 * kMinBandwidthHz));

    const double lambda = lambdaOf(centre);
    const uint32_t tx = txCount(m.tx_mask);
    const double fs = std::clamp<double>(m.sample_rate_hz, kSampleRateMin, kSampleRateMax);
    const double res = m.range_resolution_m > 0.0f ? m.range_resolution_m : l.range_resolution_m_max;

    // Max range: from 4 samples up to as many as fit into a chirp slot of
    // the requested max speed (at most 128, a power of two).
    double maxRangeMin = 2.0 * res;
    uint32_t maxSamples = kMaxSamplesPerChirp;
    if (m.max_speed_m_s > 0.0f)
    {
        // The transmitters share the time between two chirps of the same antenna, so the slot
        // shrinks with tx.
        const double slot = lambda / (4.0 * m.max_speed_m_s * tx);
        // At 60.5 GHz, 10 m/s, one transmitter and 1 MHz sampling, the slot is about 124 us. 90 %
        // of it holds 111 samples, which rounds down to 64.
        const double fit = std::floor(kRampShare * fs * slot);
        // The cap of 1e6 keeps the conversion to an integer in range when a tiny speed makes the
        // slot very long.
        maxSamples = std::clamp<uint32_t>(
            fit >= 4.0 ? floorPow2(static_cast<uint32_t>(std::min(fit, 1e6))) : 4u, 4u, kMaxSamplesPerChirp);
    }
    l.max_range_m_min = static_cast<float>(maxRangeMin);
    l.max_range_m_max = static_cast<float>(res / 2.0 * maxSamples * kMaxRangeMargin);

    // Max speed: the chirp slot must hold the sampled ramp, and no chirp
    // slot is longer than the longest pulse repetition time.
    const double samples = m.max_range_m > 0.0f ? std::max(1.0, std::round(2.0 * m.max_range_m / res)) : 4.0;
    const double minSlot = samples / fs / kRampShare;
    // Those 64 samples at 1 MHz need a slot of at least 71.1 us, which allows about 17.4 m/s at
    // 60.5 GHz with one transmitter.
    l.max_speed_m_s_max = static_cast<float>(lambda / (4.0 * minSlot * tx));
    l.max_speed_m_s_min = static_cast<float>(lambda / (4.0 * kMaxPulseRepetitionTime));
    // Long ramps or several transmitters can push the maximum below the fixed minimum; lowering
    // the minimum keeps the interval ordered.
    if (l.max_speed_m_s_min > l.max_speed_m_s_max)
    {
        l.max_speed_m_s_min = l.max_speed_m_s_max;
    }

    // Speed resolution: 2 .. 256 chirps per frame.
    const double vmax = m.max_speed_m_s > 0.0f ? m.max_speed_m_s : l.max_speed_m_s_max;
    // Resolution is twice the top speed divided by the chirp count, so 2.45 m/s gives about 0.019
    // m/s at 256 chirps and 2.45 m/s at 2 chirps.
    l.speed_resolution_m_s_min = static_cast<float>(2.0 * vmax / kMaxChirpsPerFrame);
    l.speed_resolution_m_s_max = static_cast<float>(vmax);

    // Frame period: at least the time of the frame's chirps, rounded up to
    // whole milliseconds.
    const double chirps =
        m.speed_resolution_m_s > 0.0f ? std::max(1.0, std::round(2.0 * vmax / m.speed_resolution_m_s)) : 2.0;
    const double prt = lambda / (4.0 * vmax);
    // For the standard metrics, 64 chirps spaced about 506 us apart take 32.4 ms, reported as 33
    // ms.
    l.frame_repetition_time_s_min = static_cast<float>(std::ceil(chirps * prt * 1000.0) / 1000.0);
    l.frame_repetition_time_s_max = static_cast<float>(kMaxFramePeriod);
}

uint32_t translateMetrics(const ChipSpec& chip, const qdx_Metrics_t& m, qdx_Device_Config_t& c)
{
    // Writing the tests as !(x > 0) also rejects NaN, which a test for x <= 0 would let through.
    if (m.sample_rate_hz == 0 || !(m.range_resolution_m > 0.0f) || !(m.max_range_m > 0.0f) ||
        !(m.max_speed_m_s > 0.0f) || !(m.speed_resolution_m_s > 0.0f) ||
        !(m.frame_repetition_time_s > 0.0f) || !(m.center_frequency_hz > 0.0f))
    {
        return QDX_ERROR_INVALID_CONFIG;
    }
    // A resolution of 0.3 m needs about 500 MHz, placed half on each side of the centre below.
    const double bandwidth = kSpeedOfLight / (2.0 * m.range_resolution_m);
    const double centre = m.center_frequency_hz;
    const double lambda = lambdaOf(centre);
    const uint32_t tx = txCount(m.tx_mask);
    // Time between two chirps of the same transmitter. Two transmitters taking turns therefore
    // halve the chirp repetition time set below.
    const double prt = lambda / (4.0 * m.max_speed_m_s);

    qdx_Device_Config_t out{};
    out.sample_rate_hz = m.sample_rate_hz;
    out.rx_mask = m.rx_mask;
    out.tx_mask = m.tx_mask;
    out.tx_power_level = m.tx_power_level;
    out.if_gain_db = m.if_gain_db;
    out.lower_frequency_hz = static_cast<uint64_t>(std::llround(centre - bandwidth / 2.0));
    out.upper_frequency_hz = static_cast<uint64_t>(std::llround(centre + bandwidth / 2.0));
    out.num_samples_per_chirp =
        static_cast<uint32_t>(std::max(1.0, std::round(2.0 * m.max_range_m / m.range_resolution_m)));
    out.num_chirps_per_frame =
        static_cast<uint32_t>(std::max(1.0, std::round(2.0 * m.max_speed_m_s / m.speed_resolution_m_s)));
    out.chirp_repetition_time_s = static_cast<float>(prt / tx);
    out.frame_repetition_time_s = m.frame_repetition_time_s;
    out.mimo_mode = tx > 1 ? QDX_MIMO_TDM : QDX_MIMO_OFF;
    // The result is built in a local and copied only when accepted, so a failure leaves the
    // caller's configuration unchanged.
    const uint32_t code = checkConfig(chip, out);
    if (code == 0)
    {
        c = out;
    }
    return code;
}

uint32_t configToMetrics(const qdx_Device_Config_t& c, qdx_Metrics_t& m)
{
    // Rules out the zero divisors used below and an unsigned wrap in the bandwidth subtraction. On
    // failure the metrics are not touched.
    if (c.upper_frequency_hz <= c.lower_frequency_hz || c.num_samples_per_chirp == 0 ||
        c.num_chirps_per_frame == 0 || !(c.chirp_repetition_time_s > 0.0f))
    {
        return QDX_ERROR_INVALID_CONFIG;
    }
    const double bandwidth = static_cast<double>(c.upper_frequency_hz - c.lower_frequency_hz);
    const double centre = static_cast<double>(c.lower_frequency_hz) + bandwidth / 2.0;
    // Under TDM a transmitter fires once per round of all enabled ones, which stretches its
    // repetition time and lowers the top speed accordingly.
    const uint32_t slots = c.mimo_mode == QDX_MIMO_TDM ? txCount(c.tx_mask) : 1u;
    const double prt = static_cast<double>(c.chirp_repetition_time_s) * slots;
    const double resolution = kSpeedOfLight / (2.0 * bandwidth);
    const double maxSpeed = lambdaOf(centre) / (4.0 * prt);
    m = qdx_Metrics_t{};
    m.sample_rate_hz = c.sample_rate_hz;
    m.rx_mask = c.rx_mask;
    m.tx_mask = c.tx_mask;
    m.tx_power_level = c.tx_power_level;
    m.if_gain_db = c.if_gain_db;
    m.range_resolution_m = static_cast<float>(resolution);
    // Only half the samples count as range bins, because real samples resolve beat frequencies up
    // to half the sample rate. 128 samples at 1 GHz bandwidth reach about 9.6 m.
    m.max_range_m = static_cast<float>(c.num_samples_per_chirp * resolution / 2.0);
    m.max_speed_m_s = static_cast<float>(maxSpeed);
    m.speed_resolution_m_s = static_cast<float>(2.0 * maxSpeed / c.num_chirps_per_frame);
    m.frame_repetition_time_s = c.frame_repetition_time_s;
    // Floats near 60 GHz are 4096 Hz apart, so 60.5 GHz is stored as 60500000768 and a round trip
    // can shift the centre slightly.
    m.center_frequency_hz = static_cast<float>(centre);
    return 0;
}

uint32_t checkConfig(const ChipSpec& chip, const qdx_Device_Config_t& c)
{
    // Masks must be non-empty and contain no bit for an antenna the chip lacks.
    const bool antennas = c.rx_mask != 0 && (c.rx_mask & ~chipRxMask(chip)) == 0 && c.tx_mask != 0 &&
                          (c.tx_mask & ~chipTxMask(chip)) == 0;
    const bool band = c.lower_frequency_hz < c.upper_frequency_hz && c.lower_frequency_hz >= chip.minRfHz &&
                      c.upper_frequency_hz <= chip.maxRfHz;
    const bool sizes = c.num_samples_per_chirp >= 1 && c.num_samples_per_chirp <= kMaxSamplesPerChirp &&
                       c.num_chirps_per_frame >= 1 && c.num_chirps_per_frame <= kMaxChirpsPerFrame;
    const bool rates = c.sample_rate_hz >= kSampleRateMin && c.sample_rate_hz <= kSampleRateMax &&
                       c.chirp_repetition_time_s > 0.0f && c.frame_repetition_time_s > 0.0f &&
                       c.frame_repetition_time_s <= kMaxFramePeriod;
    const bool levels = c.tx_power_level >= kTxPowerLevelMin && c.tx_power_level <= kTxPowerLevelMax &&
                        c.if_gain_db >= kIfGainMin && c.if_gain_db <= kIfGainMax;
    const bool mimo = c.mimo_mode == QDX_MIMO_OFF || c.mimo_mode == QDX_MIMO_TDM;
    // Returning here guarantees a non-zero sample rate before the division below.
    if (!(antennas && band && sizes && rates && levels && mimo))
    {
        return QDX_ERROR_INVALID_CONFIG;
    }
    // The sampled ramp must fit into its chirp slot, and the chirps into
    // the frame.
    const double ramp = static_cast<double>(c.num_samples_per_chirp) / c.sample_rate_hz;
    // With TDM, 64 chirps on two transmitters occupy 128 slots of the frame.
    const uint32_t slots = c.num_chirps_per_frame * (c.mimo_mode == QDX_MIMO_TDM ? countBits(c.tx_mask) : 1u);
    // The ramp may fill the whole slot here, whereas the metric limits reserve 10 %. A
    // configuration can thus pass although its speed exceeds the reported maximum.
    if (ramp > c.chirp_repetition_time_s ||
        slots * static_cast<double>(c.chirp_repetition_time_s) > c.frame_repetition_time_s * (1.0 + 1e-6))
    {
        return QDX_ERROR_INVALID_CONFIG;
    }
    return 0;
}

qdx_Metrics_t standardMetrics(const ChipSpec& chip)
{
    qdx_Metrics_t m{};
    m.sample_rate_hz = 1000000;
    // Picks the third receiver where there is one and otherwise the first.
    m.rx_mask = chip.numRx >= 3 ? 0x4u : 0x1u;
    m.tx_mask = 0x1u;
    m.tx_power_level = 31;
    m.if_gain_db = 33;
    m.range_resolution_m = 0.3f;
    m.max_range_m = 9.600960731506348f;
    // These values translate to 64 samples and 64 chirps: 2 * 9.601 / 0.3 and 2 * 2.45 / 0.07657,
    // both rounded.
    m.max_speed_m_s = 2.450000047683716f;
    m.speed_resolution_m_s = 0.07657016068696976f;
    m.frame_repetition_time_s = 0.1f;
    m.center_frequency_hz = 60500000768.0f;
    return m;
}

uint32_t defaultApplicationConfig(const ChipSpec& chip, uint32_t application, qdx_Device_Config_t& config)
{
    if (chip.kind != ChipKind::Fmcw)
    {
        return QDX_ERROR_DEVICE_REQUIREMENT;
    }
    switch (application)
    {
    case QDX_APPLICATION_PRESENCE_SENSING:
    {
        qdx_Metrics_t m = standardMetrics(chip);
        // Halving the resolution at an unchanged range doubles the samples from 64 to 128, exactly
        // the maximum per chirp. A longer range or finer resolution here would be refused.
        m.range_resolution_m = 0.15f;
        m.frame_repetition_time_s = 0.2f;
        return translateMetrics(chip, m, config);
    }
    case QDX_APPLICATION_SEGMENTATION:
        if (chip.numRx < 3)
        {
            return QDX_ERROR_DEVICE_REQUIREMENT;
        }
        // Rx antennas 1 and 3 form the horizontal pair; 1 GHz of bandwidth.
        config = qdx_Device_Config_t{1000000,        0x5u, 0x1u, 31,          33,   60020000000ull,
                                     61020000000ull, 128,  64,   0.00050564f, 0.1f, QDX_MIMO_OFF};
        return 0;
    default:
        return QDX_ERROR_DOMAIN;
    }
}

} // namespace qdx::sim
