// The CW configuration manager over a scripted configurator: apply, defaults,
// revert, backup, files, and the sampling-rate limits that follow the ADC.

#include "CwConfigSignalsAndJson.h"

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/FMCW/CWMode/Config/IRadarCWConfigurator.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <tuple>

namespace
{
// Values copied at the moment of setConfig(). The configuration arrives by reference and may
// change afterwards, so a test that checks what was sent must look here.
struct Written
{
    uint32_t dac;
    uint32_t dutyCycle;
    uint32_t samplingRate;
    uint32_t rxMask;
    uint32_t txMask;
};

// A board that keeps what it was given, rounding the DAC down to an even
// step so that the read-back is visible, and whose sampling-rate limits
// shrink with the oversampling factor.
class ScriptedBoard : public IRadarCWConfigurator
{
public:
    ScriptedBoard() : m_stored(&m_info) {}

    bool setConfig(RadarDeviceCWConfig& cfg) override
    {
        // The call and its values are logged before the failure switch is looked at, so a test
        // sees refused attempts too; m_stored then keeps its former content.
        calls.append(QStringLiteral("set"));
        written.push_back({cfg.params()->dac(), cfg.params()->dutyCycle(), cfg.params()->samplingRate(),
                           cfg.rxAntennas()->mask(), cfg.txAntennas()->mask()});
        if (failSet)
            return false;
        m_stored.assign(cfg);
        // Clearing the lowest bit turns 15 into 14 and leaves 40 as it is. written keeps the value
        // as sent, so the request and the read-back can be told apart.
        m_stored.params()->setDac(cfg.params()->dac() & ~1u);
        return true;
    }

    bool getConfig(RadarDeviceCWConfig& cfg) override
    {
        calls.append(QStringLiteral("get"));
        if (failGet)
            return false;
        cfg.params()->assign(*m_stored.params());
        cfg.rxAntennas()->assign(*m_stored.rxAntennas());
        cfg.txAntennas()->assign(*m_stored.txAntennas());
        return true;
    }

    bool getDefaultConfig(RadarDeviceCWConfig& cfg) override
    {
        calls.append(QStringLiteral("default"));
        if (failDefault)
            return false;
        // cfg is filled only after the failure switch, so a failed call leaves it as it was. The
        // DAC of 15 is odd, which makes the rounding in setConfig() show up in each test that
        // applies these defaults.
        cfg.txAntennas()->setMask(0b1);
        cfg.rxAntennas()->setMask(0b111);
        cfg.params()->setDutyCycle(100);
        cfg.params()->setRxNumSamples(512);
        cfg.params()->setDac(15);
        cfg.params()->setRfCenterFrequency(60.5e9f);
        cfg.params()->setSamplingRate(1000000);
        cfg.limits()->setRfCenterFrequencyMin(58.0e9f);
        cfg.limits()->setRfCenterFrequencyMax(63.0e9f);
        cfg.limits()->setDacMin(0);
        cfg.limits()->setDacMax(100);
        return true;
    }

    void samplingRateLimits(const qdx_Device_ADC_Config_t& adc, float& min, float& max) override
    {
        // Counted and recorded even when no limits are delivered. In that case min and max keep
        // the values the caller put in.
        ++limitCalls;
        lastAdc = adc;
        if (!deliverLimits)
            return;
        // The code is an exponent of two: 3 gives a factor of 8, hence a minimum of 8004 and a
        // maximum of 250000.75. The fractions let a test see how the manager converts to whole
        // numbers, and 1.0e10 lies above what uint32_t can hold.
        const float factor = static_cast<float>(1u << adc.oversampling);
        min = 1000.5f * factor;
        max = hugeMax ? 1.0e10f : 2.0e6f / factor + 0.75f;
    }

