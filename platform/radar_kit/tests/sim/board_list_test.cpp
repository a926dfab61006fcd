// The device list, opening boards and what the boards report.
#include <algorithm>
#include <cstring>

#include "sim_fixture.h"

using namespace simtest;

namespace
{

// Walks the simulated boards through the C interface, from listing and hot-plugging to opening,
// querying and losing them, and checks the code each step answers. The tests go by list order and
// by uuid: readList turns the library's list into plain entries, and uuidOf finds the board to
// open, unplug or alter. Most calls return 0 or an error code, while those that return a count or
// a pointer leave the reason in an error state that qdx_error_get_and_clear reads and resets. Real
// handles, dummies and plugged boards are distinct things here, so a handle can outlive its board.
struct ListEntry
{
    uint32_t shieldType;
    std::string uuid;
};

// Creates the list, copies every entry into its own strings and destroys the list again, so the
// result stays valid afterwards. It uses EXPECT throughout because the fatal ASSERT macros of
// GoogleTest only work in functions returning void.
std::vector<ListEntry> readList()
{
    qdx_Device_List_t* list = nullptr;
    EXPECT_EQ(0u, qdx_device_list_create(&list));
    uint32_t n = 0;
    EXPECT_EQ(0u, qdx_device_list_size(list, &n));
    std::vector<ListEntry> entries;
    for (uint32_t i = 0; i < n; ++i)
    {
        qdx_Device_List_Entry_t e{};
        EXPECT_EQ(0u, qdx_device_list_entry(list, i, &e));
        entries.push_back({static_cast<uint32_t>(e.shield_type), e.uuid});
    }
    // Valid indices run from 0 to n - 1, so n is the first one refused. With an empty list this
    // probes index 0.
    qdx_Device_List_Entry_t beyond{};
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_device_list_entry(list, n, &beyond));
    EXPECT_EQ(0u, qdx_device_list_destroy(list));
    return entries;
}

class BoardListTest : public SimTest
{
};

// Pins the binary layout that callers in other languages may depend on: four bytes of shield type,
// then the text of the uuid with no gap.
TEST_F(BoardListTest, EntryLayoutIsShieldTypeThenUuidAtByteFour)
{
    qdx_Device_List_t* list = nullptr;
    ASSERT_EQ(0u, qdx_device_list_create(&list));
    qdx_Device_List_Entry_t e{};
    ASSERT_EQ(0u, qdx_device_list_entry(list, 0, &e));
    int32_t shield = 0;
    // Copying the raw bytes reads the first field without going through its declared type. Entry 0
    // is the ZR4310 board, whose shield type is 512.
    std::memcpy(&shield, &e, 4);
    EXPECT_EQ(512, shield);
    EXPECT_STREQ(e.uuid, reinterpret_cast<const char*>(&e) + 4);
    qdx_device_list_destroy(list);
}

// The order matters as well as the count, since other tests take the first entry by index.
TEST_F(BoardListTest, EveryBoardKindIsAttachedAtStart)
{
    const auto entries = readList();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(512u, entries[0].shieldType);
    EXPECT_EQ(513u, entries[1].shieldType);
    EXPECT_EQ(514u, entries[2].shieldType);
    EXPECT_EQ(1025u, entries[3].shieldType);
    for (const auto& e : entries)
    {
        EXPECT_FALSE(e.uuid.empty());
    }
}

void countChange(void* user)
{
    ++*static_cast<int*>(user);
}

TEST_F(BoardListTest, HotPlugChangesTheListAndCallsBack)
{
    int changes = 0;
    // The address of the counter is handed back to countChange as its user argument on each call.
    qdx_sim_set_change_callback(countChange, &changes);
    char uuid[QDX_DEVICE_UUID_SIZE] = {};
    // Without a uuid the simulator picks one and writes it to the buffer. The new board joins the
    // end of the list, which is why back() finds it.
    ASSERT_EQ(0u, qdx_sim_plug(QDX_SHIELD_TYPE_ZR4330, nullptr, uuid));
    EXPECT_EQ(1, changes);
    auto entries = readList();
    ASSERT_EQ(5u, entries.size());
    EXPECT_EQ(uuid, entries.back().uuid);
    EXPECT_EQ(514u, entries.back().shieldType);

    // A uuid already in the list is refused even for another kind of board, and 999 is no known
    // shield type. Neither failure may call back: the counter goes from 1 to exactly 2 with the
    // unplugging below.
    EXPECT_EQ(QDX_ERROR_DEVICE_BUSY, qdx_sim_plug(QDX_SHIELD_TYPE_ZR4310, uuid, nullptr));
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_sim_plug(999, "x", nullptr));

    // Removing the first entry moves the others up, so the ZR4311P board (513) becomes entry 0.
    ASSERT_EQ(0u, qdx_sim_unplug(entries[0].uuid.c_str()));
    EXPECT_EQ(2, changes);
    entries = readList();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(513u, entries[0].shieldType);
    EXPECT_EQ(QDX_ERROR_DEVICE_NOT_FOUND, qdx_sim_unplug("no such board"));

    qdx_sim_unplug_all();
    EXPECT_TRUE(readList().empty());
}

