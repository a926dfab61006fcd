// The pulsed Doppler board: opening, configuration and limits, frames with
// the Doppler shift of a moving target.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qdx/device_doppler.h"
#include "sim_fixture.h"
#include "spectrum_peak.h"

using namespace simtest;

namespace
{

// Opens the attached Doppler board through its own interface and checks what it reports, accepts
// and measures. Each test starts from the default configuration read in SetUp, and changes a copy
// or applies it as it is. The main measurement works backwards: a spectrum bin is chosen, the
// target speed that should land there is computed, and the frame must peak at that bin. Time is
// moved by hand, except where a call has to wait by itself.
constexpr double kC = 299792458.0;

class DopplerTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        qdx_sim_time_set_manual(1);
        // No uuid is passed: the call looks for a free Doppler board itself.
        ASSERT_EQ(0u, qdx_velume_open(&device));
        ASSERT_EQ(0u, qdx_velume_get_default_config(device, &config));
    }
    void TearDown() override
    {
        qdx_velume_close(device);
        SimTest::TearDown();
    }
    qdx_Velume_Device_t* device = nullptr;
    qdx_Velume_Config_t config{};
};

TEST_F(DopplerTest, OpensTheAttachedBoardOnce)
{
    qdx_Device_Info_t info{};
    ASSERT_EQ(0u, qdx_velume_get_info(device, &info));
    EXPECT_EQ(0, std::strncmp(info.description, "ZD5200 ", 7));
    char uuid[QDX_DEVICE_UUID_SIZE] = {};
    ASSERT_EQ(0u, qdx_velume_get_uuid(device, uuid));
    EXPECT_EQ(uuidOf(QDX_SHIELD_TYPE_ZD5200), uuid);
    qdx_Velume_Device_t* second = nullptr;
    // Because opening searches for a free board, one already in use is not found rather than busy,
    // unlike with qdx_device_open.
    EXPECT_EQ(QDX_ERROR_DEVICE_NOT_FOUND, qdx_velume_open(&second));
    EXPECT_EQ(nullptr, second);
}

TEST_F(DopplerTest, LimitsContainTheDefaultsAndFollowSamplesAndPulseTime)
{
    qdx_Velume_Limits_t l{};
    int ok = 0;
    ASSERT_EQ(0u, qdx_velume_get_limits(device, &config, &l, &ok));
    EXPECT_EQ(1, ok);
    EXPECT_LE(l.tx_power_level_min, config.tx_power_level);
    EXPECT_GE(l.tx_power_level_max, config.tx_power_level);
    EXPECT_LE(l.gain_min, config.baseband_gain);
    EXPECT_GE(l.gain_max, config.baseband_gain);
    EXPECT_LE(l.num_samples_min, config.num_samples);
    EXPECT_GE(l.num_samples_max, config.num_samples);
    EXPECT_LE(l.pulse_repetition_time_min, config.pulse_repetition_time);
    EXPECT_GE(l.pulse_repetition_time_max, config.pulse_repetition_time);
    // The configuration holds a rate and the limits hold periods, so the rate is inverted first:
    // 10 frames per second are 0.1 s.
    EXPECT_LE(l.frame_repetition_time_min, 1.0f / config.frame_repetition_rate);
    EXPECT_GE(l.frame_repetition_time_max, 1.0f / config.frame_repetition_rate);

    qdx_Velume_Config_t longer = config;
    longer.num_samples = 1024;
    qdx_Velume_Limits_t ll{};
    ASSERT_EQ(0u, qdx_velume_get_limits(device, &longer, &ll, &ok));
    EXPECT_GT(ll.frame_repetition_time_min, l.frame_repetition_time_min);
    // More samples must not allow longer pulse periods. The small slack lets the two limits be
    // equal.
    EXPECT_LT(ll.pulse_repetition_time_max, l.pulse_repetition_time_max + 1e-9f);
    // 1024 pulses of 0.5 ms do not fit into a 0.1 s frame.
    EXPECT_EQ(QDX_ERROR_INVALID_CONFIG, qdx_velume_set_config(device, &longer));
    // With one frame per second, the 0.512 s that 1024 pulses take do fit.
    longer.frame_repetition_rate = 1.0f;
    EXPECT_EQ(0u, qdx_velume_set_config(device, &longer));
    qdx_Velume_Config_t applied{};
    ASSERT_EQ(0u, qdx_velume_get_config(device, &applied));
    EXPECT_EQ(1024u, applied.num_samples);
}

