// The continuous-wave controller: defaults and limits, settings, captured
// signals, emission, and a controller that outlives its board's handle.
#include <cmath>
#include <complex>
#include <cstring>

#include "qdx/device_cw.h"
#include "qdx/test_hooks.h"
#include "sim_fixture.h"
#include "spectrum_peak.h"

using namespace simtest;

namespace
{

// Runs the continuous-wave controller of one ZR4310 board under a clock that the tests move by
// hand. The fixture opens the board, creates the controller on it and releases them in reverse
// order, except in the last test, which closes the board first on purpose. Settings are written
// and read back, then their effect is checked in captured frames, where a tone must show up at the
// right bin and phase. Emission is checked through temperature, power and the board's own
// counters.
constexpr double kPi = 3.141592653589793;

class CwTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Simulated time now moves only when a test advances it, so two minutes of warming need no
        // real waiting and time measurements come out exact.
        qdx_sim_time_set_manual(1);
        device = open(QDX_SHIELD_TYPE_ZR4310);
        ASSERT_EQ(0u, qdx_cw_create(device.get(), &cw));
    }
    // Also runs when SetUp or a test stops early, so cw may still be null here. The controller
    // goes before the handle it was created on.
    void TearDown() override
    {
        qdx_cw_destroy(cw);
        device.reset();
        SimTest::TearDown();
    }
    DevicePtr device;
    qdx_CW_Controller_t* cw = nullptr;
};

// The record carries each default next to its lower and upper limit, so it can be checked against
// itself.
TEST_F(CwTest, DefaultRecordHoldsSettingsWithinTheirLimits)
{
    qdx_CW_Default_Config_t d{};
    ASSERT_EQ(0u, qdx_cw_get_default_config(cw, &d));
    // One bit per antenna: 0x1 is the single Tx and 0x7 all three Rx.
    EXPECT_EQ(0x1u, d.tx_mask);
    EXPECT_EQ(0x7u, d.rx_mask);
    EXPECT_LE(d.duty_cycle, 100u);
    EXPECT_LE(d.num_samples_min, d.num_samples);
    EXPECT_GE(d.num_samples_max, d.num_samples);
    EXPECT_LE(d.dac_min, d.dac);
    EXPECT_GE(d.dac_max, d.dac);
    EXPECT_LE(d.rf_frequency_hz_min, d.rf_frequency_hz);
    EXPECT_GE(d.rf_frequency_hz_max, d.rf_frequency_hz);
    EXPECT_LE(d.sample_rate_hz_min, d.adc.sample_rate_hz);
    EXPECT_GE(d.sample_rate_hz_max, d.adc.sample_rate_hz);
    EXPECT_LE(d.test_signal_frequency_hz_min, d.test_signal.frequency_hz);
    EXPECT_GE(d.test_signal_frequency_hz_max, d.test_signal.frequency_hz);
    // Byte 80 onwards holds the ADC, baseband and test-signal records.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&d);
    uint32_t rate = 0;
    // Only the first field at that offset is read, which is enough to notice anything before it
    // growing or shrinking.
    std::memcpy(&rate, bytes + 80, 4);
    EXPECT_EQ(d.adc.sample_rate_hz, rate);
}

