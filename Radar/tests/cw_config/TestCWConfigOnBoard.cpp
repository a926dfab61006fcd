// The CW configuration manager with the real CW controller on a simulated
// ZR4310: the SDK's defaults, sampling-rate limits that keep an apply within
// what the board takes, and a file that goes back onto the board.

#include "../support/SimulatedBoards.h"
#include "CwConfigSignalsAndJson.h"

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWController.h>

#include <Broker.h>
#include <QdxKit.h>

#include "qdx/sim.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Names the simulated board twice: the constructor plugs it in under this identifier and SetUp
// opens it by the same one, so the two uses have to match.
constexpr const char* kBoard = "cw-config-zr4310";

// Each member takes the address of one declared above it, so the declaration order is also the
// construction order: sdk, broker, controller, then config. Destruction runs in reverse, which
// lets config go while the controller it points to still exists.
class CWConfigOnBoard : public ::testing::Test
{
protected:
    CWConfigOnBoard() { RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kBoard}}); }

    // Releases from the inside out: the controller handle was created on the device, so it goes
    // first, and the simulation is reset once nothing is open on it. The device is null if SetUp
    // stopped at createDevice.
    ~CWConfigOnBoard() override
    {
        controller.destroyControllerHandle();
        if (device)
            sdk.destroyDevice(device);
        qdx_sim_reset();
    }

    // The steps that can fail are here and not in the constructor because the ASSERT macros return
    // from the function, which a constructor does not allow.
    void SetUp() override
    {
        const QdxCoded<qdx_Device_t*> opened = sdk.createDevice(kBoard);
        ASSERT_EQ(opened.code, 0u);
        device = opened.value;
        const QdxResult<qdx_Device_Info_t> info = sdk.deviceInfo(device);
        ASSERT_TRUE(info.ok());
        boardInfo = info.value;
        DeviceInfo* deviceInfo = config.deviceInfo();
        // The name is the part of the description before its first space, so "ZR4310 board" would
        // give "ZR4310". The radar type is not set directly; the assertion below checks that it
        // comes out right from these values.
        deviceInfo->setDeviceName(QString::fromLatin1(boardInfo.description).section(QLatin1Char(' '), 0, 0));
        deviceInfo->setNumRxAntennas(static_cast<uint8_t>(boardInfo.num_rx_antennas));
        deviceInfo->setNumTxAntennas(static_cast<uint8_t>(boardInfo.num_tx_antennas));
        ASSERT_EQ(deviceInfo->radarType(), RadarConstants::ZR4310);
        ASSERT_TRUE(controller.createControllerHandle(device));
    }

    QdxKit sdk;
    Broker broker{&sdk};
    RadarCWController controller{&sdk, &broker};
    RangeSpectrumUserSettings rangeSpectrum;
    RadarCWConfig config{&controller, &rangeSpectrum};
    qdx_Device_t* device = nullptr;
    qdx_Device_Info_t boardInfo{};
};
} // namespace

TEST_F(CWConfigOnBoard, DefaultsComeFromTheBoard)
{
    // The spy is attached before the apply so that an event raised during it is counted.
    QSignalSpy failures(&config, &RadarCWConfig::triggerEvent);
    ASSERT_TRUE(config.applyDefaultConfig());
    EXPECT_EQ(failures.count(), 0);

    const RadarDeviceCWConfig& applied = *config.deviceConfig();
    EXPECT_EQ(applied.params()->rfCenterFrequency(), 60.5e9f);
    EXPECT_EQ(applied.params()->dutyCycle(), 100u);
    EXPECT_EQ(applied.params()->rxNumSamples(), 256u);
    EXPECT_EQ(applied.params()->samplingRate(), 1000000u);
    EXPECT_EQ(applied.params()->testSignalMode(), QStringLiteral("Off"));
    EXPECT_EQ(applied.txAntennas()->getEnabled(), (QVector<int>{1}));
    EXPECT_GE(applied.rxAntennas()->getNumberOfEnabled(), 1);
    // The limits are floats, and near 60 GHz neighbouring floats lie 4096 Hz apart. The board's
    // figure is rounded the same way before the exact comparison.
    EXPECT_EQ(applied.limits()->rfCenterFrequencyMin(), static_cast<float>(boardInfo.min_rf_frequency_hz));
    EXPECT_EQ(applied.limits()->rfCenterFrequencyMax(), static_cast<float>(boardInfo.max_rf_frequency_hz));
    EXPECT_GT(applied.limits()->samplingRateMax(), applied.limits()->samplingRateMin());
    EXPECT_FALSE(*config.guiConfig() != applied);
    EXPECT_EQ(rangeSpectrum.numSamples(), 256u);
}

