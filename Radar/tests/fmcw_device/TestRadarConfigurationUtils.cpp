// Conversions between the FMCW configuration and the SDK's records.
#include "DeviceTestSupport.h"
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>

using namespace DeviceTest;

namespace
{
// Shares one converter, a configuration tied to no device and an event log. A test fills the
// configuration by hand, runs a conversion and then reads the record, the captured log or the
// raised events.
class RadarConfigurationUtilsTest : public SimBoards
{
protected:
    // The body runs after all members are built, so the log, though declared last, can already
    // watch the converter.
    RadarConfigurationUtilsTest() { events.watch(&utils); }

    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDeviceConfiguration cfg{nullptr};
    EventLog events;
};

TEST_F(RadarConfigurationUtilsTest, DeviceRecordFromParametersAndMetrics)
{
    RadarDeviceParameters& p = *cfg.parameters();
    p.setNumSamplesPerChirp(128);
    p.setNumChirpsPerFrame(32);
    p.setFrameRepetitionTimeS(0.2f);
    p.setLowerFrequencyHz(60000000000ull);
    p.setUpperFrequencyHz(61000000000ull);
    p.setChirpRepetitionTimeS(0.0005f);
    p.setMimoMode(QStringLiteral("tdm"));
    Metrics& m = *cfg.metrics();
    m.setSampleRateHz(1000000);
    m.setTxPowerLevel(31);
    m.setIfGainDB(33);
    // Indexes count from one and index i sets bit i-1: {1, 3} gives 1 + 4 = 5 in the record's Rx
    // mask, and {1} gives 1 for Tx.
    m.rx()->setFromIndexes({1, 3});
    m.tx()->setFromIndexes({1});

    qdx_Device_Config_t record{};
    utils.setupSdkDeviceConfiguration(cfg, record);
    EXPECT_EQ(record.num_samples_per_chirp, 128u);
    EXPECT_EQ(record.num_chirps_per_frame, 32u);
    EXPECT_FLOAT_EQ(record.frame_repetition_time_s, 0.2f);
    EXPECT_EQ(record.lower_frequency_hz, 60000000000ull);
    EXPECT_EQ(record.upper_frequency_hz, 61000000000ull);
    EXPECT_FLOAT_EQ(record.chirp_repetition_time_s, 0.0005f);
    EXPECT_EQ(record.sample_rate_hz, 1000000u);
    EXPECT_EQ(record.tx_power_level, 31u);
    EXPECT_EQ(record.if_gain_db, 33u);
    EXPECT_EQ(record.rx_mask, 5u);
    EXPECT_EQ(record.tx_mask, 1u);
    EXPECT_EQ(record.mimo_mode, QDX_MIMO_TDM);
    EXPECT_FLOAT_EQ(RadarConfigurationUtils::calculateBandwidth(p), 1e9f);
}

TEST_F(RadarConfigurationUtilsTest, UnknownMimoModesFallBackToOffWithAWarning)
{
    // Names are matched exactly: an empty name, the upper-case spelling and an unlisted mode all
    // end as off.
    for (const QString& name : {QString(), QStringLiteral("TDM"), QStringLiteral("bpm")})
    {
        // A new capture per name, so that the warning of an earlier name cannot satisfy this one.
        LogCapture log;
        cfg.parameters()->setMimoMode(name);
        qdx_Device_Config_t record{};
        // A stale value shows that off is really written and not just left over from the zeroed
        // record.
        record.mimo_mode = 7;
        utils.setupSdkDeviceConfiguration(cfg, record);
        EXPECT_EQ(record.mimo_mode, QDX_MIMO_OFF) << name.toStdString();
        EXPECT_TRUE(log.contains(
            QtWarningMsg,
            QStringLiteral(
                "Current mimo mode from configuration does not fit into any defined type by SDK")));
    }

    LogCapture log;
    qdx_Device_Config_t record{};
    // The same fallback in the other direction. The name starts as tdm, so off can only come from
    // the parse.
    record.mimo_mode = 2;
    cfg.parameters()->setMimoMode(QStringLiteral("tdm"));
    utils.parseDeviceConfig(cfg.parameters(), record);
    EXPECT_EQ(cfg.parameters()->mimoMode(), QStringLiteral("off"));
    EXPECT_TRUE(
        log.contains(QtWarningMsg, QStringLiteral("Current mimo mode from SDK configuration does not fit "
                                                  "into any defined type by configuration")));
}

TEST_F(RadarConfigurationUtilsTest, ParametersFromADeviceRecord)
{
    const qdx_Device_Config_t record{1000000,        0x5u, 0x3u, 31,      33,   60020000000ull,
                                     61020000000ull, 128,  64,   0.0005f, 0.1f, QDX_MIMO_TDM};
    // Index 3 is mask 4 while the record carries 0x5, so a parse that touched the metrics would
    // show.
    cfg.metrics()->rx()->setFromIndexes({3});
    utils.parseDeviceConfig(cfg.parameters(), record);
    const RadarDeviceParameters& p = *cfg.parameters();
    EXPECT_EQ(p.numSamplesPerChirp(), 128u);
    EXPECT_EQ(p.numChirpsPerFrame(), 64u);
    EXPECT_FLOAT_EQ(p.frameRepetitionTimeS(), 0.1f);
    EXPECT_EQ(p.lowerFrequencyHz(), 60020000000ull);
    EXPECT_EQ(p.upperFrequencyHz(), 61020000000ull);
    EXPECT_FLOAT_EQ(p.chirpRepetitionTimeS(), 0.0005f);
    EXPECT_EQ(p.mimoMode(), QStringLiteral("tdm"));
    // Two Tx antennas take turns: same antenna again after two chirps.
    EXPECT_FLOAT_EQ(p.pulseRepetitionTimeS(), 0.001f);
    // The metrics keep their antennas.
    EXPECT_EQ(cfg.metrics()->rx()->mask(), 4u);
    EXPECT_EQ(events.size(), 0);

    // Null parameters are accepted and raise nothing. The call stands before the injection, so it
    // cannot use up the single error meant for the next one.
    utils.parseDeviceConfig(nullptr, record);
    qdx_sim_inject_error(QDX_SIM_OP_PULSE_REPETITION_TIME, nullptr, QDX_ERROR_INVALID_CONFIG, 1);
    utils.parseDeviceConfig(cfg.parameters(), record);
    EXPECT_EQ(events.messages(), QStringList{QStringLiteral("Failed to get Pulse Repetition Time")});
    EXPECT_EQ(events.events().first().details, QString::fromUtf8(sdk.errorText(QDX_ERROR_INVALID_CONFIG)));
}

TEST_F(RadarConfigurationUtilsTest, CountsOnlyTheLowFourBits)
{
    // 0b10110 has bits 1, 2 and 4 set; bit 4 lies above the four that count, which leaves 2. For
    // the same reason 0xFF gives 4, not 8.
    EXPECT_EQ(RadarConfigurationUtils::countEnabledAntennas(0b10110u), 2u);
    EXPECT_EQ(RadarConfigurationUtils::countEnabledAntennas(0xFFu), 4u);
    EXPECT_EQ(RadarConfigurationUtils::countEnabledAntennas(0u), 0u);
}

TEST_F(RadarConfigurationUtilsTest, FramesOfTheConfiguredSize)
{
    cfg.metrics()->rx()->setFromIndexes({1, 2, 3});
    cfg.metrics()->tx()->setFromIndexes({1, 2});
    cfg.parameters()->setNumChirpsPerFrame(16);
    cfg.parameters()->setNumSamplesPerChirp(32);
    qdx_Frame_R_t* frame = nullptr;
    // One matrix per Rx/Tx pair: 3 x 2 = 6, with chirps as rows and samples as columns. The count
    // is asserted before mat[5] is indexed.
    ASSERT_TRUE(utils.createFrame(&cfg, frame));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->num_rx, 6);
    EXPECT_EQ(frame->mat[5].rows, 16u);
    EXPECT_EQ(frame->mat[5].cols, 32u);
    frame->mat[2].data[3] = 1.5f;

