// FMCW frames: pacing by the frame period, targets in the right range bin,
// Doppler bin and angle, stop and resume, freezing, heating, two threads.
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <thread>

#include "qdx/angle_capon.h"
#include "qdx/axis.h"
#include "qdx/cube.h"
#include "qdx/matrix.h"
#include "qdx/range_angle_image.h"
#include "qdx/range_doppler_map.h"
#include "sim_fixture.h"

using namespace simtest;

namespace
{

// These tests drive a simulated radar board through the public device calls and check when frames
// arrive and what they contain. The pacing tests set a configuration, move the simulated clock and
// count which fetches return a frame and which time out. The target tests place a reflector on
// exact bin centres, fetch one frame and recover its range, speed and angle from the samples. The
// order of calls matters throughout: setting the configuration starts the frame schedule, so a
// scene has to be loaded before the configuration that should see it.
constexpr double kPi = 3.141592653589793;
constexpr double kC = 299792458.0;

class FmcwFramesTest : public SimTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the clock is put under manual control. Most tests step
        // it themselves; the two that call qdx_sim_time_set_scale() never step it and rely on it
        // running on its own.
        SimTest::SetUp();
        qdx_sim_time_set_manual(1);
    }
};

TEST_F(FmcwFramesTest, FramesComeOncePerFramePeriod)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4310);
    const auto config = configure(device.get(), standardMetrics());
    auto frame = frameFor(config);
    // No simulated time has passed since the configuration, so the first frame is still a whole
    // period away.
    EXPECT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    qdx_sim_time_advance_ms(100);
    EXPECT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    EXPECT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    // The clock goes from 100 ms to 350 ms. The frames due at 200 and 300 ms are waiting and the
    // one due at 400 ms is not, so two fetches succeed and the third times out.
    qdx_sim_time_advance_ms(250);
    EXPECT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    EXPECT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    EXPECT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));

    // A consumer that falls behind finds at most eight frames waiting.
    qdx_sim_time_advance_ms(2000);
    // The clock now stands at 2350 ms, so twenty more frames (400 to 2300 ms) have come due, but
    // only eight can be fetched. A timeout of 0 drains them without waiting for a new one.
    int waiting = 0;
    while (qdx_device_next_frame_timeout(device.get(), frame.get(), 0) == 0)
    {
        ++waiting;
    }
    EXPECT_EQ(8, waiting);

    qdx_Sim_Board_Stats_t stats{};
    ASSERT_EQ(0u, qdx_sim_board_stats(uuid.c_str(), &stats));
    // 1 + 2 + 8 fetched frames make 11. Timeouts and the frames lost to the full queue are not
    // counted as delivered.
    EXPECT_EQ(11u, stats.frames_delivered);
    // The configuration started the board once, and none of the timeouts or the overrun started it
    // again.
    EXPECT_EQ(1u, stats.acquisition_starts);
}

// The period is a float (0.1f is a little more than 0.1 s); a clock stepped
// by the period as written still gives exactly one frame per step.
TEST_F(FmcwFramesTest, ClockSteppedByTheWrittenPeriodGivesOneFramePerStep)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    const auto config = configure(device.get(), standardMetrics());
    ASSERT_FLOAT_EQ(config.frame_repetition_time_s, 0.1f);
    auto frame = frameFor(config);
    // 0.1f is about 0.1000000015 s, so a strict comparison would find the first frame about 1.5 ns
    // late at the first step, and the gap would grow to about 0.45 microseconds by step 300. The
    // second fetch in each step catches the opposite error, a frame handed out too early.
    for (int k = 1; k <= 300; ++k)
    {
        qdx_sim_time_advance_ms(100);
        ASSERT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 0)) << "step " << k;
        ASSERT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_device_next_frame_timeout(device.get(), frame.get(), 0))
            << "step " << k;
    }
}