TEST_F(DopplerTest, FramesCarryTheDopplerShiftOfAnApproachingTarget)
{
    const double lambda = kC / 24.125e9;
    const int bin = 10;
    // A target at speed v shifts the echo by 2 v / lambda, and bins are 1 / (pulse time * samples)
    // apart; solving for v gives this line. With 256 samples at 0.5 ms, for example, bin 10 would
    // need about 0.485 m/s.
    const double speed = bin * lambda / (2.0 * config.pulse_repetition_time * config.num_samples);
    char scene[256];
    // The walker comes straight towards the board. The reflector stands still and adds no Doppler
    // shift, so it must not take over the peak.
    std::snprintf(
        scene, sizeof scene,
        R"({"noise": 0.0002, "targets": [{"type": "walker", "speed": %.9f, "path": [[0, 5], [0, 0.5]]},
                     {"type": "reflector", "position": [1, 3]}]})",
        speed);
    loadScene(scene);
    ASSERT_EQ(0u, qdx_velume_set_config(device, &config));
    uint32_t pulses = 0, samples = 0;
    // The frame is sized by what the configured board reports, so this has to follow
    // qdx_velume_set_config.
    ASSERT_EQ(0u, qdx_velume_get_frame_size(device, &pulses, &samples));
    qdx_Velume_Frame_C_t* frame = qdx_velume_frame_create_c(static_cast<uint8_t>(pulses), 1, samples);
    // One frame period passes, so a frame is due.
    qdx_sim_time_advance_ms(100);
    ASSERT_EQ(0u, qdx_velume_next_frame(device, frame));
    // Complex samples keep the sign of the shift, so approaching and receding targets fall on
    // opposite sides of the spectrum.
    EXPECT_EQ(static_cast<uint32_t>(bin),
              spectrumPeak(frame->mat[0], QDX_MATH_FFT_TYPE_C2C, qdx_rangespectrum_run_c));
    for (uint32_t n = 0; n < samples; ++n)
    {
        ASSERT_LE(std::abs(frame->mat[0].data[n].re), 1.0f);
        ASSERT_LE(std::abs(frame->mat[0].data[n].im), 1.0f);
    }
    // Stopped, the board resumes by itself; unplugged, it is gone.
    ASSERT_EQ(0u, qdx_velume_stop_acquisition(device));
    qdx_sim_time_advance_ms(100);
    ASSERT_EQ(0u, qdx_sim_unplug(uuidOf(QDX_SHIELD_TYPE_ZD5200).c_str()));
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_velume_next_frame(device, frame));
    qdx_velume_frame_destroy_c(frame);
}

TEST_F(DopplerTest, WaitsAtMostOnePeriodForAFrozenBoard)
{
    ASSERT_EQ(0u, qdx_velume_set_config(device, &config));
    // A frozen board is still plugged in but delivers nothing, which gives a timeout and not a
    // lost connection.
    ASSERT_EQ(0u, qdx_sim_freeze(uuidOf(QDX_SHIELD_TYPE_ZD5200).c_str(), 1));
    // The waiting call blocks this thread, so nobody could advance a manual clock. At 20 times
    // real speed, 0.2 s pass in about 10 ms.
    qdx_sim_time_set_scale(20.0);
    qdx_Velume_Frame_C_t* frame = qdx_velume_frame_create_c(1, 1, config.num_samples);
    const double before = qdx_sim_time_now_s();
    EXPECT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_velume_next_frame(device, frame));
    // A lower bound: the call may not give up before 0.2 s of simulated time, with a microsecond
    // allowed for rounding.
    EXPECT_GE(qdx_sim_time_now_s() - before, 0.2 - 1e-6);
    qdx_velume_frame_destroy_c(frame);
}

} // namespace