    QStringList calls;
    std::vector<Written> written;
    bool failSet = false;
    bool failGet = false;
    bool failDefault = false;
    bool deliverLimits = true;
    bool hugeMax = false;
    int limitCalls = 0;
    qdx_Device_ADC_Config_t lastAdc{};

private:
    DeviceInfo m_info;
    RadarDeviceCWConfig m_stored;
};

using Event = std::tuple<RadarEventCode, QString, QString>;

// Puts the manager over the scripted board and records its signals. events and updates fill during
// the call under test, because the lambdas run directly in the emitting thread; a test can check
// them as soon as the call returns.
class CWConfigManager : public ::testing::Test
{
protected:
    CWConfigManager()
    {
        // QSignalSpy keeps arguments as QVariant, which needs the enum known by the name used in
        // the signal.
        qRegisterMetaType<RadarEventCode>("RadarEventCode");
        QObject::connect(&config, &RadarCWConfig::triggerEvent,
                         [this](RadarEventCode code, const QString& message, const QString& details) {
                             events.push_back({code, message, details});
                         });
        QObject::connect(&config, &RadarCWConfig::deviceConfigUpdated,
                         [this](RadarDeviceCWConfig* applied) { updates.append(applied); });
        connectBoard(QStringLiteral("ZR4310"), 3, 1);
    }

    void connectBoard(const QString& name, uint8_t rx, uint8_t tx)
    {
        // This DeviceInfo is shared by the GUI and device configurations, so a new name or count
        // takes effect in both without applying anything.
        config.deviceInfo()->setDeviceName(name);
        config.deviceInfo()->setNumRxAntennas(rx);
        config.deviceInfo()->setNumTxAntennas(tx);
    }

    // The state after a connect: the SDK's defaults applied.
    void applyDefaults()
    {
        // ASSERT_TRUE leaves only this helper on failure, not the test that called it. The logs
        // are emptied last so that a test counts its own calls and signals, not those of the
        // setup.
        ASSERT_TRUE(config.applyDefaultConfig());
        board.calls.clear();
        board.written.clear();
        updates.clear();
        events.clear();
    }