    // Clearing zeroes the matrix count and the samples but keeps the storage, so the marker's
    // place can still be read.
    utils.clearFrame(frame);
    EXPECT_EQ(frame->num_rx, 0);
    EXPECT_EQ(frame->mat[2].data[3], 0.0f);
    frame->num_rx = 6; // the matrices are still there for the release
    utils.destroyFrame(frame);
    EXPECT_EQ(frame, nullptr);
    // Destroying has set the caller's pointer to null, and both calls accept a null frame without
    // an event.
    utils.destroyFrame(frame);
    utils.clearFrame(frame);
    EXPECT_EQ(events.size(), 0);

    // A missing configuration gets a details text of its own; zero chirps fail in the creation
    // itself. Each raises one event and leaves the pointer null.
    EXPECT_FALSE(utils.createFrame(nullptr, frame));
    cfg.parameters()->setNumChirpsPerFrame(0);
    EXPECT_FALSE(utils.createFrame(&cfg, frame));
    EXPECT_EQ(frame, nullptr);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.events()[0].message, QStringLiteral("Failed to create frame"));
    EXPECT_EQ(events.events()[0].details, QStringLiteral("Device Configuration is NULL"));
    EXPECT_EQ(events.events()[1].message, QStringLiteral("Failed to create frame"));
    EXPECT_FALSE(events.events()[1].details.isEmpty());
}