TEST_F(FmcwFramesTest, FetchingResumesAfterAStop)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4310);
    const auto config = configure(device.get(), standardMetrics());
    auto frame = frameFor(config);
    int stopped = 0;
    // The board is already running although nothing has been fetched, so the stop reports 1.
    ASSERT_EQ(0u, qdx_device_stop_acquisition(device.get(), &stopped));
    EXPECT_EQ(1, stopped);
    // Five periods pass while the board is stopped. The fetch that follows must not find frames
    // from this time.
    qdx_sim_time_advance_ms(500);
    // The first fetch after the stop starts the board again: its first frame
    // is one period away.
    EXPECT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    qdx_sim_time_advance_ms(100);
    EXPECT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    qdx_Sim_Board_Stats_t stats{};
    ASSERT_EQ(0u, qdx_sim_board_stats(uuid.c_str(), &stats));
    // One start came from the configuration and one from the first fetch after the stop.
    EXPECT_EQ(2u, stats.acquisition_starts);
    EXPECT_EQ(1u, stats.frames_delivered);
}

TEST_F(FmcwFramesTest, FrozenBoardOnlyTimesOut)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4311P);
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4311P);
    const auto config = configure(device.get(), standardMetrics(0x1u));
    auto frame = frameFor(config);
    ASSERT_EQ(0u, qdx_sim_freeze(uuid.c_str(), 1));
    // Ten periods go by while the board is frozen, yet no frame becomes available. The temperature
    // call still answers, so freezing holds back frames without making the device fail.
    qdx_sim_time_advance_ms(1000);
    EXPECT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    float celsius = 0.0f;
    EXPECT_EQ(0u, qdx_device_get_temperature(device.get(), &celsius));
    ASSERT_EQ(0u, qdx_sim_freeze(uuid.c_str(), 0));
    // Thawing does not release a backlog from the frozen second. The next frame has to come due
    // first, which the following 100 ms step allows.
    EXPECT_EQ(QDX_ERROR_FRAME_TIMEOUT, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    qdx_sim_time_advance_ms(100);
    EXPECT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
}

TEST_F(FmcwFramesTest, FramesAreRefusedWithoutConfigurationOrInTheWrongShape)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    FramePtr frame(qdx_frame_create_r(1, 64, 64));
    // The device is open but has no configuration yet, so there is no frame schedule to wait on
    // and the answer is an error instead of a timeout.
    EXPECT_EQ(QDX_ERROR_INVALID_CONFIG, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    configure(device.get(), standardMetrics(0x5u));
    qdx_sim_time_advance_ms(100);
    // Mask 0x5u enables two receive channels, while the frame holds one matrix. A frame is due by
    // now, so the shape alone causes the refusal.
    EXPECT_EQ(QDX_ERROR_INVALID_CONFIG, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    EXPECT_EQ(QDX_ERROR_NULL_POINTER, qdx_device_next_frame_timeout(device.get(), nullptr, 30));
}

TEST_F(FmcwFramesTest, ScaledTimeKeepsThePeriod)
{
    // At this scale five periods of 0.1 s take about 25 ms of real time.
    qdx_sim_time_set_scale(20.0);
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    // The clock is read before the configuration starts the board, so frame k can't be ready
    // sooner than k periods after this moment.
    const double before = qdx_sim_time_now_s();
    const auto config = configure(device.get(), standardMetrics());
    auto frame = frameFor(config);
    for (int k = 1; k <= 5; ++k)
    {
        uint32_t code;
        // Timeouts are retried; any other code leaves the loop and is judged by the assertion
        // below.
        while ((code = qdx_device_next_frame_timeout(device.get(), frame.get(), 30)) ==
               QDX_ERROR_FRAME_TIMEOUT)
        {
        }
        ASSERT_EQ(0u, code);
        // Only the lower bound is checked, because a busy machine may deliver a frame late but
        // never early. The 1e-6 s absorbs rounding in the clock and in the float period.
        EXPECT_GE(qdx_sim_time_now_s() - before, k * 0.1 - 1e-6) << "frame " << k << " came early";
    }
}

TEST_F(FmcwFramesTest, BoardWarmsUpWhileItEmits)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    float start = 0.0f, warm = 0.0f, cool = 0.0f;
    ASSERT_EQ(0u, qdx_device_get_temperature(device.get(), &start));
    configure(device.get(), standardMetrics());
    // Two minutes of acquisition heat the board although no frame is fetched. The fifteen minutes
    // after the stop are enough to bring it back to within one degree of the start.
    qdx_sim_time_advance_ms(120000);
    ASSERT_EQ(0u, qdx_device_get_temperature(device.get(), &warm));
    EXPECT_GT(warm, start + 10.0f);
    int stopped = 0;
    ASSERT_EQ(0u, qdx_device_stop_acquisition(device.get(), &stopped));
    qdx_sim_time_advance_ms(900000);
    ASSERT_EQ(0u, qdx_device_get_temperature(device.get(), &cool));
    EXPECT_LT(cool, start + 1.0f);
}