TEST_F(BoardListTest, OpeningChecksTheBoard)
{
    qdx_Device_t* device = nullptr;
    // A failed open leaves the handle null, and the code it returns is also kept as the error
    // state until it is fetched.
    EXPECT_EQ(QDX_ERROR_DEVICE_NOT_FOUND, qdx_device_open("no such board", &device));
    EXPECT_EQ(nullptr, device);
    EXPECT_EQ(QDX_ERROR_DEVICE_NOT_FOUND, qdx_error_get_and_clear());
    // The Doppler board speaks another protocol.
    EXPECT_EQ(QDX_ERROR_FIRMWARE_NOT_SUPPORTED,
              qdx_device_open(uuidOf(QDX_SHIELD_TYPE_ZD5200).c_str(), &device));
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4310);
    ASSERT_EQ(0u, qdx_device_open(uuid.c_str(), &device));
    // A board has one handle at a time. The second open is refused while the first handle lives
    // and succeeds once that is closed; closing null counts as success.
    qdx_Device_t* second = nullptr;
    EXPECT_EQ(QDX_ERROR_DEVICE_BUSY, qdx_device_open(uuid.c_str(), &second));
    EXPECT_EQ(0u, qdx_device_close(device));
    ASSERT_EQ(0u, qdx_device_open(uuid.c_str(), &second));
    EXPECT_EQ(0u, qdx_device_close(second));
    EXPECT_EQ(0u, qdx_device_close(nullptr));
}

