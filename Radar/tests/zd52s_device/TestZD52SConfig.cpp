// The Doppler configuration manager over a real device on the simulated
// ZD5200: defaults and apply, limits on edits, revert and reset, and the
// configuration file with its keys, foreign and broken files.

#include "ZD52STestSupport.h"

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDevice.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Runs the configuration manager with a real device object on the simulator and follows the
// settings through three places: the GUI copy, the device copy and the board. Edits go into the
// GUI copy, applyGuiConfiguration sends them, and they become the device copy only when the board
// accepts them; revert and refused files bring the GUI copy back. The SDK wrapper counts requests,
// so tests can tell a request that failed from one that was not made. Events of the device and the
// manager land in one log, which take() empties, so each check sees only what was raised since the
// last one.
class ZD52SConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        // Both sources are watched before anything runs, so an empty log later means that neither
        // of them raised an event.
        events.watch(&device);
        events.watch(&config);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The device lets go of its board before the simulator is reset beneath it. The fixture's
        // members are still alive here; they are destroyed after TearDown.
        device.disconnect();
        qdx_sim_reset();
    }

    // What the coordinator does on connect.
    void connectBoard()
    {
        ASSERT_TRUE(device.connect(QString::fromLatin1(kDopplerUuid), 1025));
        // The device info goes into the manager before the defaults are applied, because both
        // copies are expected to show the board's name and antennas afterwards.
        device.updateDeviceInfo(*config.deviceInfo());
        ASSERT_TRUE(config.applyDefaultConfiguration());
        // Leaves the log empty, so a test that starts from here sees only the events of its own
        // steps.
        ASSERT_TRUE(events.take().isEmpty());
    }

    ZD52SDeviceConfig& gui() { return *config.guiConfiguration(); }
    ZD52SDeviceConfig& applied() { return *config.deviceConfiguration(); }

    // The settings the board runs now.
    std::unique_ptr<ZD52SDeviceConfig> onBoard()
    {
        // Read back through the device and not from a copy held by the manager, so it shows what
        // really arrived on the board.
        auto board = std::make_unique<ZD52SDeviceConfig>();
        EXPECT_TRUE(device.getConfig(*board));
        return board;
    }

    QString path(const char* name) const { return folder.filePath(QLatin1String(name)); }

    static QJsonObject readJson(const QString& file)
    {
        QFile in(file);
        // A file that cannot be opened is recorded as a failure but does not stop the test; the
        // result is then an empty object.
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(in.readAll()).object();
    }
    static void writeText(const QString& file, const QByteArray& text)
    {
        QFile out(file);
        // savedAndEdited writes over the file it has just saved, so no old text may remain behind
        // a shorter new one.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }
    // A saved file of this board, changed by edit.
    QString savedAndEdited(const char* name, const std::function<void(QJsonObject&)>& edit)
    {
        const QString file = path(name);
        // The save writes the applied configuration, so pending edits in the GUI copy do not get
        // into the file. Starting from a valid document leaves the edited member as the only
        // reason for a refusal.
        EXPECT_TRUE(config.saveToFile(file));
        QJsonObject document = readJson(file);
        edit(document);
        writeText(file, QJsonDocument(document).toJson());
        return file;
    }
    // Sets the member at the end of path, or removes it when value is undefined. For
    // {"json_version", "type"}, level 0 takes out json_version, level 1 is the last and inserts
    // type, and level 0 then puts the changed json_version back. An object absent on the way is
    // created. The path needs at least one name.
    static void setMember(QJsonObject& document, const QStringList& path, const QJsonValue& value)
    {
        // A std::function because the lambda calls itself, which one declared with auto cannot do
        // by its own name.
        std::function<void(QJsonObject&, int)> descend = [&](QJsonObject& object, int level)
        {
            if (level == path.size() - 1)
            {
                if (value.isUndefined())
                    object.remove(path[level]);
                else
                    object.insert(path[level], value);
                return;
            }
            QJsonObject child = object.value(path[level]).toObject();
            descend(child, level + 1);
            // value() gave a copy of the child, so without this insert the change made further
            // down would be lost.
            object.insert(path[level], child);
        };
        descend(document, 0);
    }

    // The order of these members matters. Each is built from those above it and they are destroyed
    // in reverse, so the manager goes before the device it points to, and the device before the
    // broker and the SDK.
    CountingQdx sdk;
    CountingBroker broker{&sdk};
    ZD52SDevice device{&sdk, &broker};
    RangeSpectrumUserSettings rangeSpectrum;
    TimeDomainUserSettings timeDomain{-1.0f, 1.0f};
    ZD52SConfig config{&device, &rangeSpectrum, &timeDomain};
    EventLog events;
    QTemporaryDir folder;
};
} // namespace