TEST_F(RadarConfigurationUtilsTest, PresenceSensingRecordFromTheSettings)
{
    cfg.deviceInfo()->setDeviceType(QDX_DEVICE_TYPE_ZR4310);
    PresenceSensingConfig& ps = *cfg.presencesensing();
    ps.setMinDetectionRange(0.7f);
    ps.setMaxDetectionRange(3.5f);
    ps.setRangeHysteresisPercentage(15.0f);
    ps.setAbsenceConfirmCount(20);
    ps.setPresenceConfirmCount(3);
    qdx_PresenceSensing_Config_t record{};
    utils.setupSdkPresenceSensingConfiguration(cfg, record);
    // The SDK's own leading fields stay its defaults.
    EXPECT_FLOAT_EQ(record.macro_threshold_db, QDX_PRESENCE_SENSING_DEFAULT_MACRO_THRESHOLD_DB);
    EXPECT_FLOAT_EQ(record.min_detection_range_m, 0.7f);
    EXPECT_FLOAT_EQ(record.max_detection_range_m, 3.5f);
    EXPECT_FLOAT_EQ(record.range_hysteresis_percentage, 15.0f);
    EXPECT_EQ(record.absence_confirm_count, 20u);
    EXPECT_EQ(record.presence_confirm_count, 3u);
    EXPECT_EQ(events.size(), 0);

    // This type has no presence sensing defaults in the SDK. The failure is raised as an event,
    // and the record still carries the configured 3.5 m.
    cfg.deviceInfo()->setDeviceType(QDX_DEVICE_TYPE_ZD5200);
    utils.setupSdkPresenceSensingConfiguration(cfg, record);
    EXPECT_EQ(events.messages(),
              QStringList{QStringLiteral("Failed to get default presence sensing configuration from SDK")});
    EXPECT_FLOAT_EQ(record.max_detection_range_m, 3.5f);
}

TEST_F(RadarConfigurationUtilsTest, ChirpTimeAndTranslationFailures)
{
    LogCapture log;
    // Opened straight from the SDK, so the test owns the handle and has to destroy it at the end.
    RadarDeviceBase* handle = sdk.createDevice(kZR4311P).value;
    ASSERT_NE(handle, nullptr);
    const qdx_Device_Config_t record{1000000,        1,  1,  31,      33,   60000000000ull,
                                     60500000000ull, 64, 64, 0.0005f, 0.1f, QDX_MIMO_OFF};
    // 64 samples at 1 MHz take 64 us. The last argument is what a failed call hands back; the next
    // call passes 128 us to tell it from a computed time.
    EXPECT_FLOAT_EQ(utils.getChirpTime(handle, record, 0.0f), 64e-6f);
    // A failed call gives no chirp time: the one known before stays.
    qdx_sim_inject_error(QDX_SIM_OP_CHIRP_TIME, kZR4311P, QDX_ERROR_COMMUNICATION, 1);
    EXPECT_FLOAT_EQ(utils.getChirpTime(handle, record, 128e-6f), 128e-6f);
    EXPECT_EQ(events.messages(), QStringList{QStringLiteral("Cannot get chirp time")});

    cfg.metrics()->setSampleRateHz(1000000); // the other metrics are 0: no configuration
    qdx_Device_Config_t out{};
    EXPECT_FALSE(utils.convertConfiguration(handle, cfg, out));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot translate metrics to config")));
    // The failed translation is only logged here: the count still holds just the chirp time event.
    EXPECT_EQ(events.size(), 1);
    sdk.destroyDevice(handle);
}
} // namespace
