/*
 * Runs the C++ wrapper around the qdx calls, and the broker built on it, against simulated boards
 * instead of hardware. Operations that return a text give null on success, those that return a
 * code give 0, and the rest return a value together with one of the two. The simulator keeps its
 * state for the whole process, so each test starts from a reset with no board plugged in and plugs
 * what it needs. Handles obtained directly from the wrapper are destroyed by hand, those built on
 * a device before the device itself.
 */
#include "Broker.h"
#include "QdxKit.h"

#include "qdx/radar_segmentation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qdx/sim.h"

namespace
{

class SdkFacade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
    }
    // Injected errors would otherwise outlast the test, as they belong to the process and not to
    // the fixture.
    void TearDown() override { qdx_sim_clear_all_errors(); }

    // Plugs in a board and returns the uuid the simulator gave it. The check is not fatal because
    // an ASSERT is not possible in a function that returns a value.
    std::string plug(uint32_t shield)
    {
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        EXPECT_EQ(qdx_sim_plug(shield, nullptr, uuid), 0u);
        return uuid;
    }

    QdxKit sdk;
};

TEST_F(SdkFacade, DeviceListGivesShieldTypeAndUuidOfEveryBoard)
{
    const std::string fmcw = plug(QDX_SHIELD_TYPE_ZR4330);
    const std::string doppler = plug(QDX_SHIELD_TYPE_ZD5200);
    const auto list = sdk.radarDeviceList();
    ASSERT_TRUE(list.ok()) << list.error;
    const auto size = sdk.deviceListSize(list.value);
    ASSERT_TRUE(size.ok());
    ASSERT_EQ(size.value, 2u);
    // Keyed by uuid, so the test does not depend on the order in which the boards are listed.
    std::map<std::string, uint32_t> found;
    for (uint32_t i = 0; i < size.value; ++i)
    {
        const auto entry = sdk.deviceListEntry(list.value, i);
        ASSERT_TRUE(entry.ok());
        found[entry.value.uuid] = entry.value.shield_type;
    }
    EXPECT_EQ(found[fmcw], uint32_t(QDX_SHIELD_TYPE_ZR4330));
    EXPECT_EQ(found[doppler], uint32_t(QDX_SHIELD_TYPE_ZD5200));
    // With two entries the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(sdk.deviceListEntry(list.value, 2).ok());
    EXPECT_EQ(sdk.destroyDeviceList(list.value), nullptr);
}

TEST_F(SdkFacade, FailuresComeBackAsTheSdkTextsAndCodes)
{
    // Codes, with the text callers show as details.
    const auto missing = sdk.createDevice("no-such-board");
    EXPECT_NE(missing.code, 0u);
    EXPECT_EQ(missing.value, nullptr);
    EXPECT_STREQ(sdk.errorText(0x11010), "No compatible device found - Firmware not supported");

    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_LIST_CREATE, nullptr, QDX_ERROR_COMMUNICATION_LOST, 1);
    const auto list = sdk.radarDeviceList();
    ASSERT_FALSE(list.ok());
    // Compares the characters, not the pointers: the failed call must carry the same text that its
    // code translates to.
    EXPECT_STREQ(list.error, sdk.errorText(QDX_ERROR_COMMUNICATION_LOST));

    // A Doppler board is no FMCW board.
    const std::string doppler = plug(QDX_SHIELD_TYPE_ZD5200);
    // The uuid exists but belongs to the wrong kind of board; the code is the one whose text was
    // checked above.
    EXPECT_EQ(sdk.createDevice(doppler.c_str()).code, 0x11010u);

    // Operations that report through the error state only.
    qdx_RS_Config_t bad{};
    const auto spectrum = sdk.createRangeSpectrum(bad);
    EXPECT_FALSE(spectrum.ok());
    EXPECT_EQ(spectrum.value, nullptr);
    EXPECT_FALSE(sdk.vectorMean(nullptr).ok());
    EXPECT_FALSE(sdk.numRxAntennas(nullptr).ok());
}

