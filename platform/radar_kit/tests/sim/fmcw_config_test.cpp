// Metrics, limits and device configurations of the FMCW boards.
#include <cmath>
#include <cstring>

#include "sim_fixture.h"

using namespace simtest;

namespace
{

// Checks how metrics such as range and speed become chirp settings, and which values a chip
// accepts. Metrics go to the limits query and to translation, the resulting configuration is
// applied, and in the embedded cases it is also translated back and compared with the start. The
// expected numbers follow from radar formulas: bandwidth is c / (2 * range resolution), maximum
// range is samples * resolution / 2, and chirp spacing is lambda / (4 * maximum speed). The later
// tests change one metric at a time from a valid base, so that each effect has a single cause.
constexpr double kC = 299792458.0;

// Rounds down to one decimal: 19.27 becomes 192.7, then 192, then 19.2.
float floorTenth(float x)
{
    return std::floor(10.0f * x) / 10.0f;
}

// Frame period in seconds and range resolution in metres, with the sample count they must lead to.
// At a range of 9.6 m, a resolution of 0.3 m needs 2 * 9.6 / 0.3 = 64 samples and 0.15 m needs
// 128.
struct EmbeddedCase
{
    const char* name;
    uint32_t shieldType;
    uint32_t rxMask;
    float frame;
    float resolution;
    uint32_t samples;
};

// Shows the case name in failure messages instead of the bytes of the record.
void PrintTo(const EmbeddedCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmbeddedDefaultsTest : public SimTest, public ::testing::WithParamInterface<EmbeddedCase>
{
};

// The embedded standard, presence-sensing and segmentation configurations
// lie within the limits and run as they are.
TEST_P(EmbeddedDefaultsTest, LieWithinTheLimitsAndRun)
{
    const EmbeddedCase c = GetParam();
    auto device = open(c.shieldType);
    qdx_Metrics_t m = standardMetrics(c.rxMask, c.resolution, c.frame);
    qdx_Metrics_Limits_t l{};
    // The limits depend on the other metrics in the record, so they are queried anew for each
    // case.
    ASSERT_EQ(0u, qdx_device_get_metrics_limits(device.get(), &m, &l));
    EXPECT_LE(l.sample_rate_hz_min, m.sample_rate_hz);
    EXPECT_GE(l.sample_rate_hz_max, m.sample_rate_hz);
    EXPECT_LE(l.rx_mask_min, m.rx_mask);
    EXPECT_GE(l.rx_mask_max, m.rx_mask);
    EXPECT_LE(l.tx_power_level_min, m.tx_power_level);
    EXPECT_GE(l.tx_power_level_max, m.tx_power_level);
    EXPECT_LE(l.if_gain_db_min, m.if_gain_db);
    EXPECT_GE(l.if_gain_db_max, m.if_gain_db);
    EXPECT_LE(l.range_resolution_m_min, m.range_resolution_m);
    EXPECT_GE(l.range_resolution_m_max, m.range_resolution_m);
    // The plug-in keeps max ranges floored to 0.1 m.
    EXPECT_LE(floorTenth(l.max_range_m_min), floorTenth(m.max_range_m));
    EXPECT_GE(floorTenth(l.max_range_m_max), floorTenth(m.max_range_m));
    EXPECT_LE(l.max_speed_m_s_min, m.max_speed_m_s);
    EXPECT_GE(l.max_speed_m_s_max, m.max_speed_m_s);
    EXPECT_LE(l.speed_resolution_m_s_min, m.speed_resolution_m_s);
    EXPECT_GE(l.speed_resolution_m_s_max, m.speed_resolution_m_s);
    EXPECT_LE(l.frame_repetition_time_s_min, m.frame_repetition_time_s);
    EXPECT_GE(l.frame_repetition_time_s_max, m.frame_repetition_time_s);

    // From here on the floored range is used, both for the translation and for the comparison on
    // the way back.
    m.max_range_m = floorTenth(m.max_range_m);
    const qdx_Device_Config_t config = configure(device.get(), m);
    EXPECT_EQ(c.samples, config.num_samples_per_chirp);
    EXPECT_EQ(64u, config.num_chirps_per_frame);
    EXPECT_EQ(c.rxMask, config.rx_mask);
    EXPECT_EQ(QDX_MIMO_OFF, config.mimo_mode);
    // A resolution of 0.3 m needs about 499.7 MHz and 0.15 m about 999.3 MHz. The tolerance of 1
    // kHz covers float rounding and whole hertz.
    EXPECT_NEAR(kC / (2.0 * c.resolution), double(config.upper_frequency_hz - config.lower_frequency_hz),
                1e3);
    EXPECT_NEAR(60.5e9, 0.5 * double(config.upper_frequency_hz + config.lower_frequency_hz), 1e3);
    // lambda / (4 vmax) at 60.5 GHz.
    EXPECT_NEAR(0.00050564, config.chirp_repetition_time_s, 1e-7);
    EXPECT_FLOAT_EQ(c.frame, config.frame_repetition_time_s);
    float chirp = 0.0f;
    ASSERT_EQ(0u, qdx_device_get_chirp_time(device.get(), &config, &chirp));
    // Sampling time at 1 MHz: 64 samples take 64 microseconds.
    EXPECT_FLOAT_EQ(c.samples / 1e6f, chirp);

    // And back from the configuration to the metrics.
    qdx_Metrics_t back{};
    ASSERT_EQ(0u, qdx_device_translate_config_to_metrics(device.get(), &config, &back));
    // Values carried over unchanged must match exactly. Those recomputed from frequencies and
    // times get a small tolerance.
    EXPECT_EQ(m.sample_rate_hz, back.sample_rate_hz);
    EXPECT_EQ(m.rx_mask, back.rx_mask);
    EXPECT_EQ(m.tx_mask, back.tx_mask);
    EXPECT_EQ(m.tx_power_level, back.tx_power_level);
    EXPECT_EQ(m.if_gain_db, back.if_gain_db);
    EXPECT_NEAR(m.range_resolution_m, back.range_resolution_m, 1e-4);
    EXPECT_NEAR(m.max_range_m, back.max_range_m, 1e-3);
    EXPECT_NEAR(m.max_speed_m_s, back.max_speed_m_s, 1e-3);
    EXPECT_NEAR(m.speed_resolution_m_s, back.speed_resolution_m_s, 1e-4);
    EXPECT_FLOAT_EQ(m.frame_repetition_time_s, back.frame_repetition_time_s);
    EXPECT_NEAR(m.center_frequency_hz, back.center_frequency_hz, 1e4);
}

// Rx masks have one bit per antenna: 0x4 is the third Rx, 0x1 the only one of the ZR4311P, and 0x5
// the first and third. The function at the end names each test after its case, so the names must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Files, EmbeddedDefaultsTest,
                         ::testing::Values(EmbeddedCase{"ZR4330", 514, 0x4u, 0.1f, 0.3f, 64},
                                           EmbeddedCase{"ZR4310", 512, 0x4u, 0.1f, 0.3f, 64},
                                           EmbeddedCase{"ZR4311P", 513, 0x1u, 0.1f, 0.3f, 64},
                                           EmbeddedCase{"PS_ZR4310", 512, 0x4u, 0.2f, 0.15f, 128},
                                           EmbeddedCase{"PS_ZR4311P", 513, 0x1u, 0.2f, 0.15f, 128},
                                           EmbeddedCase{"Seg_ZR4310", 512, 0x5u, 0.1f, 0.15f, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

class FmcwConfigTest : public SimTest
{
};

TEST_F(FmcwConfigTest, LimitsFollowTheMetricsPassed)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    qdx_Metrics_t m = standardMetrics();
    qdx_Metrics_Limits_t l{};
    ASSERT_EQ(0u, qdx_device_get_metrics_limits(device.get(), &m, &l));
    // 4 to 128 samples at 0.3 m.
    EXPECT_NEAR(0.6f, l.max_range_m_min, 1e-6);
    EXPECT_FLOAT_EQ(19.2f, floorTenth(l.max_range_m_max));
    // The finest speed resolution is reached with 256 chirps. At a maximum speed of about 2.45 m/s
    // that is 4.9 / 256, or roughly 0.019 m/s.
    EXPECT_NEAR(2.0 * m.max_speed_m_s / 256.0, l.speed_resolution_m_s_min, 1e-6);
    const float frameMin = l.frame_repetition_time_s_min;

    // A slower converter fits fewer samples into a chirp slot.
    qdx_Metrics_t slow = m;
    // A sample now takes 5 microseconds instead of 1. A slot of 505.64 microseconds then holds at
    // most 101 samples, fewer than the 128 behind the earlier maximum range.
    slow.sample_rate_hz = 200000;
    qdx_Metrics_Limits_t ls{};
    ASSERT_EQ(0u, qdx_device_get_metrics_limits(device.get(), &slow, &ls));
    EXPECT_LT(ls.max_range_m_max, l.max_range_m_max);
    EXPECT_LT(ls.max_speed_m_s_max, l.max_speed_m_s_max);

    // Finer speed resolution means more chirps, so longer frames at least.
    qdx_Metrics_t fine = m;
    // Half the resolution doubles the chirps from 64 to 128, so the chirps alone need about 64.7
    // ms instead of 32.4 ms.
    fine.speed_resolution_m_s /= 2.0f;
    qdx_Metrics_Limits_t lf{};
    ASSERT_EQ(0u, qdx_device_get_metrics_limits(device.get(), &fine, &lf));
    EXPECT_GT(lf.frame_repetition_time_s_min, frameMin);

    // A faster target allows coarser speed resolution.
    qdx_Metrics_t fast = m;
    // Twice the standard maximum speed. With the same fewest chirps, the coarsest resolution
    // doubles too.
    fast.max_speed_m_s = 4.9f;
    qdx_Metrics_Limits_t lv{};
    ASSERT_EQ(0u, qdx_device_get_metrics_limits(device.get(), &fast, &lv));
    EXPECT_NEAR(2.0 * l.speed_resolution_m_s_max, lv.speed_resolution_m_s_max, 1e-5);
}

TEST_F(FmcwConfigTest, TwoTransmittersTakeTurns)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4330);
    // All four Rx, and below both Tx, which is what turns on time-division MIMO.
    qdx_Metrics_t m = standardMetrics(0xFu);
    m.tx_mask = 0x3u;
    const qdx_Device_Config_t config = configure(device.get(), m);
    EXPECT_EQ(QDX_MIMO_TDM, config.mimo_mode);
    float prt = 0.0f;
    ASSERT_EQ(0u, qdx_devconf_get_pulse_repetition_time(&config, &prt));
    // The pulse repetition time runs between two chirps of the same Tx. It sets the speed range,
    // so it stays as with one Tx, and the chirps of both have to follow each other at half that
    // spacing, about 0.253 ms.
    EXPECT_NEAR(0.00050564, prt, 1e-7);
    EXPECT_NEAR(prt / 2.0f, config.chirp_repetition_time_s, 1e-9);
    // The same record with MIMO off: each chirp then comes from the same Tx, so both times are
    // equal.
    qdx_Device_Config_t single = config;
    single.mimo_mode = QDX_MIMO_OFF;
    ASSERT_EQ(0u, qdx_devconf_get_pulse_repetition_time(&single, &prt));
    EXPECT_FLOAT_EQ(single.chirp_repetition_time_s, prt);
}

TEST_F(FmcwConfigTest, RefusesWhatTheChipCannotRun)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    struct Case
    {
        const char* what;
        qdx_Metrics_t metrics;
    };
    // Has to be valid itself, since each case spoils a single field of a copy. Otherwise a refusal
    // would not show which field caused it.
    qdx_Metrics_t base = standardMetrics();
    std::vector<Case> cases;
    cases.push_back({"no Rx antenna", base});
    cases.back().metrics.rx_mask = 0;
    cases.push_back({"Rx antenna the chip lacks", base});
    // Bit 3 stands for a fourth Rx, and the chip has three.
    cases.back().metrics.rx_mask = 0x8u;
    cases.push_back({"Tx antenna the chip lacks", base});
    cases.back().metrics.tx_mask = 0x2u;
    cases.push_back({"chirp beyond the RF band", base});
    // One centimetre would take about 15 GHz of bandwidth.
    cases.back().metrics.range_resolution_m = 0.01f;
    cases.push_back({"zero frame period", base});
    cases.back().metrics.frame_repetition_time_s = 0.0f;
    cases.push_back({"frame shorter than its chirps", base});
    // 64 chirps at 0.50564 ms need about 32.4 ms, more than the 10 ms given.
    cases.back().metrics.frame_repetition_time_s = 0.01f;
    for (const Case& c : cases)
    {
        qdx_Device_Config_t config{};
        EXPECT_EQ(QDX_ERROR_INVALID_CONFIG, qdx_device_translate_metrics(device.get(), &c.metrics, &config))
            << c.what;
    }
    qdx_Device_Config_t config = configure(device.get(), base);
    // At 1 MHz this takes 1 ms, about twice the chirp slot. The configuration applied before must
    // stay in force after the refusal, hence the 64 samples read back.
    config.num_samples_per_chirp = 1000;
    EXPECT_EQ(QDX_ERROR_INVALID_CONFIG, qdx_device_set_config(device.get(), &config));
    qdx_Device_Config_t applied{};
    ASSERT_EQ(0u, qdx_device_get_config(device.get(), &applied));
    EXPECT_EQ(64u, applied.num_samples_per_chirp);
}