TEST_F(ZD52SConfigTest, DefaultsGoToTheBoardAndIntoBothCopies)
{
    // Compared by address: the manager has to hand out the very objects it was given, not copies
    // of them.
    EXPECT_EQ(config.userSettings()->rangeSpectrum(), &rangeSpectrum);
    EXPECT_EQ(config.userSettings()->timeDomain(), &timeDomain);

    // Connects step by step instead of through connectBoard, so that the spy is in place before
    // the defaults are applied and the limits count below covers this one apply.
    ASSERT_TRUE(device.connect(QString::fromLatin1(kDopplerUuid), 1025));
    device.updateDeviceInfo(*config.deviceInfo());
    QSignalSpy updated(&config, &ZD52SConfig::deviceConfigUpdated);
    ASSERT_TRUE(config.applyDefaultConfiguration());

    ASSERT_EQ(updated.count(), 1);
    // The signal carries a pointer to the GUI copy, not to the device copy.
    EXPECT_EQ(updated.at(0).at(0).value<ZD52SDeviceConfig*>(), &gui());
    EXPECT_EQ(gui().frame().numOfSamples(), 128);
    EXPECT_FLOAT_EQ(gui().frame().pulseRepetitionTime(), 0.0005f);
    EXPECT_EQ(gui().pulse().channel(), 0);
    EXPECT_EQ(gui().pulse().abbGain(), 12);
    EXPECT_EQ(gui().limitValues().maxNumOfSamples(), 1024);
    EXPECT_FALSE(applied() != gui());
    // 128 samples at 0.0005 s take 0.064 s, the shortest frame that can hold them. The tolerance
    // leaves room for about a millisecond of rounding.
    EXPECT_NEAR(applied().limitValues().minFrameRepetitionTimeS(), 0.064f, 0.0011f);
    EXPECT_FALSE(*onBoard() != gui());
    // One limits request for the complete defaults, not one per field.
    EXPECT_EQ(sdk.limitsCalls, 1);
    // The copies show the board they belong to.
    EXPECT_EQ(gui().deviceInfo()->deviceName(), "ZD5200");
    EXPECT_EQ(applied().deviceInfo()->numRxAntennas(), 2);
    EXPECT_TRUE(events.take().isEmpty());

    QSignalSpy runtime(&config, &ZD52SConfig::deviceConfigurationRuntimeUpdated);
    config.applyRangeSpectrumConfigurationRuntime();
    EXPECT_EQ(runtime.count(), 1);
}

TEST_F(ZD52SConfigTest, ApplyingDefaultsStopsAtTheFirstFailure)
{
    struct Case
    {
        qdx_Sim_Op_t op;
        const char* message;
        // Whether a set request was made at all. The counter also counts a refused request, so
        // only the last case expects one.
        bool reachedTheBoard;
    };
    const std::vector<Case> cases{
        {QDX_SIM_OP_VELUME_DEFAULT_CONFIG, "Cannot get default config for ZD52", false},
        {QDX_SIM_OP_VELUME_LIMITS, "Cannot get limits for ZD52", false},
        {QDX_SIM_OP_VELUME_SET_CONFIG, "Cannot set config for ZDQ", true},
    };
    ASSERT_TRUE(device.connect(QString::fromLatin1(kDopplerUuid), 1025));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The counters run on through all cases, so each case compares with its own starting
        // value.
        const int sent = sdk.setConfigCalls;
        qdx_sim_inject_error(c.op, nullptr, QDX_ERROR_DEVICE_BUSY, 1);
        QSignalSpy updated(&config, &ZD52SConfig::deviceConfigUpdated);
        EXPECT_FALSE(config.applyDefaultConfiguration());
        EXPECT_EQ(updated.count(), 0);
        EXPECT_EQ(sdk.setConfigCalls - sent, c.reachedTheBoard ? 1 : 0);
        EXPECT_EQ(applied().frame().numOfSamples(), 0); // never applied
        const QVector<RaisedEvent> raised = events.take();
        // Exactly one event: the steps after the failed one are not tried, so they add no messages
        // of their own.
        ASSERT_EQ(raised.size(), 1);
        EXPECT_EQ(raised[0].message, c.message);
        // Keeps an injected error from reaching into the next case, which expects a different step
        // to fail.
        qdx_sim_clear_all_errors();
    }
}