TEST_F(CwTest, SettingsRoundTripAndRefuseValuesOutsideTheLimits)
{
    // All settings are written before any is read, so a setter that disturbs another setting is
    // noticed.
    ASSERT_EQ(0u, qdx_cw_set_rf_frequency(cw, 61000000000ull));
    ASSERT_EQ(0u, qdx_cw_set_dac(cw, 20));
    ASSERT_EQ(0u, qdx_cw_set_tx_antenna(cw, 0, 0));
    ASSERT_EQ(0u, qdx_cw_set_rx_antenna(cw, 1, 0));
    ASSERT_EQ(0u, qdx_cw_set_num_samples(cw, 512));
    const qdx_Device_Test_Signal_Generator_t ts{4, 2500.0f};
    ASSERT_EQ(0u, qdx_cw_set_test_signal(cw, &ts));
    const qdx_Device_ADC_Config_t adc{500000, 1, 2, 1, 1};
    ASSERT_EQ(0u, qdx_cw_set_adc_config(cw, &adc));
    const qdx_Device_Baseband_Config_t bb{3, 1, 2, 1};
    ASSERT_EQ(0u, qdx_cw_set_baseband_config(cw, &bb));

    uint64_t rf = 0;
    uint32_t dac = 0, samples = 0;
    // Each start value is the opposite of the expected one, so a getter that returns 0 without
    // writing its output fails. Rx 0 was never set and must still be on from the defaults.
    int tx = 1, rx1 = 0, rx2 = 1;
    qdx_Device_Test_Signal_Generator_t ts2{};
    qdx_Device_ADC_Config_t adc2{};
    qdx_Device_Baseband_Config_t bb2{};
    ASSERT_EQ(0u, qdx_cw_get_rf_frequency(cw, &rf));
    ASSERT_EQ(0u, qdx_cw_get_dac(cw, &dac));
    ASSERT_EQ(0u, qdx_cw_get_tx_antenna(cw, 0, &tx));
    ASSERT_EQ(0u, qdx_cw_get_rx_antenna(cw, 0, &rx1));
    ASSERT_EQ(0u, qdx_cw_get_rx_antenna(cw, 1, &rx2));
    ASSERT_EQ(0u, qdx_cw_get_num_samples(cw, &samples));
    ASSERT_EQ(0u, qdx_cw_get_test_signal(cw, &ts2));
    ASSERT_EQ(0u, qdx_cw_get_adc_config(cw, &adc2));
    ASSERT_EQ(0u, qdx_cw_get_baseband_config(cw, &bb2));
    EXPECT_EQ(61000000000ull, rf);
    EXPECT_EQ(20u, dac);
    EXPECT_EQ(0, tx);
    EXPECT_EQ(1, rx1);
    EXPECT_EQ(0, rx2);
    EXPECT_EQ(512u, samples);
    EXPECT_EQ(4u, ts2.mode);
    EXPECT_FLOAT_EQ(2500.0f, ts2.frequency_hz);
    // Compares the whole records byte by byte, so every field of the ADC and baseband settings is
    // covered.
    EXPECT_EQ(0, std::memcmp(&adc, &adc2, sizeof adc));
    EXPECT_EQ(0, std::memcmp(&bb, &bb2, sizeof bb));

    // Mode 4 was accepted above, and 5 is the first value past it.
    const qdx_Device_Test_Signal_Generator_t badMode{5, 100.0f};
    const qdx_Device_Baseband_Config_t badBaseband{7, 0, 0, 0};
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_rf_frequency(cw, 70000000000ull));
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_dac(cw, 0));
    // Antennas are addressed by index from 0. The chip has one Tx and three Rx, so Tx 1 and Rx 3
    // are the first indices outside.
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_tx_antenna(cw, 1, 1));
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_rx_antenna(cw, 3, 1));
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_num_samples(cw, 1));
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_test_signal(cw, &badMode));
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_baseband_config(cw, &badBaseband));
    EXPECT_EQ(QDX_ERROR_NULL_POINTER, qdx_cw_set_dac(nullptr, 10));
    EXPECT_EQ(QDX_ERROR_NULL_POINTER, qdx_cw_get_dac(cw, nullptr));
}

TEST_F(CwTest, SamplingRateLimitsFollowTheAdcSettings)
{
    qdx_Device_ADC_Config_t adc{1000000, 0, 0, 0, 0};
    float lo = 0, hi = 0, lo8 = 0, hi8 = 0;
    ASSERT_EQ(0u, qdx_cw_get_sampling_rate_limits(cw, &adc, &lo, &hi));
    EXPECT_LE(lo, 1e6f);
    EXPECT_GE(hi, 1e6f);
    // More oversampling costs converter time for each sample, so the highest reachable rate must
    // drop to less than half.
    adc.oversampling = 3;
    ASSERT_EQ(0u, qdx_cw_get_sampling_rate_limits(cw, &adc, &lo8, &hi8));
    EXPECT_LT(hi8, hi / 2.0f);
    // The rate of the record must fit its other settings.
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_set_adc_config(cw, &adc));
    // The cast cuts off the fraction, so the rate cannot end up above the limit just read.
    adc.sample_rate_hz = static_cast<uint32_t>(hi8);
    EXPECT_EQ(0u, qdx_cw_set_adc_config(cw, &adc));
    // A setting that is itself out of range has no limits to report, so even the query fails.
    adc.sample_time = 4;
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_cw_get_sampling_rate_limits(cw, &adc, &lo, &hi));
}