    QString file(const QByteArray& content)
    {
        // The counter gives each call its own name, so several inputs can exist side by side. out
        // is closed when it goes out of scope, before the caller can open the path.
        const QString path = dir.filePath(QStringLiteral("input%1.json").arg(++files));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // board and rangeSpectrum come before config because it is built with their addresses and must
    // be destroyed first.
    ScriptedBoard board;
    RangeSpectrumUserSettings rangeSpectrum;
    RadarCWConfig config{&board, &rangeSpectrum};
    std::vector<Event> events;
    QList<RadarDeviceCWConfig*> updates;
    QTemporaryDir dir;
    int files = 0;
};

QJsonObject readJson(const QString& path)
{
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(in.readAll()).object();
}
} // namespace

TEST_F(CWConfigManager, StartsWithDefaultsAndAnEmptyDeviceInfo)
{
    RadarCWConfig fresh(&board, &rangeSpectrum);
    DeviceInfo empty;
    RadarDeviceCWConfig defaults(&empty);
    EXPECT_FALSE(*fresh.guiConfig() != defaults);
    EXPECT_FALSE(*fresh.deviceConfig() != defaults);
    EXPECT_EQ(fresh.deviceInfo()->radarType(), RadarConstants::Unknown);
    EXPECT_EQ(fresh.guiConfig()->deviceInfo(), fresh.deviceInfo());
    EXPECT_EQ(fresh.deviceConfig()->deviceInfo(), fresh.deviceInfo());
    EXPECT_EQ(fresh.userSettings()->rangeSpectrum(), &rangeSpectrum);
    EXPECT_EQ(board.calls, QStringList());
}

TEST_F(CWConfigManager, ApplyingDefaultsTakesWhatTheBoardAccepted)
{
    rangeSpectrum.setNumSamples(8, 8);
    ASSERT_TRUE(config.applyDefaultConfig());
    EXPECT_EQ(board.calls, (QStringList{"default", "set", "get"}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(updates, QList<RadarDeviceCWConfig*>{config.deviceConfig()});

    // 15 was sent, the board kept 14, and both configurations hold 14: they take the read-back,
    // not the request.
    EXPECT_EQ(board.written.at(0).dac, 15u);
    EXPECT_EQ(config.deviceConfig()->params()->dac(), 14u);
    EXPECT_EQ(config.guiConfig()->params()->dac(), 14u);
    EXPECT_FALSE(*config.guiConfig() != *config.deviceConfig());
    EXPECT_EQ(config.deviceConfig()->rxAntennas()->getEnabled(), (QVector<int>{1, 2, 3}));
    EXPECT_EQ(config.deviceConfig()->limits()->dacMax(), 100u);
    EXPECT_EQ(rangeSpectrum.numSamples(), 512u);
    EXPECT_EQ(rangeSpectrum.numChirps(), 1u);
}

TEST_F(CWConfigManager, FailuresReportAndKeepTheDeviceConfiguration)
{
    struct Case
    {
        bool failDefault;
        bool failSet;
        bool failGet;
        QStringList calls;
        QString message;
        // A failed apply on a board that holds none of the configurations
        // yet reads it into the device configuration; when that fails too,
        // nothing is known of the board and it is reported lost.
        RadarEventCode code;
        int updates;
    };
    // In the second row the set fails but the read after it works, so one update is signalled.
    // That board had stored nothing, hence the DAC of 1 and RX mask of 0 checked below. In the
    // third row the set succeeds, then both reads fail, and the device configuration stays at its
    // defaults.
    const std::vector<Case> cases{
        {true, false, false, {"default"}, "Cannot load default config for CW ", RadarEventCode::Error, 0},
        {false,
         true,
         false,
         {"default", "set", "get"},
         "Cannot apply config for CW ",
         RadarEventCode::Error,
         1},
        {false,
         false,
         true,
         {"default", "set", "get", "get"},
         "Cannot apply config for CW ",
         RadarEventCode::DeviceCommunicationError,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message.toStdString() + c.calls.join(',').toStdString());
        // Each case gets its own board and manager: the extra read is expected only while nothing
        // has been applied yet.
        ScriptedBoard failing;
        failing.failDefault = c.failDefault;
        failing.failSet = c.failSet;
        failing.failGet = c.failGet;
        RadarCWConfig manager(&failing, &rangeSpectrum);
        QSignalSpy failures(&manager, &RadarCWConfig::triggerEvent);
        QSignalSpy applied(&manager, &RadarCWConfig::deviceConfigUpdated);

        EXPECT_FALSE(manager.applyDefaultConfig());
        EXPECT_EQ(failing.calls, c.calls);
        ASSERT_EQ(failures.count(), 1);
        EXPECT_EQ(failures.at(0).at(0).value<RadarEventCode>(), c.code);
        EXPECT_EQ(failures.at(0).at(1).toString(), c.message);
        EXPECT_EQ(failures.at(0).at(2).toString().isEmpty(), c.code == RadarEventCode::Error);
        EXPECT_EQ(applied.count(), c.updates);
        EXPECT_EQ(manager.deviceConfig()->params()->dac(), 1u);
        EXPECT_EQ(manager.deviceConfig()->rxAntennas()->mask(), 0u);
        if (c.failDefault)
        {
            EXPECT_EQ(manager.guiConfig()->params()->dac(), 1u);
        }
    }
}

TEST_F(CWConfigManager, AChangeMadeByAListenerReachesTheGuiConfiguration)
{
    applyDefaults();
    // The listener writes to the device configuration during the signal. For 125 to arrive in the
    // GUI configuration, the copy into it has to come after the signal, not before.
    QObject::connect(&config, &RadarCWConfig::deviceConfigUpdated,
                     [](RadarDeviceCWConfig* applied) { applied->frequencyDomainAxis()->setMax(125.0f); });
    config.guiConfig()->params()->setDutyCycle(30);
    ASSERT_TRUE(config.applyGuiConfig());
    EXPECT_EQ(config.deviceConfig()->params()->dutyCycle(), 30u);
    EXPECT_EQ(config.guiConfig()->frequencyDomainAxis()->max(), 125.0f);
}

TEST_F(CWConfigManager, RevertBackupAndReset)
{
    applyDefaults();
    config.guiConfig()->params()->setDac(50);
    config.guiConfig()->rxAntennas()->setMask(0b10);
    config.revertConfig();
    EXPECT_FALSE(*config.guiConfig() != *config.deviceConfig());
    EXPECT_TRUE(board.calls.isEmpty());

    // Three DAC values keep the sources apart: 14 is in the backup, 40 is applied, 60 exists only
    // as an edit. The restore must send 14 to the board.
    config.storeDefault();
    config.guiConfig()->params()->setDac(40);
    ASSERT_TRUE(config.applyGuiConfig());
    EXPECT_EQ(config.deviceConfig()->params()->dac(), 40u);
    config.guiConfig()->params()->setDac(60); // an edit that is thrown away
    board.written.clear();
    EXPECT_TRUE(config.restoreDefault());
    ASSERT_EQ(board.written.size(), 1u);
    EXPECT_EQ(board.written[0].dac, 14u);
    EXPECT_EQ(config.deviceConfig()->params()->dac(), 14u);
    EXPECT_EQ(config.guiConfig()->params()->dac(), 14u);

    config.reset();
    DeviceInfo empty;
    RadarDeviceCWConfig defaults(&empty);
    EXPECT_FALSE(*config.guiConfig() != defaults);
    EXPECT_FALSE(*config.deviceConfig() != defaults);
    EXPECT_EQ(config.deviceConfig()->limits()->dacMax(), 4294967295u);
    board.written.clear();
    config.restoreDefault(); // the backup was reset too
    ASSERT_EQ(board.written.size(), 1u);
    // A default DAC of 1 instead of the 14 stored above. The board holds 0 after rounding, but
    // written has the value as sent.
    EXPECT_EQ(board.written[0].dac, 1u);
    EXPECT_EQ(board.written[0].txMask, 0u);
}

TEST_F(CWConfigManager, RuntimeUpdateFollowsTheDeviceConfiguration)
{
    applyDefaults();
    // Three sample counts are in play: 64 in the GUI edit, 8 in the range spectrum and 512 in the
    // device configuration. Only the last may come out.
    config.guiConfig()->params()->setRxNumSamples(64); // not applied
    rangeSpectrum.setNumSamples(8, 8);
    QSignalSpy runtime(&config, &RadarCWConfig::deviceConfigurationRuntimeUpdated);
    config.runtimeUpdate();
    EXPECT_EQ(runtime.count(), 1);
    EXPECT_EQ(rangeSpectrum.numSamples(), 512u);
    EXPECT_EQ(rangeSpectrum.numChirps(), 1u);
}

TEST_F(CWConfigManager, SavesTheAppliedConfigurationWithTheChipsFileType)
{
    const std::vector<std::pair<QString, QString>> chips{
        {"ZR4330", "ZR4330_CW"}, {"ZR4310", "ZR4310_CW"}, {"ZR4311P", "ZR4311P_CW"}};
    applyDefaults();
    config.guiConfig()->params()->setDac(40); // edited, not applied
    for (const auto& [chip, type] : chips)
    {
        SCOPED_TRACE(chip.toStdString());
        // Only the device name changes between rounds and nothing is applied again, so the type
        // and device_name in the file follow the name at the time of saving.
        connectBoard(chip, 3, 1);
        const QString path = dir.filePath(chip + QStringLiteral(".json"));
        ASSERT_TRUE(config.saveConfig(path));
        const QJsonObject saved = readJson(path);
        EXPECT_EQ(saved.keys(), (QStringList{"cw_scene", "device_info", "json_version"}));
        EXPECT_EQ(saved.value("json_version").toObject(), (QJsonObject{{"type", type}, {"version", "1.0"}}));
        const QJsonObject scene = saved.value("cw_scene").toObject();
        EXPECT_EQ(scene.keys(),
                  (QStringList{"adc", "baseband", "center_frequency_Hz", "dac", "duty_cycle", "rx_antennas",
                               "rx_num_samples", "sampling_rate", "test_signal", "tx_antennas"}));
        EXPECT_EQ(scene.value("dac").toInt(), 14);
        EXPECT_EQ(scene.value("rx_antennas").toArray(), (QJsonArray{1, 2, 3}));
        EXPECT_EQ(saved.value("device_info").toObject().value("device_name").toString(), chip)
            << QJsonDocument(saved.value("device_info").toObject()).toJson().toStdString();
    }
    EXPECT_TRUE(events.empty());

    // A folder that does not exist: false, and the user is told.
    const QString unwritable = dir.filePath(QStringLiteral("missing/config.json"));
    // strerror() supplies the expected ending because its wording depends on the platform.
    EXPECT_FALSE(config.saveConfig(unwritable));
    EXPECT_EQ(events,
              (std::vector<Event>{{RadarEventCode::Error, "Cannot save configuration",
                                   unwritable + ": " + QString::fromLocal8Bit(std::strerror(ENOENT))}}));
    events.clear();

    // A full disk: false, the old file whole, and the user told why.
    ScratchFileSystem fs;
    // This part runs only where the scratch file system could be mounted. The first save leaves a
    // whole file while there is room; after fill() the second must fail and leave that file's
    // contents the same.
    if (fs.mounted())
    {
        connectBoard(chips[0].first, 3, 1);
        const QString onFullDisk = QString::fromStdString(fs.path()) + "/config.json";
        ASSERT_TRUE(config.saveConfig(onFullDisk));
        const std::string before = ScratchFileSystem::contents(onFullDisk.toStdString());
        ASSERT_TRUE(fs.fill());
        events.clear();
        EXPECT_FALSE(config.saveConfig(onFullDisk));
        EXPECT_EQ(ScratchFileSystem::contents(onFullDisk.toStdString()), before);
        EXPECT_EQ(events,
                  (std::vector<Event>{{RadarEventCode::Error, "Cannot save configuration",
                                       onFullDisk + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC))}}));
        events.clear();
    }

    connectBoard(QStringLiteral("N/A"), 3, 1);
    const QString unknown = dir.filePath(QStringLiteral("unknown.json"));
    EXPECT_FALSE(config.saveConfig(unknown));
    EXPECT_FALSE(QFile::exists(unknown));
    EXPECT_EQ(events, (std::vector<Event>{{RadarEventCode::Error, "Unknown radar device", ""}}));
}

TEST_F(CWConfigManager, LoadsASavedFileIntoTheGuiConfiguration)
{
    connectBoard(QStringLiteral("ZR4330"), 3, 1);
    applyDefaults();
    config.guiConfig()->params()->setDutyCycle(25);
    // With 2x the limits become 2001 and 1000000, so the 800000 set next lies inside them. The
    // oversampling comes before the rate because changing it can clamp a rate already set.
    config.guiConfig()->params()->setAdcOversamplingFactor(QStringLiteral("2x"));
    config.guiConfig()->params()->setSamplingRate(800000);
    config.guiConfig()->rxAntennas()->setMask(0b100);
    ASSERT_TRUE(config.applyGuiConfig());
    const QString path = dir.filePath(QStringLiteral("saved.json"));
    ASSERT_TRUE(config.saveConfig(path));

    // Both configurations leave the saved state first, so what is checked after the load has to
    // come from the file. The DAC shows it: the reset value 1 is read back as 0, while the file
    // has 14.
    config.guiConfig()->reset();
    ASSERT_TRUE(config.applyGuiConfig());
    board.calls.clear();
    EXPECT_TRUE(config.loadConfig(path));
    EXPECT_TRUE(board.calls.isEmpty()); // the caller applies
    const RadarCWParams& p = *config.guiConfig()->params();
    EXPECT_EQ(p.dutyCycle(), 25u);
    EXPECT_EQ(p.adcOversamplingFactor(), QStringLiteral("2x"));
    EXPECT_EQ(p.samplingRate(), 800000u);
    EXPECT_EQ(p.dac(), 14u);
    EXPECT_EQ(p.rfCenterFrequency(), 60.5e9f);
    EXPECT_EQ(config.guiConfig()->rxAntennas()->getEnabled(), (QVector<int>{3}));
    EXPECT_EQ(config.guiConfig()->txAntennas()->getEnabled(), (QVector<int>{1}));
    EXPECT_TRUE(events.empty());
}

TEST_F(CWConfigManager, RefusedFilesReapplyTheBackup)
{
    const QString sceneText =
        QStringLiteral(R"("cw_scene": {"adc": {"double_msb": false, "num_of_conversions": "No tracking",
        "oversampling_factor": "Off", "sampling_time": 50}, "baseband": {"aaf_cutoff_frequency": 600,
        "cutoff_frequency": 20, "gain_amplifier": 0, "gain_hp": 18}, "center_frequency_Hz": 61000000000,
        "dac": 2, "duty_cycle": 50, "rx_antennas": [1], "rx_num_samples": 128, "sampling_rate": 500000,
        "test_signal": {"frequency": 0, "mode": "Off"}, "tx_antennas": [%1]})");
    const auto document = [&](const QString& type, const QString& version, const QString& tx)
    {
        // The TX number is filled in first. The three-argument arg() then replaces its markers in
        // one pass and does not scan the inserted scene again.
        return QStringLiteral(R"({%1, "json_version": {"type": "%2", "version": "%3"}})")
            .arg(sceneText.arg(tx), type, version)
            .toUtf8();
    };
    const QString mismatch =
        QStringLiteral("JSON type does not match.\nValid:\nZR4310_CW v1.0\nActual:\n%1\n");
    struct Case
    {
        QString name;
        QString path;
        QString error;
    };
    applyDefaults();
    // The same file is taken when it fits.
    ASSERT_TRUE(config.loadConfig(file(document("ZR4310_CW", "1.0", "1"))));
    // Shows that the scene text itself is acceptable, so the refusals below have another cause.
    EXPECT_EQ(config.guiConfig()->params()->dutyCycle(), 50u);
    config.revertConfig();

    // The valid type follows the fixture's ZR4310, and TX antenna 2 exceeds its count of 1.
    // Cutting the text at 120 bytes ends it inside the scene, so it cannot be parsed.
    const std::vector<Case> cases{
        {"other chip", file(document("ZR4330_CW", "1.0", "1")), mismatch.arg("ZR4330_CW v1.0")},
        {"other version", file(document("ZR4310_CW", "2.0", "1")), mismatch.arg("ZR4310_CW v2.0")},
        {"standard-mode type", file(document("ZR4310", "1.0", "1")), mismatch.arg("ZR4310 v1.0")},
        {"second Tx antenna", file(document("ZR4310_CW", "1.0", "2")),
         "Field cw_scene.tx_antennas validation error: Invalid TX antenna index: 2"},
        {"no version", file(QStringLiteral("{%1}").arg(sceneText.arg(1)).toUtf8()),
         "Mandatory field json_version is missing"},
        {"broken", file(document("ZR4310_CW", "1.0", "1").left(120)), "JSON parser error: "},
        {"missing", dir.filePath(QStringLiteral("absent.json")), "Cannot open file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        config.guiConfig()->params()->setDac(40); // an unapplied edit
        board.calls.clear();
        board.written.clear();
        events.clear();

        EXPECT_FALSE(config.loadConfig(c.path));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(std::get<0>(events[0]), RadarEventCode::Error);
        EXPECT_EQ(std::get<1>(events[0]), QStringLiteral("Cannot load configuration"));
        // A text ending in ": " stands for a prefix, since what follows is the JSON parser's own
        // wording.
        if (c.error.endsWith(QLatin1String(": ")))
        {
            EXPECT_TRUE(std::get<2>(events[0]).startsWith(c.error)) << std::get<2>(events[0]).toStdString();
        }
        else
        {
            EXPECT_EQ(std::get<2>(events[0]), c.error);
        }

        // A refused load talks to the board, while an accepted one does not. It sends 14 and 100,
        // the state left by applyDefaults(), and neither the edit of 40 nor the 2 and 50 of the
        // file.
        EXPECT_EQ(board.calls, (QStringList{"set", "get"}));
        ASSERT_EQ(board.written.size(), 1u);
        EXPECT_EQ(board.written[0].dac, 14u);
        EXPECT_EQ(board.written[0].dutyCycle, 100u);
        EXPECT_EQ(config.guiConfig()->params()->dac(), 14u);
        EXPECT_FALSE(*config.guiConfig() != *config.deviceConfig());
    }

    connectBoard(QStringLiteral("ZD5200"), 3, 1);
    events.clear();
    board.calls.clear();
    EXPECT_FALSE(config.loadConfig(file(document("ZR4310_CW", "1.0", "1"))));
    EXPECT_EQ(events, (std::vector<Event>{{RadarEventCode::Error, "Unknown radar device", ""}}));
    EXPECT_EQ(board.calls, (QStringList{"set", "get"}));
}

