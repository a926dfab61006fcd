// Flash runs over the simulated baseboards: the plug-in's sequence of
// calls, what the board does in between, and every step that can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "FlashRadarBaseboardHBX9.h"
#include "qdx/device.h"
#include "qdx/sim.h"

namespace
{

std::string scratch(const std::string& name)
{
    return ::testing::TempDir() + "flash-test-" + std::to_string(::getpid()) + "-" + name;
}

class RecordingFlasher : public FlashRadarBaseboardHBX9
{
public:
    std::vector<std::string> statuses;
    std::vector<std::pair<size_t, size_t>> progress;

protected:
    void onStatus(const std::string& status) override { statuses.push_back(status); }
    void onProgress(size_t done, size_t total) override { progress.emplace_back(done, total); }
};

class FlashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_time_set_scale(100.0);
        // Tests run in parallel processes: every file name is their own.
        image = scratch("radar-baseboard-2.3.0.bin");
        std::ofstream file(image, std::ios::binary);
        file << std::string(20000, '\x5a');
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        ASSERT_EQ(0u, qdx_sim_plug(QDX_SHIELD_TYPE_ZR4310, "flash-me", uuid));
        ASSERT_EQ(0u, qdx_sim_board_port("flash-me", port));
    }
    void TearDown() override
    {
        std::remove(image.c_str());
        qdx_sim_reset();
    }

    bool has(const std::vector<std::string>& ports) const
    {
        return std::find(ports.begin(), ports.end(), std::string(port)) != ports.end();
    }
    bool inBootloader() { return has(flasher.findComPorts("03eb", "6124")); }
    bool asBaseboard() { return has(flasher.findComPorts("0C7D", "0251")); }

    // The plug-in's wait for the bootloader: 25 polls 200 ms apart.
    bool waitForBootloader()
    {
        for (int i = 0; i < 25; ++i)
        {
            flasher.sleep_for(200);
            if (inBootloader())
            {
                return true;
            }
        }
        return false;
    }

    bool listed(const char* uuid)
    {
        qdx_Device_List_t* list = nullptr;
        qdx_device_list_create(&list);
        uint32_t n = 0;
        qdx_device_list_size(list, &n);
        bool found = false;
        for (uint32_t i = 0; i < n; ++i)
        {
            qdx_Device_List_Entry_t e{};
            qdx_device_list_entry(list, i, &e);
            found = found || std::string(e.uuid) == uuid;
        }
        qdx_device_list_destroy(list);
        return found;
    }

    RecordingFlasher flasher;
    std::string image;
    char port[QDX_SIM_PORT_NAME_SIZE] = {};
};

