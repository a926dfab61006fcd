// Scene files: what they may hold and how a bad one is reported.
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include <complex>

#include "qdx/presence_sensing.h"
#include "sim_fixture.h"
#include "spectrum_peak.h"

using namespace simtest;

namespace
{

// Feeds the simulator scenes as JSON text, as a file or as the built-in default, and judges them
// by return codes or by the frames a simulated board delivers. The frame tests switch the clock to
// manual, open a board, configure it, size a frame from that configuration, advance the clock
// until a frame is due and then read it. Scene time passes only when a test advances it, so the
// expected numbers do not depend on the speed of the machine.
class SceneTest : public SimTest
{
};

TEST_F(SceneTest, RefusesInvalidScenesAndKeepsTheOldOne)
{
    struct Case
    {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"not json", "parse"},
        {"[]", "JSON object"},
        {R"({"targets": {}})", "\"targets\" must be an array"},
        {R"({"targets": [{"type": "ghost"}]})", "unknown type"},
        {R"({"targets": [{"type": "walker", "path": [[0, 1]]}]})", "at least two points"},
        {R"({"targets": [{"type": "walker", "path": [[0, 1], [0]]}]})", "two numbers"},
        {R"({"targets": [{"type": "sitter"}]})", "\"position\" is missing"},
        {R"({"targets": [{"type": "reflector", "position": [1, 2], "rcs": -1}]})", "\"rcs\""},
        {R"({"noise": "loud"})", "\"noise\" must be a number"},
        {R"({"targets": [{"type": "walker", "path": [[0, 1], [0, 2]], "loop": 1}]})", "\"loop\""},
    };
    for (const Case& c : cases)
    {
        // A fresh zeroed buffer per case, so that text left by the case before cannot pass for
        // this one's.
        char error[256] = {};
        EXPECT_EQ(QDX_ERROR_INVALID_CONFIG, qdx_sim_scene_load_json(c.json, error, sizeof error)) << c.json;
        EXPECT_NE(std::string::npos, std::string(error).find(c.message)) << c.json << ": " << error;
    }
    char error[256] = {};
    EXPECT_EQ(QDX_ERROR_DEVICE_NOT_FOUND,
              qdx_sim_scene_load_file("/nonexistent/scene.json", error, sizeof error));
}

TEST_F(SceneTest, LoadsAFileAndAnEmptyRoomIsQuiet)
{
    const std::string path = ::testing::TempDir() + "empty_room_" + std::to_string(::getpid()) + ".json";
    {
        // The inner scope closes the stream, and so flushes it, before the loader opens the file.
        std::ofstream file(path);
        file << R"({"noise": 0.0, "targets": []})";
    }
    char error[256] = {};
    ASSERT_EQ(0u, qdx_sim_scene_load_file(path.c_str(), error, sizeof error)) << error;
    std::remove(path.c_str());
    qdx_sim_time_set_manual(1);
    auto device = open(QDX_SHIELD_TYPE_ZR4311P);
    const auto config = configure(device.get(), standardMetrics(0x1u));
    auto frame = frameFor(config);
    // standardMetrics asks for a frame every 0.1 s, so this makes one due.
    qdx_sim_time_advance_ms(100);
    ASSERT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 30));
    for (uint32_t i = 0; i < frame->mat[0].rows * frame->mat[0].cols; ++i)
    {
        // Without noise or targets the samples rest at mid-scale, 0.5; the tolerance is one step
        // of a 0 to 1 scale with 4096 levels.
        ASSERT_NEAR(0.5f, frame->mat[0].data[i], 1.0f / 4095.0f);
    }
}

TEST_F(SceneTest, DefaultSceneIsAlive)
{
    // Two frames a second apart differ by more than noise: people move.
    qdx_sim_scene_load_default();
    qdx_sim_time_set_manual(1);
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    const auto config = configure(device.get(), standardMetrics(0x5u));
    auto first = frameFor(config), second = frameFor(config);
    qdx_sim_time_advance_ms(100);
    ASSERT_EQ(0u, qdx_device_next_frame_timeout(device.get(), first.get(), 30));
    qdx_sim_time_advance_ms(1000);
    // About ten frames fall due in that second. Each successful read overwrites second and the
    // first failing one ends the loop, which leaves the newest frame in it.
    while (qdx_device_next_frame_timeout(device.get(), second.get(), 0) == 0)
    {
    }
    double difference = 0.0, signal = 0.0;
    const uint32_t n = first->mat[0].rows * first->mat[0].cols;
    for (uint32_t i = 0; i < n; ++i)
    {
        difference += std::abs(first->mat[0].data[i] - second->mat[0].data[i]);
        signal += std::abs(first->mat[0].data[i] - 0.5f);
    }
    // Both values are means per sample, and 0.002 is about eight steps of 1/4095.
    EXPECT_GT(signal / n, 0.002);
    EXPECT_GT(difference / n, 0.002);
}

