// Flash runs over the simulated baseboards: the plug-in's sequence of
// calls, what the board does in between, and every step that can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FlashRadarBaseboardHBX9.h"
#include "qdx/device.h"
#include "qdx/sim.h"

namespace
{

std::string scratch(const std::string& name)
{
    // The process id is followed by a hyphen, so its digits do not run into a version in name, and
    // flash still finds 2.3.0 in "flash-test-1234-radar-baseboard-2.3.0.bin".
    return ::testing::TempDir() + "flash-test-" + std::to_string(::getpid()) + "-" + name;
}

// Keeps the reports in the order they came. flash makes them on the calling thread, so the lists
// need no lock and are complete when it returns.
class RecordingFlasher : public FlashRadarBaseboardHBX9
{
public:
    std::vector<std::string> statuses;
    std::vector<std::pair<size_t, size_t>> progress;

protected:
    void onStatus(const std::string& status) override { statuses.push_back(status); }
    void onProgress(size_t done, size_t total) override { progress.emplace_back(done, total); }
};

// Gives a test one simulated board, "flash-me", whose port name is in port, and an image of 20000
// bytes with version 2.3.0 in its name. The board starts as a baseboard with product id 0251, so a
// test has to activate it and wait before it can flash.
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
        // 20000 bytes are four full pages of 4096 and one of 3616, so runs cover a partial last
        // page. The stream is closed at the end of SetUp, before a test body reads the file.
        file << std::string(20000, '\x5a');
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        ASSERT_EQ(0u, qdx_sim_plug(QDX_SHIELD_TYPE_ZR4310, "flash-me", uuid));
        ASSERT_EQ(0u, qdx_sim_board_port("flash-me", port));
    }
    void TearDown() override
    {
        std::remove(image.c_str());
        // The simulation belongs to the process and not to the fixture, so it is reset here as
        // well as in SetUp.
        qdx_sim_reset();
    }

    bool has(const std::vector<std::string>& ports) const
    {
        return std::find(ports.begin(), ports.end(), std::string(port)) != ports.end();
    }
    // The lower-case id also shows that findComPorts ignores the letter case of what it is asked
    // for.
    bool inBootloader() { return has(flasher.findComPorts("03eb", "6124")); }
    bool asBaseboard() { return has(flasher.findComPorts("0C7D", "0251")); }

    // The plug-in's wait for the bootloader: 25 polls 200 ms apart.
    bool waitForBootloader()
    {
        // Up to 5000 ms of board time, five times the 1000 ms restart; false therefore means that
        // the bootloader did not come, not that it was late.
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

    // Asks the device list and not the ports: a board in its bootloader still has a port but is no
    // device there.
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
    // The size stands for "not found", so comparing a result with texts.size() tells whether there
    // was a match.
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
    // The restart takes 1000 ms: after 999 the old ids still show, and one more millisecond
    // changes them.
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
    // Together with the three comparisons below this proves that all four texts were found: a
    // missing one would have the index s.size() and could not be less than the next.
    ASSERT_LT(reset, s.size());
    EXPECT_LT(erase, write);
    EXPECT_LT(write, verify);
    EXPECT_LT(verify, reset);
    // Progress runs up to the image size twice: writing, then verifying.
    ASSERT_FALSE(flasher.progress.empty());
    // Five pages are reported twice, ten reports in all, and just the last of each pass reaches
    // 20000, which makes two.
    int completed = 0;
    for (size_t i = 0; i < flasher.progress.size(); ++i)
    {
        EXPECT_EQ(20000u, flasher.progress[i].second);
        EXPECT_LE(flasher.progress[i].first, 20000u);
        completed += flasher.progress[i].first == 20000u ? 1 : 0;
    }
    EXPECT_EQ(2, completed);

    int polls = 0;
    // The limit of 1000 polls, 10000 ms of board time against a restart of 800 ms, ends the test
    // if the board stays away.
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
    // 2.3.0 comes from the name of the image file; its bytes are all 0x5a and hold no version.
    EXPECT_EQ(2u, firmware.version_major);
    EXPECT_EQ(3u, firmware.version_minor);
    EXPECT_EQ(0u, firmware.version_build);
    qdx_device_close(device);
}

TEST_F(FlashTest, ActivationNeedsTheRightMethod)
{
    std::string error;
    // The board is an 0251, so the legacy command meets the wrong product id. The port exists,
    // hence "No answer" and not "not found".
    EXPECT_FALSE(flasher.activateBootloader("0058", port, error));
    EXPECT_NE(std::string::npos, error.find("No answer"));
    EXPECT_FALSE(flasher.activateBootloader("9999", port, error));
    EXPECT_NE(std::string::npos, error.find("9999"));
    EXPECT_FALSE(flasher.activateBootloader("0251", "/dev/nothing", error));
    EXPECT_FALSE(flasher.flash(port, image, error)) << "not in its bootloader";
    // A board already in its bootloader needs no activation.
    ASSERT_EQ(0u, qdx_sim_port_add("/dev/ttyACM99", "03EB", "6124"));
    // This port has no board behind it. One attempt is enough, as the bootloader ids are
    // recognized before the method's product id is compared.
    EXPECT_TRUE(flasher.activateBootloaderRadarBaseboardHBX9("/dev/ttyACM99", error, 1));
}