TEST_F(CWConfigManager, SamplingRateFollowsTheLimitsOfTheAdcSettings)
{
    struct Case
    {
        uint32_t rate;
        QString oversampling;
        uint32_t code;
        uint32_t min;
        uint32_t max;
        uint32_t expected;
    };
    // Limits of the scripted board: [1000.5 x f, 2e6 / f + 0.75], truncated.
    const std::vector<Case> cases{
        {1000000, "8x", 3, 8004, 250000, 250000},
        {100, "2x", 1, 2001, 1000000, 2001},
        {300000, "4x", 2, 4002, 500000, 300000},
        {250000, "8x", 3, 8004, 250000, 250000},
    };
    // For 8x the factor is 8, so 1000000 is cut to 250000 and a rate already at 250000 stays. For
    // 2x the minimum 2 x 1000.5 = 2001 lifts the rate of 100. For 4x, 300000 lies between 4002 and
    // 500000 and is kept.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oversampling.toStdString() + " " + std::to_string(c.rate));
        RadarCWParams* params = config.guiConfig()->params();
        // Each row starts from Off, so the step under test is a real change whatever the row
        // before left. The rate is set afterwards because changing the ADC settings can clamp it,
        // while setting the rate does not.
        params->setAdcOversamplingFactor(QStringLiteral("Off"));
        params->setSamplingRate(c.rate);
        const int before = board.limitCalls;
        params->setAdcOversamplingFactor(c.oversampling);
        EXPECT_EQ(board.limitCalls, before + 1);
        EXPECT_EQ(board.lastAdc.oversampling, c.code);
        EXPECT_EQ(config.guiConfig()->limits()->samplingRateMin(), c.min);
        EXPECT_EQ(config.guiConfig()->limits()->samplingRateMax(), c.max);
        EXPECT_EQ(params->samplingRate(), c.expected);
    }

    // Only the GUI configuration follows the ADC settings.
    const int before = board.limitCalls;
    config.deviceConfig()->params()->setAdcSamplingTime(400);
    EXPECT_EQ(board.limitCalls, before);

    // An assignment keeps the rate it assigns, even beyond the new limits.
    config.deviceConfig()->params()->setAdcOversamplingFactor(QStringLiteral("8x"));
    config.deviceConfig()->params()->setSamplingRate(900000);
    // The GUI side must differ from 8x, or the revert would not change the ADC setting and the
    // clamp would not be put to the test. 900000 lies far above the 250000 that 8x allows.
    config.guiConfig()->params()->setAdcOversamplingFactor(QStringLiteral("Off"));
    config.revertConfig();
    EXPECT_EQ(config.guiConfig()->params()->samplingRate(), 900000u);
    EXPECT_EQ(config.guiConfig()->params()->adcOversamplingFactor(), QStringLiteral("8x"));
}