TEST_F(ZD52SConfigTest, EditsOfSamplesAndPulseTimeFetchNewLimitsForTheGuiCopy)
{
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    // connectBoard has already asked for limits, so the edits are counted from here.
    const int asked = sdk.limitsCalls;

    gui().frameParams()->setNumOfSamples(1000);
    EXPECT_EQ(sdk.limitsCalls, asked + 1);
    // 1000 samples within one second leave 0.001 s for each pulse. The device copy keeps the limit
    // fetched for its own 128 samples, since the edit has not been applied.
    EXPECT_FLOAT_EQ(gui().limitValues().maxPulseRepetitionTimeS(), 0.001f);
    EXPECT_FLOAT_EQ(applied().limitValues().maxPulseRepetitionTimeS(), 0.005f);

    gui().frameParams()->setNumOfSamples(128);
    gui().frameParams()->setPulseRepetitionTime(0.004f);
    // Two more edits, two more requests: going back to 128 samples counts as an edit like any
    // other.
    EXPECT_EQ(sdk.limitsCalls, asked + 3);
    EXPECT_NEAR(gui().limitValues().maxNumOfSamples(), 250, 1); // 1 s of 4 ms pulses

    // Other settings do not change the limits.
    gui().pulseConfigParams()->setTxPowerLevel(3);
    gui().frameParams()->setFrameRepetitionRate(2.0f);
    gui().pulseConfigParams()->setChannel(1);
    // The power, the frame rate and the channel must not cost a request to the board, so the count
    // stays where it was.
    EXPECT_EQ(sdk.limitsCalls, asked + 3);
    EXPECT_TRUE(gui() != applied());

    // Revert drops every edit, the limits included.
    config.revert();
    EXPECT_FALSE(gui() != applied());
    EXPECT_EQ(gui().pulse().channel(), 0);
    // The edited pulse time had brought this down to about 250; 1024 is the value that belongs to
    // the applied settings.
    EXPECT_EQ(gui().limitValues().maxNumOfSamples(), 1024);
    EXPECT_FALSE(*onBoard() != applied());
    EXPECT_TRUE(events.take().isEmpty());
}

TEST_F(ZD52SConfigTest, ApplyingTheGuiCopyMakesItTheDeviceCopyOnlyWhenTheBoardTakesIt)
{
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    gui().pulseConfigParams()->setChannel(1);
    gui().frameParams()->setNumOfSamples(160);
    QSignalSpy updated(&config, &ZD52SConfig::deviceConfigUpdated);
    ASSERT_TRUE(config.applyGuiConfiguration());
    EXPECT_EQ(updated.count(), 1);
    EXPECT_FALSE(applied() != gui());
    EXPECT_EQ(onBoard()->pulse().channel(), 1);
    EXPECT_EQ(onBoard()->frame().numOfSamples(), 160);

    // Beyond the limits: the board keeps what it had, and so does the copy.
    gui().frameParams()->setNumOfSamples(5000);
    // The setter accepts 5000 although the limit is far lower; the refusal comes only when the
    // configuration is applied.
    EXPECT_FALSE(config.applyGuiConfiguration());
    // The spy has been counting since before the successful apply, so 1 means that the refused one
    // sent no signal.
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(applied().frame().numOfSamples(), 160);
    EXPECT_EQ(onBoard()->frame().numOfSamples(), 160);
    const QVector<RaisedEvent> raised = events.take();
    ASSERT_FALSE(raised.isEmpty());
    // Only the last event is checked, because changing the number of samples also asks for limits
    // and may raise an event before the apply does.
    EXPECT_EQ(raised.back().message, "Cannot set config for ZDQ");
}