TEST_F(SdkFacade, AnFmcwBoardOpensConfiguresAndDeliversFrames)
{
    const std::string uuid = plug(QDX_SHIELD_TYPE_ZR4310);
    // The scale applies to the whole process, so the test sets it back to 1.0 at its end.
    qdx_sim_time_set_scale(50.0);
    const auto opened = sdk.createDevice(uuid.c_str());
    ASSERT_EQ(opened.code, 0u);
    qdx_Device_t* device = opened.value;
    ASSERT_NE(device, nullptr);

    const auto info = sdk.deviceInfo(device);
    ASSERT_TRUE(info.ok());
    // Seven characters cover the name and the space after it, so the rest of the description is
    // free to vary.
    EXPECT_EQ(std::strncmp(info.value.description, "ZR4310 ", 7), 0);
    EXPECT_EQ(sdk.numRxAntennas(device).value, 3u);

    const auto type = sdk.deviceType(device);
    ASSERT_TRUE(type.ok());
    qdx_Device_Config_t config{};
    // The defaults depend on the device type, so the type is read first and the configuration
    // filled before it is applied.
    ASSERT_EQ(sdk.defaultApplicationConfig(type.value, QDX_APPLICATION_SEGMENTATION, config), nullptr);
    ASSERT_EQ(sdk.setDeviceConfig(device, config), nullptr);
    const auto prt = sdk.pulseRepetitionTime(config);
    ASSERT_TRUE(prt.ok());
    EXPECT_GT(prt.value, 0.f);

    qdx_Frame_R_t* frame = nullptr;
    // Each set bit of the mask is one receiving antenna, so a mask of 7 gives 3. The frame must
    // have the dimensions of the configuration just applied.
    const auto created = sdk.createFrame(uint8_t(__builtin_popcount(config.rx_mask)),
                                         config.num_chirps_per_frame, config.num_samples_per_chirp);
    ASSERT_TRUE(created.ok());
    frame = created.value;
    // Starting with the timeout code lets the loop begin. It then ends on success or on any other
    // error, and after 100 timeouts at the latest.
    uint32_t code = QDX_ERROR_FRAME_TIMEOUT;
    for (int attempt = 0; attempt < 100 && code == QDX_ERROR_FRAME_TIMEOUT; ++attempt)
        code = sdk.nextFrameTimeout(device, frame, 30);
    EXPECT_EQ(code, 0u) << sdk.errorText(code);

    const auto axis = sdk.rangeAxis(1.f, 256, config.num_samples_per_chirp, sdk.bandwidth(config).value);
    ASSERT_TRUE(axis.ok());
    EXPECT_GT(axis.value.max, axis.value.min);

    const auto stopped = sdk.stopAcquisition(device);
    EXPECT_TRUE(stopped.ok());
    float celsius = 0;
    EXPECT_EQ(sdk.temperature(device, celsius), 0u);
    EXPECT_EQ(sdk.destroyFrame(frame), nullptr);
    EXPECT_EQ(sdk.destroyDevice(device), nullptr);
    qdx_sim_time_set_scale(1.0);
}

} // namespace