TEST_F(FmcwFramesTest, TxPowerPerAntenna)
{
    auto device = open(QDX_SHIELD_TYPE_ZR4330);
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4330);
    float full = 0.0f, low = 0.0f, second = 0.0f;
    configure(device.get(), standardMetrics());
    ASSERT_EQ(0u, qdx_device_get_tx_power(device.get(), 0, &full));
    ASSERT_EQ(0u, qdx_device_get_tx_power(device.get(), 1, &second));
    EXPECT_TRUE(std::isfinite(second));
    qdx_Metrics_t weak = standardMetrics();
    weak.tx_power_level = 11;
    configure(device.get(), weak);
    ASSERT_EQ(0u, qdx_device_get_tx_power(device.get(), 0, &low));
    EXPECT_LT(low, full - 3.0f);
    // This board has transmit antennas 0 and 1, so index 2 is outside the range.
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_device_get_tx_power(device.get(), 2, &low));
    // A NaN set for the antenna is passed on as a successful reading, so callers can't take code 0
    // to mean a finite power. The check uses isnan because NaN compares unequal even to itself.
    ASSERT_EQ(0u, qdx_sim_set_tx_power(uuid.c_str(), 1, NAN));
    ASSERT_EQ(0u, qdx_device_get_tx_power(device.get(), 1, &second));
    EXPECT_TRUE(std::isnan(second));
}