TEST_F(CwTest, CapturedFramesShowTheTestSignal)
{
    // 62.5 kHz at 1 MHz over 256 samples: bin 16.
    const qdx_Device_Test_Signal_Generator_t ts{1, 62500.0f};
    ASSERT_EQ(0u, qdx_cw_set_test_signal(cw, &ts));
    // Three Rx, one chirp and 256 samples. The test sets none of these on the controller, so the
    // frame has to match its defaults.
    FramePtr frame(qdx_frame_create_r(3, 1, 256));
    ASSERT_EQ(0u, qdx_cw_capture_frame(cw, frame.get()));
    for (uint32_t k = 0; k < 3; ++k)
    {
        for (uint32_t n = 0; n < 256; ++n)
        {
            // Samples are normalised to -1 to 1. ASSERT stops at the first one outside instead of
            // reporting hundreds.
            ASSERT_LE(std::abs(frame->mat[k].data[n]), 1.0f);
        }
        EXPECT_EQ(16u, spectrumPeak(frame->mat[k], QDX_MATH_FFT_TYPE_R2C, qdx_rangespectrum_run_r)) << k;
    }

    // Rx self test: the same tone, a quarter period later on each Rx.
    const qdx_Device_Test_Signal_Generator_t self{4, 62500.0f};
    ASSERT_EQ(0u, qdx_cw_set_test_signal(cw, &self));
    ASSERT_EQ(0u, qdx_cw_capture_frame(cw, frame.get()));
    // Correlates one Rx with a complex tone at bin 16 and returns its phase. The frame holds
    // exactly 16 periods, so the mirrored negative frequency cancels out of the sum.
    auto phase = [&](uint32_t k)
    {
        std::complex<double> sum = 0.0;
        for (uint32_t n = 0; n < 256; ++n)
        {
            sum += double(frame->mat[k].data[n]) * std::polar(1.0, -2.0 * kPi * 16.0 * n / 256.0);
        }
        return std::arg(sum);
    };
    // The difference of two angles can be off by a full turn. The remainder brings it into -pi to
    // pi, so that -3 pi / 2 becomes pi / 2.
    EXPECT_NEAR(kPi / 2.0, std::remainder(phase(1) - phase(0), 2.0 * kPi), 0.05);

    // A frame of another shape is refused.
    FramePtr wrong(qdx_frame_create_r(2, 1, 256));
    EXPECT_EQ(QDX_ERROR_INVALID_CONFIG, qdx_cw_capture_frame(cw, wrong.get()));
}

TEST_F(CwTest, EmissionWarmsTheChipAndGivesTxPower)
{
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4310);
    float power = 0.0f, cold = 0.0f, warm = 0.0f;
    // Without emission there is no power to measure: the call succeeds and delivers NaN.
    ASSERT_EQ(0u, qdx_cw_get_tx_power(cw, 0, &power));
    EXPECT_TRUE(std::isnan(power));
    ASSERT_EQ(0u, qdx_cw_get_temperature(cw, &cold));
    ASSERT_EQ(0u, qdx_cw_start_emission(cw));
    int active = 0;
    ASSERT_EQ(0u, qdx_cw_is_emission_active(cw, &active));
    EXPECT_EQ(1, active);
    ASSERT_EQ(0u, qdx_cw_get_tx_power(cw, 0, &power));
    EXPECT_TRUE(std::isfinite(power));
    // Two minutes of emission in one step, which must warm the chip by more than 10 degrees and
    // appear as 120 s in the statistics.
    qdx_sim_time_advance_ms(120000);
    ASSERT_EQ(0u, qdx_cw_get_temperature(cw, &warm));
    EXPECT_GT(warm, cold + 10.0f);
    ASSERT_EQ(0u, qdx_cw_stop_emission(cw));
    qdx_Sim_Board_Stats_t stats{};
    ASSERT_EQ(0u, qdx_sim_board_stats(uuid.c_str(), &stats));
    EXPECT_EQ(1u, stats.emission_starts);
    EXPECT_EQ(1u, stats.emission_stops);
    EXPECT_NEAR(120.0, stats.emission_on_time_s, 1e-6);
}

TEST_F(CwTest, ControllerAfterItsBoardWasClosed)
{
    // Taken while both the handle and the controller exist. Once both are gone, exactly two
    // tracked blocks fewer may be alive, although destroying the controller reports a lost
    // connection.
    const int64_t live = qdx_test_mem_live_count();
    device.reset();
    uint32_t dac = 0;
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_cw_get_dac(cw, &dac));
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_cw_start_emission(cw));
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_cw_destroy(cw));
    // Keeps TearDown from destroying the same controller twice.
    cw = nullptr;
    EXPECT_EQ(live - 2, qdx_test_mem_live_count());
}

} // namespace