namespace
{

TEST_F(SdkFacade, PresenceSensingAndSegmentationRunOnAFrameOfTheBoard)
{
    const std::string uuid = plug(QDX_SHIELD_TYPE_ZR4310);
    qdx_sim_time_set_scale(50.0);
    const auto opened = sdk.createDevice(uuid.c_str());
    ASSERT_EQ(opened.code, 0u);
    const uint32_t type = sdk.deviceType(opened.value).value;

    qdx_Device_Config_t device{};
    qdx_Segmentation_Config_t segmentation{};
    // Fills the settings of the board and of the algorithm together, and creates the vector of
    // segment angles, which the test has to destroy itself further down.
    ASSERT_EQ(sdk.segmentationDefaultConfig(type, device, segmentation), nullptr);
    ASSERT_NE(segmentation.segments_degrees, nullptr);
    ASSERT_EQ(sdk.setDeviceConfig(opened.value, device), nullptr);

    Broker broker(&sdk);
    auto frame = broker.createFrame(uint8_t(__builtin_popcount(device.rx_mask)), device.num_chirps_per_frame,
                                    device.num_samples_per_chirp);
    ASSERT_TRUE(frame);
    uint32_t code = QDX_ERROR_FRAME_TIMEOUT;
    for (int attempt = 0; attempt < 100 && code == QDX_ERROR_FRAME_TIMEOUT; ++attempt)
        code = sdk.nextFrameTimeout(opened.value, frame.get(), 30);
    ASSERT_EQ(code, 0u);

    const auto handle = sdk.createSegmentation(segmentation);
    ASSERT_TRUE(handle.ok()) << handle.error;
    // One result per segment angle, so the length is taken from that vector.
    auto segments = broker.createVector(segmentation.segments_degrees->len);
    // Only the low byte of the field is used as the number of rows: 0x105 would give 5.
    auto tracks = broker.createMatrix(segmentation.max_num_tracks & 0xFF, 4);
    EXPECT_EQ(sdk.runSegmentation(handle.value, broker.frameCube(frame).get(), segments.get(), tracks.get()),
              nullptr);
    // A missing cube has to come back as an error text.
    EXPECT_NE(sdk.runSegmentation(handle.value, nullptr, segments.get(), tracks.get()), nullptr);
    EXPECT_EQ(sdk.destroySegmentation(handle.value), nullptr);
    EXPECT_EQ(sdk.destroyVector(segmentation.segments_degrees), nullptr);

    qdx_PresenceSensing_Config_t presence{};
    // The board settings written here are not applied: the frame at hand was taken with the
    // segmentation settings and is used again.
    ASSERT_EQ(sdk.presenceSensingDefaultConfig(type, device, presence), nullptr);
    const auto sensing = sdk.createPresenceSensing(presence);
    ASSERT_TRUE(sensing.ok()) << sensing.error;
    qdx_PresenceSensing_Result_t result{};
    // Takes the matrix of a single antenna, where segmentation took the cube of all of them.
    EXPECT_EQ(sdk.runPresenceSensing(sensing.value, broker.antennaMatrix(frame, 0).get(), result), nullptr);
    EXPECT_EQ(sdk.destroyPresenceSensing(sensing.value), nullptr);
    EXPECT_EQ(sdk.destroyDevice(opened.value), nullptr);
    qdx_sim_time_set_scale(1.0);
}

TEST_F(SdkFacade, DopplerFramesSizedByTheBrokerAndTheCwControllerOfAnFmcwBoard)
{
    // The uuid is not needed, as velumeCreate() takes no argument to choose a board by.
    plug(QDX_SHIELD_TYPE_ZD5200);
    qdx_sim_time_set_scale(50.0);
    const auto doppler = sdk.velumeCreate();
    ASSERT_EQ(doppler.code, 0u);
    qdx_Velume_Config_t config{};
    ASSERT_EQ(sdk.velumeDefaultConfig(doppler.value, config), 0u);
    ASSERT_EQ(sdk.velumeSetConfig(doppler.value, config), 0u);
    Broker broker(&sdk);
    // Comes after the configuration is set, because the broker gets only the device handle to work
    // out the frame size from.
    auto frame = broker.createVelumeFrame(doppler.value);
    ASSERT_TRUE(frame);
    EXPECT_EQ(sdk.velumeNextFrame(doppler.value, frame.get()), 0u);
    EXPECT_TRUE(broker.velumeFrameMatrix(frame, 0));
    EXPECT_EQ(sdk.velumeDestroy(doppler.value), nullptr);
    // Without a device there is no size to ask for, and the result is an empty holder.
    EXPECT_FALSE(broker.createVelumeFrame(nullptr));

    const std::string fmcw = plug(QDX_SHIELD_TYPE_ZR4330);
    const auto device = sdk.createDevice(fmcw.c_str());
    ASSERT_EQ(device.code, 0u);
    // The controller works on the opened device, so it is destroyed first at the end.
    const auto cw = sdk.cwCreate(device.value);
    ASSERT_EQ(cw.code, 0u);
    qdx_CW_Default_Config_t defaults{};
    EXPECT_EQ(sdk.cwDefaultConfig(cw.value, defaults), nullptr);
    EXPECT_EQ(sdk.cwStartEmission(cw.value), nullptr);
    EXPECT_TRUE(sdk.cwIsEmissionActive(cw.value).value);
    EXPECT_EQ(sdk.cwTemperature(cw.value).code, 0u);
    EXPECT_EQ(sdk.cwStopEmission(cw.value), nullptr);
    EXPECT_EQ(sdk.cwDestroy(cw.value), nullptr);
    // A null handle is answered with an error text, like the null arguments in the tests above.
    EXPECT_NE(sdk.cwSetDac(nullptr, 1), nullptr);
    EXPECT_EQ(sdk.destroyDevice(device.value), nullptr);
    qdx_sim_time_set_scale(1.0);
}

} // namespace