TEST_F(FlashTest, RefusesUnusableImages)
{
    std::string error;
    // flash looks at the port before the file, so without a board in its bootloader the cases
    // below would fail for the wrong reason. A refused image leaves the board there, which lets
    // one activation serve them all.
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
    // 614400 bytes, more than the 524288 of the flash.
    std::ofstream(huge, std::ios::binary) << std::string(600 * 1024, '\0');
    EXPECT_FALSE(flasher.flash(port, huge, error));
    EXPECT_NE(std::string::npos, error.find("does not fit"));
    std::remove(huge.c_str());
    const std::string tiny = scratch("tiny.bin");
    std::ofstream(tiny, std::ios::binary) << 'x';
    EXPECT_FALSE(flasher.flash(port, tiny, error));
    EXPECT_NE(std::string::npos, error.find("too short"));
    std::remove(tiny.c_str());
    // The first status comes after the last check of the image, so an empty list shows that no
    // refused file got as far as the erase.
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
        // Writing one byte at offset 2^30 - 1 makes the file exactly 1 GiB long.
        file.seekp((std::streamoff(1) << 30) - 1);
        file.put('\0');
    }
    rusage before{};
    // ru_maxrss is a high-water mark that does not fall again, so the difference shows just what
    // flash added to the peak. The limit below of 64 MiB lies far above the half MiB it reads and
    // far below the GiB of the file.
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