// One row per chip. The shield type selects the board to open, while the device type is what the
// opened handle must report.
struct ChipCase
{
    uint32_t shieldType;
    const char* chip;
    uint32_t numRx;
    uint32_t numTx;
    uint32_t deviceType;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChipCase. Failures then show the chip name instead of raw bytes.
void PrintTo(const ChipCase& c, std::ostream* os)
{
    *os << c.chip;
}

class ChipInfoTest : public SimTest, public ::testing::WithParamInterface<ChipCase>
{
};

TEST_P(ChipInfoTest, ReportsChipAntennasFirmwareAndType)
{
    const ChipCase c = GetParam();
    auto device = open(c.shieldType);
    ASSERT_TRUE(device);
    qdx_Device_Info_t info{};
    ASSERT_EQ(0u, qdx_device_get_info(device.get(), &info));
    // The trailing space makes the match cover the whole chip name: for "ZR4311P" eight characters
    // are compared, so a longer name starting the same way fails.
    EXPECT_EQ(std::string(c.chip) + " ", std::string(info.description).substr(0, std::strlen(c.chip) + 1));
    EXPECT_EQ(c.numRx, info.num_rx_antennas);
    EXPECT_EQ(c.numTx, info.num_tx_antennas);
    // Wide enough for a 60.5 GHz centre and a few GHz of chirp.
    EXPECT_LE(info.min_rf_frequency_hz, 58000000000ull);
    EXPECT_GE(info.max_rf_frequency_hz, 63000000000ull);
    EXPECT_EQ(c.numRx, qdx_device_get_num_rx_antennas(device.get()));
    EXPECT_EQ(c.numTx, qdx_device_get_num_tx_antennas(device.get()));
    uint32_t type = 0;
    ASSERT_EQ(0u, qdx_device_get_type(device.get(), &type));
    EXPECT_EQ(c.deviceType, type);

    // The version is changed while the handle is already open, so the query has to give the
    // current 3.4.17 and not a value remembered from opening.
    ASSERT_EQ(0u, qdx_sim_set_firmware_version(uuidOf(c.shieldType).c_str(), 3, 4, 17));
    qdx_Firmware_Info_t firmware{};
    ASSERT_EQ(0u, qdx_device_get_firmware_info(device.get(), &firmware));
    EXPECT_EQ(3u, firmware.version_major);
    EXPECT_EQ(4u, firmware.version_minor);
    EXPECT_EQ(17u, firmware.version_build);
    EXPECT_GT(std::strlen(firmware.description), 0u);
}

// The Doppler board has no row because qdx_device_open refuses it.
INSTANTIATE_TEST_SUITE_P(Chips, ChipInfoTest,
                         ::testing::Values(ChipCase{512, "ZR4310", 3, 1, QDX_DEVICE_TYPE_ZR4310},
                                           ChipCase{513, "ZR4311P", 1, 1, QDX_DEVICE_TYPE_ZR4311P},
                                           ChipCase{514, "ZR4330", 4, 2, QDX_DEVICE_TYPE_ZR4330}));

TEST_F(BoardListTest, DummyDevicesAnswerTheirChipWithoutHardware)
{
    // A dummy knows the properties of its chip but has no board behind it, so antenna counts work
    // and stopping an acquisition fails with a device requirement.
    qdx_Device_t* dummy = qdx_device_create_dummy(QDX_DEVICE_TYPE_ZR4310);
    ASSERT_NE(nullptr, dummy);
    EXPECT_EQ(3u, qdx_device_get_num_rx_antennas(dummy));
    qdx_Device_Config_t config{};
    ASSERT_EQ(0u, qdx_device_get_default_application_config(QDX_DEVICE_TYPE_ZR4310,
                                                            QDX_APPLICATION_SEGMENTATION, &config));
    int stopped = 1;
    EXPECT_EQ(QDX_ERROR_DEVICE_REQUIREMENT, qdx_device_stop_acquisition(dummy, &stopped));
    // Clears what the refused stop may have left, so that the next check sees only the error set
    // by hand.
    qdx_error_get_and_clear();
    // Destroying leaves the caller's error state alone.
    qdx_error_set_internal("f", "g", 7, QDX_ERROR_ALLOCATION);
    qdx_device_destroy(dummy);
    qdx_device_destroy(nullptr);
    EXPECT_EQ(QDX_ERROR_ALLOCATION, qdx_error_get_and_clear());

    // Creation returns a pointer and the antenna count a number, so neither can return a code.
    // Null and 0 signal failure, and the error state tells why.
    EXPECT_EQ(nullptr, qdx_device_create_dummy(99));
    EXPECT_EQ(QDX_ERROR_DOMAIN, qdx_error_get_and_clear());
    EXPECT_EQ(0u, qdx_device_get_num_rx_antennas(nullptr));
    EXPECT_EQ(QDX_ERROR_NULL_POINTER, qdx_error_get_and_clear());
}

// Every code the boards answer has a text of its own.
TEST_F(BoardListTest, EveryCodeHasItsText)
{
    const uint32_t codes[] = {QDX_ERROR_DOMAIN,
                              QDX_ERROR_NULL_POINTER,
                              QDX_ERROR_INVALID_CONFIG,
                              QDX_ERROR_ALLOCATION,
                              QDX_ERROR_TEMPERATURE_NOT_SUPPORTED,
                              QDX_ERROR_COMMUNICATION,
                              QDX_ERROR_DEVICE_NOT_FOUND,
                              QDX_ERROR_COMMUNICATION_LOST,
                              QDX_ERROR_DEVICE_BUSY,
                              QDX_ERROR_FRAME_TIMEOUT,
                              QDX_ERROR_FIFO_OVERFLOW,
                              QDX_ERROR_FIRMWARE_NOT_SUPPORTED,
                              QDX_ERROR_DEVICE_REQUIREMENT,
                              QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED};
    // The fallback text for a code without an entry. A listed code that yields the same text has
    // no text of its own.
    const std::string unknown = qdx_error_text(0x1FFFFu);
    std::vector<std::string> seen;
    for (uint32_t code : codes)
    {
        const std::string text = qdx_error_text(code);
        EXPECT_NE(unknown, text) << std::hex << code;
        // The texts are held as strings, so this compares contents: two codes sharing one wording
        // fail even if their pointers differ.
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), text)) << text;
        seen.push_back(text);
    }
    EXPECT_STREQ("No compatible device found - Firmware not supported",
                 qdx_error_text(QDX_ERROR_FIRMWARE_NOT_SUPPORTED));
}

TEST_F(BoardListTest, UnpluggedBoardReportsLostConnection)
{
    // The uuid is fetched first because the board leaves the list when unplugged, and it is needed
    // again to plug the same board back in.
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4311P);
    auto device = open(QDX_SHIELD_TYPE_ZR4311P);
    configure(device.get(), standardMetrics(0x1u));
    ASSERT_EQ(0u, qdx_sim_unplug(uuid.c_str()));
    float value = 0.0f;
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_device_get_temperature(device.get(), &value));
    int stopped = 1;
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_device_stop_acquisition(device.get(), &stopped));
    qdx_Device_Config_t config{};
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_device_get_config(device.get(), &config));
    // Plugged in again, the board can be opened anew.
    ASSERT_EQ(0u, qdx_sim_plug(QDX_SHIELD_TYPE_ZR4311P, uuid.c_str(), nullptr));
    // The old handle is still held at this point, yet the returned board counts as free and
    // opening it gives 0 instead of busy.
    qdx_Device_t* again = nullptr;
    EXPECT_EQ(0u, qdx_device_open(uuid.c_str(), &again));
    qdx_device_close(again);
}

} // namespace