// Without the clamp the board refuses a sampling rate beyond what the ADC
// settings allow.
TEST_F(CWConfigOnBoard, OversamplingKeepsTheRateWithinWhatTheBoardTakes)
{
    ASSERT_TRUE(config.applyDefaultConfig());
    RadarCWParams* gui = config.guiConfig()->params();
    const uint32_t maxBefore = config.guiConfig()->limits()->samplingRateMax();
    ASSERT_GE(maxBefore, gui->samplingRate());

    // Setting the factor is enough, with no apply: the maximum is recomputed from the new ADC
    // settings and the rate follows it down. The rate starts at 1000000, so a new maximum below
    // that is what makes the clamp visible; a higher one would leave the rate where it was.
    gui->setAdcOversamplingFactor(QStringLiteral("8x"));
    const uint32_t max = config.guiConfig()->limits()->samplingRateMax();
    EXPECT_LT(max, maxBefore);
    EXPECT_LT(max, 1000000u);
    EXPECT_EQ(gui->samplingRate(), max);
    QSignalSpy failures(&config, &RadarCWConfig::triggerEvent);
    ASSERT_TRUE(config.applyGuiConfig());
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(config.deviceConfig()->params()->adcOversamplingFactor(), QStringLiteral("8x"));
    EXPECT_EQ(config.deviceConfig()->params()->samplingRate(), max);

    // A rate written directly is not pulled back to the maximum, so the apply fails with one
    // event. The device configuration keeps the last rate that was accepted.
    gui->setSamplingRate(max + 1000);
    EXPECT_FALSE(config.applyGuiConfig());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(1).toString(), QStringLiteral("Cannot apply config for CW "));
    EXPECT_EQ(config.deviceConfig()->params()->samplingRate(), max);
}

TEST_F(CWConfigOnBoard, ASavedFileGoesBackOntoTheBoard)
{
    ASSERT_TRUE(config.applyDefaultConfig());
    RadarDeviceCWConfig* gui = config.guiConfig();
    gui->params()->setDac(40);
    gui->params()->setDutyCycle(30);
    gui->params()->setRxNumSamples(128);
    gui->params()->setTestSignalMode(QStringLiteral("Baseband Test"));
    gui->params()->setTestSignalFrequency(5000.0f);
    gui->params()->setBasebandGainAmplifier(20);
    gui->params()->setBasebandHpCutoffFreq(70);
    gui->params()->setAdcSamplingTime(100);
    // A change to an ADC field can lower the rate to a new maximum, so the rate is written after
    // the sampling time.
    gui->params()->setSamplingRate(200000);
    // Bit 1 stands for antenna 2, which is why the check at the end expects {2}.
    gui->rxAntennas()->setMask(0b10);
    ASSERT_TRUE(config.applyGuiConfig());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board.json"));
    ASSERT_TRUE(config.saveConfig(path));
    // Puts the defaults back between saving and loading. With the DAC at 32 again, the 40 seen at
    // the end can only have come from the file.
    ASSERT_TRUE(config.applyDefaultConfig());
    ASSERT_EQ(config.deviceConfig()->params()->dac(), 32u);

    // Loading fills the GUI configuration; the apply after it is what carries the values to the
    // board.
    ASSERT_TRUE(config.loadConfig(path));
    ASSERT_TRUE(config.applyGuiConfig());
    const RadarDeviceCWConfig& applied = *config.deviceConfig();
    EXPECT_EQ(applied.params()->dac(), 40u);
    EXPECT_EQ(applied.params()->dutyCycle(), 30u);
    EXPECT_EQ(applied.params()->rxNumSamples(), 128u);
    EXPECT_EQ(applied.params()->testSignalMode(), QStringLiteral("Baseband Test"));
    EXPECT_EQ(applied.params()->testSignalFrequency(), 5000.0f);
    EXPECT_EQ(applied.params()->basebandGainAmplifier(), 20u);
    EXPECT_EQ(applied.params()->basebandHpCutoffFreq(), 70u);
    EXPECT_EQ(applied.params()->adcSamplingTime(), 100u);
    EXPECT_EQ(applied.params()->samplingRate(), 200000u);
    EXPECT_EQ(applied.rxAntennas()->getEnabled(), (QVector<int>{2}));
    EXPECT_EQ(rangeSpectrum.numSamples(), 128u);
}

TEST_F(CWConfigOnBoard, WithoutAControllerLimitsAndRateStay)
{
    ASSERT_TRUE(config.applyDefaultConfig());
    // With the handle gone there is nothing to compute new limits from. The same "8x" that lowers
    // the maximum in the test above now leaves both limits and the 1000000 rate alone, and a later
    // apply fails with the usual event.
    ASSERT_TRUE(controller.destroyControllerHandle());
    const uint32_t min = config.guiConfig()->limits()->samplingRateMin();
    const uint32_t max = config.guiConfig()->limits()->samplingRateMax();
    config.guiConfig()->params()->setAdcOversamplingFactor(QStringLiteral("8x"));
    EXPECT_EQ(config.guiConfig()->limits()->samplingRateMin(), min);
    EXPECT_EQ(config.guiConfig()->limits()->samplingRateMax(), max);
    EXPECT_EQ(config.guiConfig()->params()->samplingRate(), 1000000u);

    QSignalSpy failures(&config, &RadarCWConfig::triggerEvent);
    EXPECT_FALSE(config.applyGuiConfig());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(1).toString(), QStringLiteral("Cannot apply config for CW "));
}