// The version in an image's name is what the board reports afterwards; a
// name whose numbers do not fit the board's 32-bit fields is refused before
// anything is erased, never cut to another version.
TEST_F(FlashTest, VersionsInNamesFitTheBoardOrAreRefused)
{
    // The limits are taken from both sides: 4294967295 is the largest 32-bit number, 4294967296
    // would become 0 if cut to 32 bits, and 18446744073709551617 is 2^64 + 1, which would become 1
    // even in 64 bits.
    const struct
    {
        const char* name;
        bool accepted;
        uint32_t major, minor, build;
    } cases[] = {
        {"v2.7.1.bin", true, 2, 7, 1},
        {"v0.0.0.bin", true, 0, 0, 0},
        {"v4294967295.0.7.bin", true, 4294967295u, 0, 7},
        {"v4294967296.0.0.bin", false, 0, 0, 0},
        {"v1.18446744073709551617.0.bin", false, 0, 0, 0},
        {"v99999999999999999999.0.0.bin", false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The underscore keeps the 9 of the prefix apart from the version that follows.
        const std::string named = scratch(std::string("RadarBaseboardHBX9_") + c.name);
        std::ofstream(named, std::ios::binary) << std::string(4096, '\x5a');
        // 2.1.0 differs from the versions of all accepted cases, so the check at the end tells a
        // version that was set from one left alone.
        ASSERT_EQ(0u, qdx_sim_set_firmware_version("flash-me", 2, 1, 0));
        // The flasher is shared by the cases; statuses of an earlier run would spoil the check
        // that nothing was erased.
        flasher.statuses.clear();
        std::string error;
        ASSERT_TRUE(flasher.activateBootloader("0251", port, error)) << error;
        ASSERT_TRUE(waitForBootloader());
        EXPECT_EQ(c.accepted, flasher.flash(port, named, error)) << error;
        std::remove(named.c_str());
        if (!c.accepted)
        {
            EXPECT_NE(std::string::npos, error.find("beyond")) << error;
            EXPECT_TRUE(flasher.statuses.empty()) << "nothing is erased";
            // A refused board stays in its bootloader, but the next case begins by activating a
            // baseboard, so the simulation puts it back.
            ASSERT_EQ(0u, qdx_sim_port_set_bootloader(port, 0));
        }
        int polls = 0;
        while (!asBaseboard() && polls++ < 1000)
        {
            flasher.sleep_for(10);
        }
        ASSERT_TRUE(asBaseboard());
        qdx_Device_t* device = nullptr;
        ASSERT_EQ(0u, qdx_device_open("flash-me", &device));
        qdx_Firmware_Info_t firmware{};
        ASSERT_EQ(0u, qdx_device_get_firmware_info(device, &firmware));
        qdx_device_close(device);
        // After a refusal the version set at the start of the case, 2.1.0, has to be there still.
        const uint32_t expected[3] = {c.accepted ? c.major : 2u, c.accepted ? c.minor : 1u,
                                      c.accepted ? c.build : 0u};
        EXPECT_EQ(expected[0], firmware.version_major);
        EXPECT_EQ(expected[1], firmware.version_minor);
        EXPECT_EQ(expected[2], firmware.version_build);
    }
}

// The board keeps the bytes written, and a pipe in the image's place is
// refused at once instead of blocking the run in its open.
TEST_F(FlashTest, TheBoardHoldsTheImageAndAPipeIsNoImage)
{
    std::string error;
    ASSERT_TRUE(flasher.activateBootloader("0251", port, error));
    ASSERT_TRUE(waitForBootloader());
    // The name carries a valid version, so the kind of file is the one thing wrong with it.
    const std::string pipe = scratch("pipe-2.3.0.bin");
    // Nobody opens the writing end, so a plain blocking open for reading would wait here forever.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_FALSE(flasher.flash(port, pipe, error));
    std::remove(pipe.c_str());
    EXPECT_NE(std::string::npos, error.find("not a regular file")) << error;
    // Size 0 shows that the refused run stored nothing, so the bytes found further down come from
    // the second run.
    EXPECT_EQ(0u, qdx_sim_firmware_image("flash-me", nullptr, 0));

    ASSERT_TRUE(flasher.flash(port, image, error)) << error;
    // The buffer is larger than the image, so the 20000 returned is the image's size and not the
    // limit of the buffer.
    std::vector<char> held(30000);
    ASSERT_EQ(20000u, qdx_sim_firmware_image("flash-me", held.data(), static_cast<uint32_t>(held.size())));
    held.resize(20000);
    EXPECT_EQ(std::vector<char>(20000, '\x5a'), held);
}

// A board unplugged in the middle of its write fails the write, as a serial
// transfer to a vanished port does; another board plugged meanwhile under
// its own port changes nothing.
TEST_F(FlashTest, AWriteNoticesItsBoardUnplugged)
{
    // Two reports put the loss at the third page of the write; seven are the five written pages
    // and two verified ones, so it falls on the third page of the verify.
    const struct
    {
        const char* name;
        const char* phase;
        size_t pagesDone; // of the 5 pages, each written, then verified
    } cases[] = {{"while writing", "writing", 2}, {"while verifying", "verifying", 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case before has unplugged "flash-me" and left "other-board" behind, so the setup is
        // repeated, with the time scale and the port name.
        qdx_sim_reset();
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        ASSERT_EQ(0u, qdx_sim_plug(QDX_SHIELD_TYPE_ZR4310, "flash-me", uuid));
        ASSERT_EQ(0u, qdx_sim_board_port("flash-me", port));
        qdx_sim_time_set_scale(100.0);
        std::string error;
        ASSERT_TRUE(flasher.activateBootloader("0251", port, error));
        ASSERT_TRUE(waitForBootloader());

        // The unplug comes from the progress callback, between two pages.
        struct UnplugFlasher : RecordingFlasher
        {
            size_t after = 0;
            void onProgress(size_t done, size_t total) override
            {
                RecordingFlasher::onProgress(done, total);
                // The list grows by one per report, so the exchange happens once. The check for
                // the next page is then the first to miss the board.
                if (progress.size() == after)
                {
                    qdx_sim_unplug("flash-me");
                    qdx_sim_plug(QDX_SHIELD_TYPE_ZR4310, "other-board", nullptr);
                }
            }
        } unplugging;
        unplugging.after = c.pagesDone;
        // A different object than the one that activated the board can flash it, since what
        // matters is the state of the port.
        EXPECT_FALSE(unplugging.flash(port, image, error));
        EXPECT_NE(std::string::npos, error.find(std::string("Lost the board on ") + port)) << error;
        EXPECT_NE(std::string::npos, error.find(c.phase)) << error;
        // No page is reported after the loss.
        EXPECT_EQ(c.pagesDone, unplugging.progress.size());
        EXPECT_EQ(0u, qdx_sim_firmware_image("other-board", nullptr, 0));
    }
}

// One injected failure and how far the run gets with it. The flags follow the order of the run,
// and the test returns at the first of activates, bootloaderAppears and flashes that is false, so
// the flags after it are not looked at. error is searched for when activates or flashes is false.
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

// GoogleTest finds this overload by argument type and prints the name of a case instead of its raw
// bytes.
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
    // Injected before the activation, although most steps come later: the failure waits until the
    // run reaches its step.
    qdx_sim_flash_inject(c.step, 1);
    std::string error;
    ASSERT_EQ(c.activates, flasher.activateBootloader("0251", port, error));
    if (!c.activates)
    {
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        return;
    }
    // With the missing bootloader the activation itself has succeeded; the failure shows up as a
    // wait that runs out.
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
        // 2000 ms outlast the 800 ms of a restart into the firmware, so a reset scheduled by
        // mistake would show by now.
        flasher.sleep_for(2000);
        EXPECT_TRUE(inBootloader()) << "a failed flash leaves the board in its bootloader";
        return;
    }
    flasher.sleep_for(2000);
    // In the NoReturn case flash has reported success and the board still stays away.
    EXPECT_EQ(c.returns, asBaseboard());
}

// The last argument turns the name of a case into part of the test's name, so names have to be
// unique and made of letters and digits.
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