// A walker on an open path walks it back and forth; on a closed one round
// and round.
TEST_F(SceneTest, WalkersFollowTheirPaths)
{
    struct Case
    {
        const char* scene;
        double at;    // s after loading; the frame shows the scene 0.1 s earlier
        int rangeBin; // 0.3 m bins
        bool receding;
    };
    // At 0.6 s the frame shows 0.5 s: 1.5 + 0.5 = 2.0 m, or 6.7 bins. At 4.2 s it shows 4.1 s: the
    // walker turned at 4.5 m after 3.0 s and is back at 3.4 m, whose nearest bin, 11, is within
    // one of 10.
    const Case cases[] = {
        {R"({"noise": 0, "targets": [{"type": "walker", "path": [[0, 1.5], [0, 4.5]], "speed": 1.0}]})", 0.6,
         7, true},
        {R"({"noise": 0, "targets": [{"type": "walker", "path": [[0, 1.5], [0, 4.5]], "speed": 1.0}]})", 4.2,
         10, false},
        // Once round the triangle (7.243 m) and 0.6 m on: back on the first leg.
        {R"({"noise": 0, "targets": [{"type": "walker", "path": [[0, 1.5], [0, 4.5], [1.5, 3.0]], "loop": true,
            "speed": 1.0}]})",
         7.943, 7, true},
    };
    qdx_sim_time_set_manual(1);
    auto device = open(QDX_SHIELD_TYPE_ZR4311P);
    for (const Case& c : cases)
    {
        loadScene(c.scene);
        qdx_sim_time_advance_ms(c.at * 1000.0 - 100.0);
        // Configured only now, 0.1 s before the time checked, so that the one frame read below
        // belongs to this point of the walk and not to an earlier one.
        const auto config = configure(device.get(), standardMetrics(0x1u));
        auto frame = frameFor(config);
        qdx_sim_time_advance_ms(100.0);
        ASSERT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 0));
        const qdx_Matrix_R_s& m = frame->mat[0];
        qdx_Matrix_R_s firstChirp{m.data, 1, m.cols, m.stride, 0};
        const uint32_t bin = spectrumPeak(firstChirp, QDX_MATH_FFT_TYPE_R2C, qdx_rangespectrum_run_r);
        EXPECT_NEAR(c.rangeBin, static_cast<int>(bin), 1) << c.scene << " at " << c.at;
        // Direction from the phase step of that bin between two chirps.
        auto phasor = [&](uint32_t chirp)
        {
            // One bin of a discrete Fourier transform, with the 0.5 offset taken out first; its
            // argument is the echo's phase in that chirp.
            std::complex<double> sum = 0.0;
            for (uint32_t n = 0; n < m.cols; ++n)
            {
                sum += (m.data[chirp * m.stride + n] - 0.5) *
                       std::polar(1.0, -2.0 * 3.141592653589793 * bin * n / m.cols);
            }
            return sum;
        };
        // The conjugate product carries the phase of chirp 1 less that of chirp 0. arg returns it
        // within half a turn either way, so its sign tells the direction only while the step
        // between chirps stays smaller than that.
        EXPECT_EQ(c.receding, std::arg(phasor(1) * std::conj(phasor(0))) > 0.0) << c.scene << " at " << c.at;
    }
}

// The default presence-sensing configuration tells a room with people from
// an empty one.
TEST_F(SceneTest, PresenceSensingSeesPeopleButNotAnEmptyRoom)
{
    struct Case
    {
        const char* scene;
        uint32_t state;
    };
    // The reflector has an echo too but must count as absence, so an echo alone is not enough for
    // presence.
    const Case cases[] = {
        {R"({"targets": [{"type": "sitter", "position": [0.3, 2.0]}]})", QDX_PRESENCE_SENSING_STATE_PRESENCE},
        {R"({"targets": [{"type": "walker", "path": [[-1, 1.5], [1, 4]], "speed": 0.7}]})",
         QDX_PRESENCE_SENSING_STATE_PRESENCE},
        {R"({"targets": [{"type": "reflector", "position": [0.5, 3.0], "rcs": 3}]})",
         QDX_PRESENCE_SENSING_STATE_ABSENCE},
        {R"({"targets": []})", QDX_PRESENCE_SENSING_STATE_ABSENCE},
    };
    qdx_sim_time_set_manual(1);
    auto device = open(QDX_SHIELD_TYPE_ZR4310);
    for (const Case& c : cases)
    {
        loadScene(c.scene);
        qdx_PresenceSensing_Config_t ps{};
        ASSERT_EQ(0u, qdx_device_get_presence_sensing_default_config(QDX_DEVICE_TYPE_ZR4310, nullptr, &ps));
        ASSERT_EQ(0u, qdx_device_set_config(device.get(), &ps.device_config));
        // A new instance per case, so that nothing gathered from one scene reaches the next.
        qdx_PresenceSensing_s* presence = qdx_presencesensing_create(&ps);
        ASSERT_NE(nullptr, presence);
        auto frame = frameFor(ps.device_config);
        qdx_PresenceSensing_Result_t result{};
        // Only the result after the twentieth frame is judged, which gives the algorithm time to
        // settle.
        for (int k = 0; k < 20; ++k)
        {
            // One repetition time per pass makes the next frame due, so the read can use a zero
            // timeout.
            qdx_sim_time_advance_ms(ps.device_config.frame_repetition_time_s * 1000.0);
            ASSERT_EQ(0u, qdx_device_next_frame_timeout(device.get(), frame.get(), 0));
            qdx_presencesensing_run(presence, &frame->mat[0], &result);
        }
        EXPECT_EQ(c.state, result.state) << c.scene;
        qdx_presencesensing_destroy(presence);
    }
}

} // namespace