TEST_F(CWConfigManager, LimitsTheBoardCannotGiveChangeNothing)
{
    RadarCWParams* params = config.guiConfig()->params();
    params->setSamplingRate(1000000);
    params->setAdcOversamplingFactor(QStringLiteral("2x"));
    ASSERT_EQ(config.guiConfig()->limits()->samplingRateMax(), 1000000u);

    // The limits of 2x, 2001 and 1000000, must outlast the change to 8x, and the rate of 5 is not
    // raised to 2001: without new limits there is no clamping either.
    board.deliverLimits = false;
    params->setSamplingRate(5);
    params->setAdcOversamplingFactor(QStringLiteral("8x"));
    EXPECT_EQ(config.guiConfig()->limits()->samplingRateMin(), 2001u);
    EXPECT_EQ(config.guiConfig()->limits()->samplingRateMax(), 1000000u);
    EXPECT_EQ(params->samplingRate(), 5u);

    // A maximum beyond the range of the field saturates.
    board.deliverLimits = true;
    // 1.0e10 exceeds 4294967295, so the maximum stops there instead of overflowing in the
    // conversion, and 4000000000 is kept because it lies below. The double MSB switch is the
    // trigger this time: oversampling is not the only setting that makes the manager ask for
    // limits.
    board.hugeMax = true;
    params->setSamplingRate(4000000000u);
    params->setAdcDoubleMSB(true);
    EXPECT_EQ(config.guiConfig()->limits()->samplingRateMax(), 4294967295u);
    EXPECT_EQ(params->samplingRate(), 4000000000u);
}