// A target on a walk straight away from (or towards) the board.
struct TargetCase
{
    const char* name;
    uint32_t shieldType;
    // Bit 0 is Rx1, bit 1 is Rx2 and so on: 0x5u enables Rx1 and Rx3.
    uint32_t rxMask;
    uint32_t txMask;
    int rangeBin;   // the target starts on the centre of this range bin
    int dopplerBin; // and moves at this many Doppler bins (positive receding)
    // Measured from straight ahead of the board, positive towards positive x in the scene.
    double angleDeg;
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the case parameter to the manual-clock fixture, so each case gets its own fresh set-up.
class TargetTest : public FmcwFramesTest, public ::testing::WithParamInterface<TargetCase>
{
};

// Phase of a channel at a range bin and a Doppler frequency (rad per chirp).
double channelPhase(const qdx_Matrix_R_s& m, int rangeBin, double dopplerStep)
{
    std::complex<double> sum = 0.0;
    for (uint32_t chirp = 0; chirp < m.rows; ++chirp)
    {
        std::complex<double> row = 0.0;
        for (uint32_t n = 0; n < m.cols; ++n)
        {
            // Rows lie stride elements apart, which need not equal the column count. Subtracting
            // 0.5 takes out the constant level that the samples swing around.
            const double x = m.data[chirp * m.stride + n] - 0.5;
            // A single term of the discrete Fourier transform, evaluated directly at the range
            // bin. No window is applied.
            row += x * std::polar(1.0, -2.0 * kPi * rangeBin * n / m.cols);
        }
        // Turning each chirp back by the Doppler phase it has gathered makes the chirps of a
        // moving target add up in step; otherwise they would largely cancel.
        sum += row * std::polar(1.0, -dopplerStep * chirp);
    }
    return std::arg(sum);
}

double wrap(double phase)
{
    // The result lies between -pi and pi: 3.5 becomes 3.5 - 6.283 = -2.783.
    return std::remainder(phase, 2.0 * kPi);
}

TEST_P(TargetTest, LandsInItsRangeAndDopplerBinAtItsAngle)
{
    const TargetCase c = GetParam();
    auto device = open(c.shieldType);
    qdx_Metrics_t metrics = standardMetrics(c.rxMask);
    metrics.tx_mask = c.txMask;
    const auto config = configure(device.get(), metrics);
    const uint32_t N = config.num_samples_per_chirp, M = config.num_chirps_per_frame;
    const float bandwidth = qdx_devconf_get_bandwidth(&config);
    const float centre = qdx_devconf_get_center_frequency(&config);
    float prt = 0.0f;
    ASSERT_EQ(0u, qdx_devconf_get_pulse_repetition_time(&config, &prt));
    qdx_Math_Axis_Spec_s rangeAxis{}, speedAxis{};
    qdx_math_get_range_axis(1.0f, N, N, bandwidth, &rangeAxis);
    qdx_math_get_speed_axis(1.0f, M, centre, prt, &speedAxis);
    // The two axis functions return no code, so their failures are picked up from the error state.
    ASSERT_EQ(0u, qdx_error_get_and_clear());

    // Place the target with the board's own physics, on bin centres.
    const double dr = kC / (2.0 * bandwidth);
    const double lambda = kC / centre;
    const double range = c.rangeBin * dr;
    // One Doppler bin is lambda / (2 * prt * M), so a whole number of bins puts the peak on a
    // column centre. The sign is kept for the comparison with the speed axis.
    const double speed = c.dopplerBin * lambda / (2.0 * prt * M);
    const double angle = c.angleDeg * kPi / 180.0;
    // The scene takes a speed without a sign, so the direction comes from the path: receding
    // targets walk out to 30 m, approaching ones in to 0.05 m.
    const double far = speed >= 0.0 ? 30.0 : 0.05;
    char scene[512];
    std::snprintf(scene, sizeof scene,
                  R"({"noise": 0.0002, "targets": [{"type": "walker", "speed": %.9f,
                      "path": [[%.9f, %.9f], [%.9f, %.9f]]}]})",
                  std::abs(speed), range * std::sin(angle), range * std::cos(angle), far * std::sin(angle),
                  far * std::cos(angle));
    loadScene(scene);
    configure(device.get(), metrics); // the frame starts with the scene
    auto frame = frameFor(config);
    qdx_sim_time_advance_ms(config.frame_repetition_time_s * 1000.0);
    ASSERT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));

    // Range-Doppler map of every channel through the kit's algorithm.
    qdx_RDM_Config_t rdm{};
    rdm.threshold = 0.0f;
    rdm.output_scale_type = QDX_MATH_SCALE_TYPE_LINEAR;
    rdm.range_fft_config =
        qdx_PPFFT_Config_t{QDX_MATH_FFT_TYPE_R2C, N, 1, {QDX_MATH_WINDOW_HANNING, N, 0.0f, 1.0f}, 0};
    rdm.doppler_fft_config =
        qdx_PPFFT_Config_t{QDX_MATH_FFT_TYPE_C2C, M, 0, {QDX_MATH_WINDOW_HANNING, M, 0.0f, 1.0f}, 0};
    qdx_RDM_s* handle = qdx_rangedopplermap_create(&rdm);
    ASSERT_NE(nullptr, handle);
    // The samples are real, so half of the N range bins carry all the information.
    qdx_Matrix_R_s* map = qdx_mat_create_r(N / 2, M);
    for (uint32_t k = 0; k < frame->num_rx; ++k)
    {
        qdx_rangedopplermap_run(handle, &frame->mat[k], map);
        ASSERT_EQ(0u, qdx_error_get_and_clear());
        uint32_t bestRow = 0, bestCol = 0;
        float best = -1.0f;
        // Row 0 is left out so that anything constant over a chirp can't win the search. The cases
        // start at range bin 7, so no target is lost by this.
        for (uint32_t r = 1; r < map->rows; ++r)
        {
            for (uint32_t d = 0; d < map->cols; ++d)
            {
                if (map->data[r * map->stride + d] > best)
                {
                    best = map->data[r * map->stride + d];
                    bestRow = r;
                    bestCol = d;
                }
            }
        }
        // Half a bin plus a little for rounding: the right bin passes, and a neighbour, a full
        // step away, fails.
        EXPECT_NEAR(range, rangeAxis.min + bestRow * rangeAxis.step, 0.51 * rangeAxis.step)
            << "channel " << k;
        EXPECT_NEAR(speed, speedAxis.min + bestCol * speedAxis.step, 0.51 * speedAxis.step)
            << "channel " << k;
    }
    qdx_mat_destroy_r(map);
    qdx_rangedopplermap_destroy(handle);

    // Angle from the phase step between the horizontal pair Rx1 and Rx3,
    // which sit half a wavelength apart.
    const double perChirp = 4.0 * kPi * speed * prt / lambda;
    if (c.rxMask & 0x5u && (c.rxMask & 0x5u) == 0x5u)
    {
        // Enabled channels are packed without gaps. Rx3 is matrix 1 with mask 0x5u, but matrix 2
        // with 0xFu, where Rx2 comes before it.
        const uint32_t rx3 = 1 + ((c.rxMask & 0x2u) ? 1u : 0u);
        const double step = wrap(channelPhase(frame->mat[rx3], c.rangeBin, perChirp) -
                                 channelPhase(frame->mat[0], c.rangeBin, perChirp));
        // The phase step is -pi * sin(angle). At 20 degrees it is about -1.074, and asin(1.074 /
        // pi) gives 20 degrees back. Half-wavelength spacing keeps the step within pi, so each
        // angle has one answer.
        EXPECT_NEAR(c.angleDeg, std::asin(-step / kPi) * 180.0 / kPi, 1.0);
    }
    // The same pair through the kit's range-angle image and Capon estimate
    // (beams 4 degrees apart).
    if (c.rxMask == 0x5u && c.txMask == 0x1u)
    {
        qdx_RAI_Config_t rai{};
        rai.rdm_config = rdm;
        rai.static_target_removal_factor = 0.3f;
        // From -56 to 56 degrees, 29 beams leave 28 gaps of 4 degrees. Both cases that get here
        // sit on a beam: 20 degrees on beam 19 and -28 degrees on beam 7.
        rai.num_beams = 29;
        rai.num_antennas = 2;
        rai.min_angle_deg = -56.0f;
        rai.max_angle_deg = 56.0f;
        rai.antenna_spacing = 0.5f;
        rai.num_maps = 3;
        rai.doppler_guard_bins = 1;
        qdx_RAI_s* image = qdx_rai_create(&rai);
        ASSERT_NE(nullptr, image);
        qdx_Cube_R_s* out = qdx_cube_create_r(N / 2, 29, 3);
        const qdx_Cube_R_s cube = qdx_frame_get_cube_r(frame.get());
        // This run has to come before the Capon estimate, which reads the receive spectrum held by
        // the image object. The output cube itself is not checked.
        qdx_rai_run_r(image, &cube, out);
        const qdx_AngleCapon_Config_t capon{1,     0,   static_cast<uint16_t>(M), 0.01f, 2, 29, -56.0f,
                                            56.0f, 0.5f};
        qdx_AngleCapon_s* estimator = qdx_anglecapon_create(&capon);
        ASSERT_NE(nullptr, estimator);
        uint32_t beam = 0;
        const float estimate =
            qdx_anglecapon_run(estimator, c.rangeBin - 1, qdx_rai_get_rx_spectrum(image), &beam);
        ASSERT_EQ(0u, qdx_error_get_and_clear());
        // Half the beam spacing plus a little for rounding.
        EXPECT_NEAR(c.angleDeg, estimate, 2.01);
        qdx_anglecapon_destroy(estimator);
        qdx_cube_destroy_r(out);
        qdx_rai_destroy(image);
    }
    // With two transmitters, Tx2 sits a wavelength to the right and sends
    // one chirp slot later.
    if (c.txMask == 0x3u)
    {
        // The frame holds the receive channels for Tx1 first and then those for Tx2, so matrix
        // perTx is Rx1 again, seen from the second transmitter.
        const uint32_t perTx = frame->num_rx / 2;
        // A full wavelength gives twice the phase step of the receive pair. The second term is the
        // phase the target's motion adds during the one chirp slot between the transmitters.
        const double expected =
            wrap(-2.0 * kPi * std::sin(angle) + 4.0 * kPi * speed * config.chirp_repetition_time_s / lambda);
        const double measured = wrap(channelPhase(frame->mat[perTx], c.rangeBin, perChirp) -
                                     channelPhase(frame->mat[0], c.rangeBin, perChirp));
        // The difference is wrapped again, because 3.13 and -3.13 are only about 0.02 apart on the
        // circle.
        EXPECT_NEAR(0.0, wrap(measured - expected), 0.05);
    }
}