TEST_F(ZD52SConfigTest, ResetReturnsEveryCopyToItsDefaults)
{
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    gui().pulseConfigParams()->setTxPowerLevel(3);
    config.reset();
    for (ZD52SDeviceConfig* copy : {config.deviceConfiguration(), config.guiConfiguration()})
    {
        // Reset leads to the empty state of the objects, not to the board's defaults, which would
        // be 128 samples and a power level of 10.
        EXPECT_EQ(copy->frame().numOfSamples(), 0);
        EXPECT_EQ(copy->pulse().txPowerLevel(), 0);
        EXPECT_EQ(copy->deviceInfo()->deviceName(), "N/A");
    }
    // The backup was reset too: a refused file now restores the defaults.
    gui().pulseConfigParams()->setTxPowerLevel(5);
    writeText(path("broken.json"), "{");
    EXPECT_FALSE(config.loadFromFile(path("broken.json")));
    // 0 is neither the 5 just edited nor the 10 that connectBoard applied, so it can only come
    // from the backup that was reset.
    EXPECT_EQ(gui().pulse().txPowerLevel(), 0);
}

// Settings are saved under new names: a save removes the unlocked leftovers
// of killed saves of other names, and nothing else.
TEST_F(ZD52SConfigTest, ASaveRemovesWhatKilledSavesOfOtherNamesLeft)
{
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    // All four hold the same text, so only the name and the lock can decide. A leftover has a
    // leading dot, the target's name, the save marker and 16 hexadecimal digits; the last two
    // names lack that form and must stay.
    for (const char* name : {".ZD5200_Settings_20210607-212353.json.sorvan-save-0000000000001a2b",
                             ".running.json.sorvan-save-000000000000003c", "notes.txt", "notes.json.tmp-1"})
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ half a document");
    }
    // A flock lock belongs to the open file description, so this separate open conflicts with one
    // made by the save even within the same process. That lets the test play the part of another
    // save still running.
    const int busy = ::open(QFile::encodeName(path(".running.json.sorvan-save-000000000000003c")).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // The lock must be held for the whole save; closing the descriptor earlier would release it
    // and turn the file into a leftover.
    ASSERT_TRUE(config.saveToFile(path("saved.json")));
    ::close(busy);
    EXPECT_FALSE(QFile::exists(path(".ZD5200_Settings_20210607-212353.json.sorvan-save-0000000000001a2b")));
    EXPECT_TRUE(QFile::exists(path(".running.json.sorvan-save-000000000000003c")));
    EXPECT_TRUE(QFile::exists(path("notes.txt")));
    EXPECT_TRUE(QFile::exists(path("notes.json.tmp-1")));
}