// Index of the first text holding part (in any letter case when asked).
size_t firstContaining(const std::vector<std::string>& texts, const std::string& part, bool anyCase)
{
    auto lower = [](std::string text)
    {
        for (char& c : text)
        {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const std::string text = anyCase ? lower(texts[i]) : texts[i];
        if (text.find(anyCase ? lower(part) : part) != std::string::npos)
        {
            return i;
        }
    }
    return texts.size();
}

TEST_F(FlashTest, RunWalksThroughItsPhasesAndTheBoardComesBack)
{
    ASSERT_TRUE(asBaseboard());
    std::string error;
    // The clock stands still while the restart is looked at, so a loaded
    // machine cannot let the board's second pass unseen.
    qdx_sim_time_set_manual(1);
    ASSERT_TRUE(flasher.activateBootloader("0251", port, error)) << error;
    EXPECT_TRUE(asBaseboard()) << "the board takes a moment to restart";
    qdx_sim_time_advance_ms(999);
    EXPECT_TRUE(asBaseboard());
    qdx_sim_time_advance_ms(1);
    EXPECT_TRUE(inBootloader());
    qdx_sim_time_set_scale(100.0);
    ASSERT_TRUE(waitForBootloader());
    EXPECT_FALSE(asBaseboard());
    EXPECT_FALSE(listed("flash-me")) << "a board in its bootloader is no radar";

    ASSERT_TRUE(flasher.flash(port, image, error)) << error;
    const auto& s = flasher.statuses;
    // The texts the plug-in looks for: "erase" and "reset" in any case,
    // "Write" and "Verify" as written.
    const size_t erase = firstContaining(s, "erase", true), write = firstContaining(s, "Write", false),
                 verify = firstContaining(s, "Verify", false), reset = firstContaining(s, "reset", true);
    ASSERT_LT(reset, s.size());
    EXPECT_LT(erase, write);
    EXPECT_LT(write, verify);
    EXPECT_LT(verify, reset);
    // Progress runs up to the image size twice: writing, then verifying.
    ASSERT_FALSE(flasher.progress.empty());
    int completed = 0;
    for (size_t i = 0; i < flasher.progress.size(); ++i)
    {
        EXPECT_EQ(20000u, flasher.progress[i].second);
        EXPECT_LE(flasher.progress[i].first, 20000u);
        completed += flasher.progress[i].first == 20000u ? 1 : 0;
    }
    EXPECT_EQ(2, completed);

    int polls = 0;
    while (!asBaseboard() && polls++ < 1000)
    {
        flasher.sleep_for(10);
    }
    ASSERT_TRUE(asBaseboard());
    EXPECT_TRUE(listed("flash-me"));
    qdx_Device_t* device = nullptr;
    ASSERT_EQ(0u, qdx_device_open("flash-me", &device));
    qdx_Firmware_Info_t firmware{};
    ASSERT_EQ(0u, qdx_device_get_firmware_info(device, &firmware));
    EXPECT_EQ(2u, firmware.version_major);
    EXPECT_EQ(3u, firmware.version_minor);
    EXPECT_EQ(0u, firmware.version_build);
    qdx_device_close(device);
}

TEST_F(FlashTest, ActivationNeedsTheRightMethod)
{
    std::string error;
    EXPECT_FALSE(flasher.activateBootloader("0058", port, error));
    EXPECT_NE(std::string::npos, error.find("No answer"));
    EXPECT_FALSE(flasher.activateBootloader("9999", port, error));
    EXPECT_NE(std::string::npos, error.find("9999"));
    EXPECT_FALSE(flasher.activateBootloader("0251", "/dev/nothing", error));
    EXPECT_FALSE(flasher.flash(port, image, error)) << "not in its bootloader";
    // A board already in its bootloader needs no activation.
    ASSERT_EQ(0u, qdx_sim_port_add("/dev/ttyACM99", "03EB", "6124"));
    EXPECT_TRUE(flasher.activateBootloaderRadarBaseboardHBX9("/dev/ttyACM99", error, 1));
}

TEST_F(FlashTest, RefusesUnusableImages)
{
    std::string error;
    ASSERT_TRUE(flasher.activateBootloader("0251", port, error));
    ASSERT_TRUE(waitForBootloader());
    EXPECT_FALSE(flasher.flash(port, "/nonexistent/image.bin", error));
    EXPECT_NE(std::string::npos, error.find("Cannot open"));
    const std::string empty = scratch("empty.bin");
    std::ofstream(empty).close();
    EXPECT_FALSE(flasher.flash(port, empty, error));
    EXPECT_NE(std::string::npos, error.find("empty"));
    std::remove(empty.c_str());
    const std::string huge = scratch("huge.bin");
    std::ofstream(huge, std::ios::binary) << std::string(600 * 1024, '\0');
    EXPECT_FALSE(flasher.flash(port, huge, error));
    EXPECT_NE(std::string::npos, error.find("does not fit"));
    std::remove(huge.c_str());
    const std::string tiny = scratch("tiny.bin");
    std::ofstream(tiny, std::ios::binary) << 'x';
    EXPECT_FALSE(flasher.flash(port, tiny, error));
    EXPECT_NE(std::string::npos, error.find("too short"));
    std::remove(tiny.c_str());
    EXPECT_TRUE(flasher.statuses.empty());
}

TEST_F(FlashTest, AHugeFileIsNotReadWhole)
{
    std::string error;
    ASSERT_TRUE(flasher.activateBootloader("0251", port, error));
    ASSERT_TRUE(waitForBootloader());
    // Sparse: it takes no disk, but read whole it would take a GiB of memory.
    const std::string huge = scratch("sparse.bin");
    {
        std::ofstream file(huge, std::ios::binary);
        file.seekp((std::streamoff(1) << 30) - 1);
        file.put('\0');
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(flasher.flash(port, huge, error));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::remove(huge.c_str());
    EXPECT_NE(std::string::npos, error.find("does not fit")) << error;
    // The peak of resident memory (KiB) grows by no more than the flash.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);
    EXPECT_TRUE(inBootloader()) << "the board waits for a usable image";
}

struct FailureCase
{
    const char* name;
    qdx_Sim_Flash_Step_t step;
    bool activates;
    bool bootloaderAppears;
    bool flashes;
    bool returns;
    const char* error;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlashFailureTest : public FlashTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FlashFailureTest, StepFailsAsInjected)
{
    const FailureCase c = GetParam();
    qdx_sim_flash_inject(c.step, 1);
    std::string error;
    ASSERT_EQ(c.activates, flasher.activateBootloader("0251", port, error));
    if (!c.activates)
    {
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        return;
    }
    ASSERT_EQ(c.bootloaderAppears, waitForBootloader());
    if (!c.bootloaderAppears)
    {
        EXPECT_FALSE(listed("flash-me"));
        return;
    }
    ASSERT_EQ(c.flashes, flasher.flash(port, image, error));
    if (!c.flashes)
    {
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        flasher.sleep_for(2000);
        EXPECT_TRUE(inBootloader()) << "a failed flash leaves the board in its bootloader";
        return;
    }
    flasher.sleep_for(2000);
    EXPECT_EQ(c.returns, asBaseboard());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FlashFailureTest,
    ::testing::Values(FailureCase{"Activate", QDX_SIM_FLASH_ACTIVATE, false, false, false, false, "refused"},
                      FailureCase{"BootloaderMissing", QDX_SIM_FLASH_BOOTLOADER_MISSING, true, false, false,
                                  false, ""},
                      FailureCase{"Erase", QDX_SIM_FLASH_ERASE, true, true, false, false, "erase failed"},
                      FailureCase{"Write", QDX_SIM_FLASH_WRITE, true, true, false, false, "Write failed"},
                      FailureCase{"Verify", QDX_SIM_FLASH_VERIFY, true, true, false, false, "Verify failed"},
                      FailureCase{"NoReturn", QDX_SIM_FLASH_NO_RETURN, true, true, true, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