// The first two cases also check the receive pair and the Capon estimate, the third checks the
// receive pair and the second transmitter, and the last checks range and speed alone.
INSTANTIATE_TEST_SUITE_P(Scenes, TargetTest,
                         ::testing::Values(TargetCase{"RecedingRight", 512, 0x5u, 0x1u, 7, 13, 20.0},
                                           TargetCase{"ApproachingLeft", 512, 0x5u, 0x1u, 13, -20, -28.0},
                                           TargetCase{"MimoAllChannels", 514, 0xFu, 0x3u, 10, 9, 12.0},
                                           TargetCase{"SingleRx", 513, 0x1u, 0x1u, 17, -6, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FmcwFramesTest, OneHandleFromTwoThreads)
{
    qdx_sim_time_set_scale(10.0);
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    const auto config = configure(device.get(), standardMetrics(0x7u));
    // Both flags are atomic because the two threads touch them without a lock.
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread acquisition(
        [&]
        {
            // The frame belongs to this thread alone; the device handle is what the threads share.
            auto frame = frameFor(config);
            int frames = 0;
            while (frames < 15)
            {
                const uint32_t code = qdx_device_next_frame_timeout(device.get(), frame.get(), 30);
                if (code == 0)
                {
                    ++frames;
                }
                else if (code != QDX_ERROR_FRAME_TIMEOUT)
                {
                    ++failures;
                    // Leaving the loop here still reaches the store to done, so the polling thread
                    // ends after a failure too.
                    break;
                }
            }
            done = true;
        });
    int polls = 0;
    while (!done)
    {
        float value = 0.0f;
        qdx_Device_Config_t applied{};
        if (qdx_device_get_temperature(device.get(), &value) != 0 ||
            qdx_device_get_tx_power(device.get(), 0, &value) != 0 ||
            qdx_device_get_config(device.get(), &applied) != 0)
        {
            ++failures;
        }
        // Now and then a stop: the fetching thread starts the board again.
        if (++polls % 200 == 0)
        {
            int stopped = 0;
            qdx_device_stop_acquisition(device.get(), &stopped);
        }
        // With at least 200 microseconds per poll, stops are at least 40 ms apart, which is 400 ms
        // or about four periods at this scale. Stopping more often than once per period could keep
        // the fetching thread from ever getting a frame.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The join makes the failure count final and keeps the device open until the last fetch has
    // returned.
    acquisition.join();
    EXPECT_EQ(0, failures.load());
}

} // namespace