TEST_F(FmcwConfigTest, ApplicationDefaults)
{
    qdx_Device_Config_t seg{};
    ASSERT_EQ(0u, qdx_device_get_default_application_config(QDX_DEVICE_TYPE_ZR4310,
                                                            QDX_APPLICATION_SEGMENTATION, &seg));
    EXPECT_EQ(1000000u, seg.sample_rate_hz);
    // Bits 0 and 2, the first and third Rx.
    EXPECT_EQ(5u, seg.rx_mask);
    EXPECT_EQ(1u, seg.tx_mask);
    EXPECT_EQ(31u, seg.tx_power_level);
    EXPECT_EQ(33u, seg.if_gain_db);
    EXPECT_EQ(60020000000ull, seg.lower_frequency_hz);
    EXPECT_EQ(61020000000ull, seg.upper_frequency_hz);
    EXPECT_EQ(128u, seg.num_samples_per_chirp);
    EXPECT_EQ(64u, seg.num_chirps_per_frame);
    EXPECT_FLOAT_EQ(0.00050564f, seg.chirp_repetition_time_s);
    EXPECT_FLOAT_EQ(0.1f, seg.frame_repetition_time_s);
    EXPECT_EQ(0u, seg.mimo_mode);
    // 61.02 GHz minus 60.02 GHz; the centre lies halfway, at 60.52 GHz.
    EXPECT_FLOAT_EQ(1e9f, qdx_devconf_get_bandwidth(&seg));
    EXPECT_FLOAT_EQ(60.52e9f, qdx_devconf_get_center_frequency(&seg));

    // Segmentation uses two Rx and this chip has one, so a known application is refused for the
    // device. An application without a configuration, as further down, is a domain error instead.
    EXPECT_EQ(QDX_ERROR_DEVICE_REQUIREMENT, qdx_device_get_default_application_config(
                                                QDX_DEVICE_TYPE_ZR4311P, QDX_APPLICATION_SEGMENTATION, &seg));
    qdx_Device_Config_t presence{};
    ASSERT_EQ(0u, qdx_device_get_default_application_config(QDX_DEVICE_TYPE_ZR4311P,
                                                            QDX_APPLICATION_PRESENCE_SENSING, &presence));
    EXPECT_EQ(1u, presence.rx_mask);
    EXPECT_EQ(128u, presence.num_samples_per_chirp);
    EXPECT_FLOAT_EQ(0.2f, presence.frame_repetition_time_s);
    // The failed call must also leave the record untouched, because the comparison below still
    // uses it.
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_device_get_default_application_config(QDX_DEVICE_TYPE_ZR4310,
                                                                          QDX_APPLICATION_NONE, &presence));

    // Presence-sensing record: a zero-filled device record gets the default
    // one; the detection range lies within the frames' range.
    const qdx_Device_Config_t zero{};
    qdx_PresenceSensing_Config_t ps{};
    ASSERT_EQ(0u, qdx_device_get_presence_sensing_default_config(QDX_DEVICE_TYPE_ZR4311P, &zero, &ps));
    EXPECT_EQ(0, std::memcmp(&presence, &ps.device_config, sizeof presence));
    EXPECT_LT(ps.min_detection_range_m, ps.max_detection_range_m);
    // 128 samples at 0.15 m reach 128 * 0.15 / 2 = 9.6 m.
    EXPECT_LE(ps.max_detection_range_m, 9.6f);
    EXPECT_GT(ps.presence_confirm_count, 0u);
    EXPECT_GT(ps.absence_confirm_count, 0u);
    // A record that is already filled in is kept byte for byte instead of being replaced by the
    // default.
    ASSERT_EQ(0u, qdx_device_get_presence_sensing_default_config(QDX_DEVICE_TYPE_ZR4310, &seg, &ps));
    EXPECT_EQ(0, std::memcmp(&seg, &ps.device_config, sizeof seg));
    EXPECT_EQ(QDX_ERROR_DEVICE_REQUIREMENT,
              qdx_device_get_presence_sensing_default_config(QDX_DEVICE_TYPE_ZD5200, nullptr, &ps));
}

} // namespace