TEST_F(ZD52SConfigTest, SavedFileHoldsTheAppliedConfigurationUnderItsKeys)
{
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    gui().pulseConfigParams()->setChannel(1);
    gui().pulseConfigParams()->setAbbGain(192);
    gui().frameParams()->setNumOfSamples(512);
    gui().frameParams()->setFrameRepetitionRate(1.5f);
    ASSERT_TRUE(config.applyGuiConfiguration());
    gui().pulseConfigParams()->setTxPowerLevel(3); // not applied: not saved

    const QString file = path("saved.json");
    ASSERT_TRUE(config.saveToFile(file));
    const QJsonObject document = readJson(file);
    // QJsonObject returns its keys sorted, so these lists compare the set of members and not the
    // order in which they were written.
    EXPECT_EQ(document.keys(), (QStringList{"device_config", "device_info", "json_version"}));
    EXPECT_EQ(document.value("json_version").toObject(),
              (QJsonObject{{"type", "ZD5200"}, {"version", "1.0"}}));
    const QJsonObject frame = document["device_config"].toObject()["frame_params"].toObject();
    EXPECT_EQ(frame.keys(),
              (QStringList{"frame_repetition_rate", "num_of_samples", "pulse_repetition_time"}));
    EXPECT_EQ(frame.value("num_of_samples").toInt(), 512);
    EXPECT_DOUBLE_EQ(frame.value("frame_repetition_rate").toDouble(), 1.5);
    // The setting is a float stored as a JSON double, so it is narrowed again before the
    // comparison.
    EXPECT_FLOAT_EQ(static_cast<float>(frame.value("pulse_repetition_time").toDouble()), 0.0005f);
    const QJsonObject pulse = document["device_config"].toObject()["pulse_params"].toObject();
    EXPECT_EQ(pulse.keys(), (QStringList{"abb_gain_index", "rx_antennas", "tx_antennas", "tx_power_level"}));
    // The channel has no key of its own: channel 1 is written as antenna 2 in both lists.
    EXPECT_EQ(pulse.value("rx_antennas").toArray(), QJsonArray{2});
    EXPECT_EQ(pulse.value("tx_antennas").toArray(), QJsonArray{2});
    EXPECT_EQ(pulse.value("abb_gain_index").toInt(), 192);
    EXPECT_EQ(pulse.value("tx_power_level").toInt(), 10);
    const QJsonObject info = document.value("device_info").toObject();
    EXPECT_EQ(info.value("device_name").toString(), "ZD5200");
    EXPECT_EQ(info.value("num_tx_antennas").toInt(), 2);
    // Read as a double because the value does not fit into 32 bits.
    EXPECT_EQ(info.value("max_rf_frequency_hz").toDouble(), 24250000000.0);

    // Loading it gives the GUI copy those values, not yet on the board.
    config.reset();
    // Puts the GUI copy on the other channel, so the 1 expected below can only come from the file.
    gui().pulseConfigParams()->setChannel(0);
    const int sent = sdk.setConfigCalls;
    ASSERT_TRUE(config.loadFromFile(file));
    EXPECT_EQ(sdk.setConfigCalls, sent);
    EXPECT_EQ(gui().pulse().channel(), 1);
    EXPECT_EQ(gui().pulse().txPowerLevel(), 10);
    EXPECT_EQ(gui().pulse().abbGain(), 192);
    EXPECT_EQ(gui().frame().numOfSamples(), 512);
    EXPECT_FLOAT_EQ(gui().frame().frameRepetitionRate(), 1.5f);
    // The device copy is still the one left by reset: loading fills the GUI copy only and waits
    // for an apply.
    EXPECT_EQ(applied().frame().numOfSamples(), 0);
    EXPECT_TRUE(events.take().isEmpty());

    // A place that cannot be written is refused, and the user is told.
    const QString unwritable = path("missing/folder/saved.json");
    EXPECT_FALSE(config.saveToFile(unwritable));
    const QVector<RaisedEvent> raised = events.take();
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].code, RadarEventCode::Error);
    EXPECT_EQ(raised[0].message, "Cannot save configuration");
    // A save does not create folders, so the system's reason for the failure is that the path does
    // not exist.
    EXPECT_EQ(raised[0].details, unwritable + ": " + QString::fromLocal8Bit(std::strerror(ENOENT)));

    // A full disk: false, the old file whole, and the user told why.
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    const QString onFullDisk = QString::fromStdString(fs.path()) + "/saved.json";
    // The first save, with space left, creates the file that the failed save must then leave
    // unchanged to the byte.
    ASSERT_TRUE(config.saveToFile(onFullDisk));
    const std::string before = ScratchFileSystem::contents(onFullDisk.toStdString());
    ASSERT_TRUE(fs.fill());
    events.take();
    EXPECT_FALSE(config.saveToFile(onFullDisk));
    EXPECT_EQ(ScratchFileSystem::contents(onFullDisk.toStdString()), before);
    const QVector<RaisedEvent> full = events.take();
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(full[0].details, onFullDisk + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

TEST_F(ZD52SConfigTest, RefusedFilesChangeNothingOnTheBoardAndDropUnappliedEdits)
{
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    struct Case
    {
        const char* name;
        std::function<QString()> file;
        QString details;
    };
    const QString pulse = QStringLiteral("device_config.pulse_params.");
    // Returns a function, so a file is made only when its case runs. The outer lambda captures by
    // value because edited has returned by then and its parameters are gone; the inner one may use
    // references, as savedAndEdited calls it at once.
    auto edited = [&](const char* name, const QStringList& member, const QJsonValue& value)
    { return [=] { return savedAndEdited(name, [&](QJsonObject& d) { setMember(d, member, value); }); }; };
    // Antennas are numbered 1 and 2 in a file, so 0 and 3 lie just outside. The case with 2 before
    // 0 shows that checking does not stop at the first entry.
    const std::vector<Case> cases{
        {"Rx antenna 3", edited("rx3.json", {"device_config", "pulse_params", "rx_antennas"}, QJsonArray{3}),
         "Field " + pulse + "rx_antennas validation error: Invalid RX antenna index: 3"},
        {"Tx antenna 0 after a valid one",
         edited("tx0.json", {"device_config", "pulse_params", "tx_antennas"}, QJsonArray{2, 0}),
         "Field " + pulse + "tx_antennas validation error: Invalid TX antenna index: 0"},
        {"no Tx antenna",
         edited("txnone.json", {"device_config", "pulse_params", "tx_antennas"}, QJsonArray{}),
         "Field " + pulse + "tx_antennas validation error: Array is empty"},
        {"samples missing",
         edited("nosamples.json", {"device_config", "frame_params", "num_of_samples"}, QJsonValue::Undefined),
         "Mandatory field device_config.frame_params.num_of_samples is missing"},
        {"gain as text", edited("gaintext.json", {"device_config", "pulse_params", "abb_gain_index"}, "high"),
         "Field " + pulse + "abb_gain_index type error: Integer expected"},
        {"foreign type", edited("cw.json", {"json_version", "type"}, "ZR4330_CW"),
         "JSON type does not match.\nValid:\nZD5200 v1.0\nZD5200_Extended v1.0\nActual:\nZR4330_CW v1.0\n"},
        {"newer version", edited("v2.json", {"json_version", "version"}, "2.0"),
         "JSON type does not match.\nValid:\nZD5200 v1.0\nZD5200_Extended v1.0\nActual:\nZD5200 v2.0\n"},
        {"no version record", edited("noversion.json", {"json_version"}, QJsonValue::Undefined),
         "Mandatory field json_version is missing"},
        {"missing file", [&] { return path("absent.json"); }, "Cannot open file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file is made before the edits, the count and the emptying of the log, so nothing
        // done by its save is taken for an effect of the load.
        const QString file = c.file();
        // Two edits that a refused load has to drop; the applied values are 10 and 128.
        gui().pulseConfigParams()->setTxPowerLevel(3);
        gui().frameParams()->setNumOfSamples(64);
        const int sent = sdk.setConfigCalls;
        events.take();

        EXPECT_FALSE(config.loadFromFile(file));
        const QVector<RaisedEvent> raised = events.take();
        ASSERT_EQ(raised.size(), 1);
        EXPECT_EQ(raised[0].code, RadarEventCode::Error);
        EXPECT_EQ(raised[0].message, "Cannot load configuration");
        EXPECT_EQ(raised[0].details, c.details);
        // The GUI copy is the applied one again, and that is re-sent.
        EXPECT_FALSE(gui() != applied());
        EXPECT_EQ(gui().pulse().txPowerLevel(), 10);
        EXPECT_EQ(sdk.setConfigCalls, sent + 1);
        EXPECT_FALSE(*onBoard() != applied());
    }

    writeText(path("garbage.json"), "{ not json");
    EXPECT_FALSE(config.loadFromFile(path("garbage.json")));
    const QVector<RaisedEvent> raised = events.take();
    ASSERT_EQ(raised.size(), 1);
    // Only the start is compared, because the rest is the parser's own description of the error.
    EXPECT_TRUE(raised[0].details.startsWith("JSON parser error")) << raised[0];
}

TEST_F(ZD52SConfigTest, ExtendedFilesAndBothAntennasLoad)
{
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    const QString extended =
        savedAndEdited("extended.json",
                       [](QJsonObject& d)
                       {
                           // Both type names are accepted with version 1.0, as the list in the
                           // refusal messages also shows.
                           setMember(d, {"json_version", "type"}, "ZD5200_Extended");
                           setMember(d, {"device_config", "frame_params", "num_of_samples"}, 150);
                       });
    ASSERT_TRUE(config.loadFromFile(extended));
    EXPECT_EQ(gui().frame().numOfSamples(), 150);

    // Both antennas in each list: loaded as they stand, sent as pair 1.
    const QString both =
        savedAndEdited("both.json",
                       [](QJsonObject& d)
                       {
                           setMember(d, {"device_config", "pulse_params", "rx_antennas"}, QJsonArray{1, 2});
                           setMember(d, {"device_config", "pulse_params", "tx_antennas"}, QJsonArray{1, 2});
                       });
    // Moves the board to channel 1 first. It starts on channel 0, so without this step the 0
    // expected after loading both antennas would prove nothing.
    gui().pulseConfigParams()->setChannel(1);
    ASSERT_TRUE(config.applyGuiConfiguration());
    ASSERT_EQ(onBoard()->pulse().channel(), 1);
    ASSERT_TRUE(config.loadFromFile(both));
    EXPECT_EQ(gui().pulse().rx().getEnabled(), (QVector<int>{1, 2}));
    ASSERT_TRUE(config.applyGuiConfiguration());
    EXPECT_EQ(onBoard()->pulse().channel(), 0);
    // What was applied is what both copies show.
    EXPECT_EQ(gui().pulse().tx().getEnabled(), QVector<int>{1});
    EXPECT_FALSE(gui() != applied());
    EXPECT_TRUE(events.take().isEmpty());
}
