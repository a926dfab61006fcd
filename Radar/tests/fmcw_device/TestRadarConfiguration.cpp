// The standard mode's configuration manager with a real device on the
// simulated boards: embedded defaults, user, extended and playback files,
// apply and revert, and the applications' requirements.

#include "DeviceTestSupport.h"
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>

#include <Core/JSONConfigurationObject.h>

#include <ScratchFileSystem.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace DeviceTest;

namespace
{
// A file that cannot be opened or does not parse gives an empty object, with no test failure here.
// The caller's key or value comparison then fails instead. Embedded defaults and files on disk are
// read the same way.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Sorted, so callers compare whole key lists with one EXPECT_EQ. An expected list has to be in the
// same order: a new key goes in at its sorted place, or the list is sorted first, as the
// extended-file test does.
QStringList keysOf(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// The metrics of a configuration file, read as the manager reads them.
std::unique_ptr<Metrics> metricsOf(const QString& path, const DeviceInfo* info)
{
    // Built for the given device info, so the result can be compared with metrics held by a
    // configuration of the same board.
    auto metrics = std::make_unique<Metrics>(info);
    JSONConfigurationObject root;
    // The node stays tied to the metrics object, so loading the root fills metrics directly and
    // nothing has to be copied out afterwards.
    root.addChild(metrics->toJsonNode());
    // An empty string means success; otherwise it is the loader's error text. EXPECT is needed
    // because ASSERT returns without a value and does not compile in a function that returns one.
    // After a failed load the caller still gets an object, but the test is already marked as
    // failed.
    EXPECT_EQ(root.loadFromFile(path), QString()) << path.toStdString();
    return metrics;
}

// Joins one device, its helpers and a configuration manager on the simulated boards. A test
// normally calls applied() to reach a known state with an empty event log, then changes the edited
// configuration or a file and compares it with the applied one. Tests that run through a table
// replace the manager for each case but keep the same device, so they disconnect it at the end of
// a case.
class RadarConfigurationTest : public SimBoards
{
protected:
    RadarConfigurationTest()
    {
        // QSignalSpy stores signal arguments as QVariant, so the pointer type must be known to the
        // meta-object system before a spy is made. Without it the tests could not read back which
        // configuration a signal carried.
        qRegisterMetaType<RadarDeviceConfiguration*>("RadarDeviceConfiguration*");
        // The manager already exists here: its default member initializer ran before this
        // constructor body.
        watch(*config);
    }

    // Must be called again after config is replaced, because the log was connected to the manager
    // that has been destroyed. Events of the device and the utils land in the same log, so a count
    // of events covers all three sources.
    void watch(RadarConfiguration& manager)
    {
        events.watch(&manager);
        events.watch(&device);
        events.watch(&utils);
    }

    void connectBoard(const char* uuid)
    {
        // ASSERT in a helper leaves the helper, not the test that called it. The test goes on
        // after a failed connection, with the failure recorded.
        ASSERT_TRUE(device.connectDevice(QString::fromLatin1(uuid), shieldOf(uuid)));
        // The manager needs to know the board before it can choose defaults or check a file's
        // type. A manager whose edited configuration has no board answers loads and saves with
        // "Unknown radar device".
        device.updateDeviceInfo(*config->guiConfiguration()->deviceInfo());
    }

    // The board's defaults applied with application app.
    void applied(const char* uuid, RadarConstants::Application app)
    {
        // Two stages: the plain defaults of the board are applied first, then, if an application
        // is wanted, its own defaults are loaded over them and applied in turn. A test with an
        // application therefore has two applies behind it when it starts.
        connectBoard(uuid);
        ASSERT_TRUE(config->applyDefaultConfiguration());
        if (app != RadarConstants::None)
        {
            // This marks only the edited configuration. The requirement check notices the change
            // and loads the application's defaults there; the board and the applied configuration
            // follow with applyGuiConfiguration().
            config->guiConfiguration()->setApplication(app);
            ASSERT_TRUE(config->checkApplicationRequirements())
                << events.messages().join('|').toStdString()
                << (events.size() ? events.events().last().details.toStdString() : std::string());
            ASSERT_TRUE(config->applyGuiConfiguration()) << events.messages().join('|').toStdString();
        }
        ASSERT_EQ(config->deviceConfiguration()->application(), app);
        // Clears whatever the set-up raised, so tests can check exact event counts and messages
        // from here on.
        events.clear();
    }

    // A file made from another one with edit applied to its JSON.
    QString edited(const QString& source, const std::function<void(QJsonObject&)>& edit,
                   const QString& name = QStringLiteral("user.json"))
    {
        // Starts from a complete valid file, so a test states just the difference it is about.
        // Calls with the same name overwrite each other, so files that must exist together need
        // names of their own.
        QJsonObject json = readJson(source);
        edit(json);
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
        // The QFile is flushed and closed when it goes out of scope on return, so the caller can
        // load the path at once.
        return path;
    }

    // QJsonObject hands out its members by value. Changing the inner object leaves the outer one
    // as it was, so each level is inserted back into its parent, from the scene up to the root.
    static void setScene(QJsonObject& json, const QString& key, const QJsonValue& value)
    {
        QJsonObject deviceConfig = json.value(QStringLiteral("device_config")).toObject();
        QJsonObject scene = deviceConfig.value(QStringLiteral("fmcw_scene")).toObject();
        scene.insert(key, value);
        deviceConfig.insert(QStringLiteral("fmcw_scene"), scene);
        json.insert(QStringLiteral("device_config"), deviceConfig);
    }

    // The same write-back for a section directly below the root. A section that is missing reads
    // as an empty object, so the insert creates it.
    static void setMember(QJsonObject& json, const QString& object, const QString& key,
                          const QJsonValue& value)
    {
        QJsonObject inner = json.value(object).toObject();
        inner.insert(key, value);
        json.insert(object, inner);
    }

    QTemporaryDir dir;
    // Declaration order matters here: utils is built before device, and both before config, which
    // holds pointers to them and to the two settings objects. Destruction runs the other way, and
    // the simulation is reset by the base class after all of these are gone.
    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDevice device{&sdk, &broker, &utils};
    RangeSpectrumUserSettings rangeSpectrum;
    TimeDomainUserSettings timeDomain{0.0f, 1.0f};
    // A pointer, so that a test can put a fresh manager in place. The new one is constructed
    // before the old one is destroyed, so for a moment both refer to the same device. The device
    // is passed twice because it fills two of the constructor's parameters.
    std::unique_ptr<RadarConfiguration> config =
        std::make_unique<RadarConfiguration>(&device, &device, &utils, &rangeSpectrum, &timeDomain);
    EventLog events;
};

TEST_F(RadarConfigurationTest, AnswersItsThreeNames)
{
    // qt_metacast finds a class by its name at run time, so the names are part of what callers
    // rely on: renaming a class or dropping an interface declaration breaks such a cast without a
    // compile error.
    for (const char* name : {"RadarConfiguration", "RadarConfigurationBase", "IRadarConfiguration"})
        EXPECT_NE(config->qt_metacast(name), nullptr) << name;
    // The result is a void pointer, which has to point at the base class part of the object. With
    // several base classes that address can differ from the object's own, hence the comparison
    // with a static_cast rather than a mere check for null.
    EXPECT_EQ(config->qt_metacast("RadarConfigurationBase"),
              static_cast<RadarConfigurationBase*>(config.get()));
}

TEST_F(RadarConfigurationTest, EmbeddedDefaultsShareTheirValuesAndHoldOnlyTheScene)
{
    const struct
    {
        QString file;
        const char* type;
        QJsonArray rx;
        double period;
        double resolution;
    } files[] = {
        {RadarConfiguration::kDefaultZR4330, "ZR4330", {3}, 0.1, 0.3},
        {RadarConfiguration::kDefaultZR4310, "ZR4310", {3}, 0.1, 0.3},
        {RadarConfiguration::kDefaultZR4311P, "ZR4311P", {1}, 0.1, 0.3},
        {RadarConfiguration::kDefaultPresenceSensingZR4310, "ZR4310", {3}, 0.2, 0.15},
        {RadarConfiguration::kDefaultPresenceSensingZR4311P, "ZR4311P", {1}, 0.2, 0.15},
        {RadarConfiguration::kDefaultSegmentationZR4310, "ZR4310", {1, 3}, 0.1, 0.15},
    };
    // The table varies type, receive antennas, frame period and range resolution. Everything
    // compared with a literal below must be the same in all six files.
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.file.toStdString());
        const QJsonObject json = readJson(f.file);
        // Just these two sections: the presence-sensing and segmentation files carry no section
        // for their application. Values such as the detection range therefore come from the
        // settings' own defaults.
        EXPECT_EQ(keysOf(json),
                  (QStringList{QStringLiteral("device_config"), QStringLiteral("json_version")}));
        const QJsonObject version = json.value(QStringLiteral("json_version")).toObject();
        EXPECT_EQ(version.value(QStringLiteral("type")).toString(), QString::fromLatin1(f.type));
        EXPECT_EQ(version.value(QStringLiteral("version")).toString(), QStringLiteral("1.0"));
        const QJsonObject scene = json.value(QStringLiteral("device_config"))
                                      .toObject()
                                      .value(QStringLiteral("fmcw_scene"))
                                      .toObject();
        EXPECT_EQ(scene.value(QStringLiteral("rx_antennas")).toArray(), f.rx);
        EXPECT_EQ(scene.value(QStringLiteral("tx_antennas")).toArray(), QJsonArray{1});
        // The files hold single-precision values written out as doubles, so 0.1 appears as
        // 0.10000000149011612. Going through float gives the same digits, and the exact comparison
        // works; a plain 0.1 would fail.
        EXPECT_EQ(scene.value(QStringLiteral("frame_repetition_time_s")).toDouble(), double(float(f.period)));
        EXPECT_EQ(scene.value(QStringLiteral("range_resolution_m")).toDouble(), double(float(f.resolution)));
        EXPECT_EQ(scene.value(QStringLiteral("sample_rate_Hz")).toInt(), 1000000);
        EXPECT_EQ(scene.value(QStringLiteral("tx_power_level")).toInt(), 31);
        EXPECT_EQ(scene.value(QStringLiteral("if_gain_dB")).toInt(), 33);
        EXPECT_EQ(scene.value(QStringLiteral("max_range_m")).toDouble(), 9.600960731506348);
        EXPECT_EQ(scene.value(QStringLiteral("max_speed_m_s")).toDouble(), 2.450000047683716);
        EXPECT_EQ(scene.value(QStringLiteral("speed_resolution_m_s")).toDouble(), 0.07657016068696976);
        // Again a float written as a double. Near 60.5e9 neighbouring floats are 4096 apart, and
        // 60500000768 is the one nearest to 60500000000.
        EXPECT_EQ(scene.value(QStringLiteral("center_frequency_Hz")).toDouble(), 60500000768.0);
    }
}

TEST_F(RadarConfigurationTest, EmbeddedDefaultsApplyUnchangedOnTheirBoards)
{
    const struct
    {
        const char* uuid;
        RadarConstants::Application app;
        QString file;
        uint32_t samples;
    } cases[] = {
        {kZR4330, RadarConstants::None, RadarConfiguration::kDefaultZR4330, 64},
        {kZR4310, RadarConstants::None, RadarConfiguration::kDefaultZR4310, 64},
        {kZR4311P, RadarConstants::None, RadarConfiguration::kDefaultZR4311P, 64},
        {kZR4310, RadarConstants::PresenceSensing, RadarConfiguration::kDefaultPresenceSensingZR4310, 128},
        {kZR4311P, RadarConstants::PresenceSensing, RadarConfiguration::kDefaultPresenceSensingZR4311P, 128},
        {kZR4310, RadarConstants::Segmentation, RadarConfiguration::kDefaultSegmentationZR4310, 128},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.toStdString());
        // A fresh manager for each case, so that neither the application nor the settings of the
        // previous case can make this one pass.
        config = std::make_unique<RadarConfiguration>(&device, &device, &utils, &rangeSpectrum, &timeDomain);
        watch(*config);
        events.clear();
        applied(c.uuid, c.app);
        // From here on the name hides the fixture's applied() method for the rest of the block, so
        // the call above has to come first.
        const RadarDeviceConfiguration& applied = *config->deviceConfiguration();
        EXPECT_EQ(applied.application(), c.app);
        EXPECT_TRUE(applied.optimalAppConfig());
        // The board's limits hold the defaults: clamping left them as the file has them.
        EXPECT_TRUE(*applied.metrics() == *metricsOf(c.file, applied.deviceInfo()));
        // Follows from the file's metrics: twice the maximum range over the range resolution. 2 x
        // 9.6 / 0.3 gives 64 samples for the plain defaults, 2 x 9.6 / 0.15 gives 128 for the
        // application defaults.
        EXPECT_EQ(applied.parameters()->numSamplesPerChirp(), c.samples);
        // Twice the maximum speed over the speed resolution: 2 x 2.45 / 0.0766 is about 64. All
        // the files share both speed values, so the count is the same in every case.
        EXPECT_EQ(applied.parameters()->numChirpsPerFrame(), 64u);
        // The board runs what was applied.
        EXPECT_EQ(sdk.deviceConfig(device.deviceHandle()).value.num_samples_per_chirp, c.samples);
        // Equality is tested through operator!=. It shows that after the apply the edited and the
        // applied configuration agree, so nothing is left looking like an unsaved edit.
        EXPECT_FALSE(*config->guiConfiguration() != applied);
        if (c.app == RadarConstants::PresenceSensing)
        {
            // Neither limit is in the embedded file, so these are the settings' own defaults. The
            // upper one lies below the file's maximum range of 9.6 m, which the application check
            // demands.
            EXPECT_FLOAT_EQ(applied.presencesensing()->minDetectionRange(), 0.3f);
            EXPECT_FLOAT_EQ(applied.presencesensing()->maxDetectionRange(), 5.0f);
        }
        if (c.app == RadarConstants::Segmentation)
        {
            EXPECT_EQ(applied.segmentation()->segmentsDegrees().size(), 3);
        }
        // The device outlives the manager, so the next case can only connect its own board once
        // this one is released.
        device.disconnectDevice();
    }
}

TEST_F(RadarConfigurationTest, AppliedConfigurationFeedsTheSettingsThatFollowIt)
{
    connectBoard(kZR4310);
    // The spy has to exist before the apply, since it records just what is emitted after its
    // construction.
    QSignalSpy updated(config.get(), &IRadarConfiguration::deviceConfigurationUpdated);
    ASSERT_TRUE(config->applyDefaultConfiguration());
    ASSERT_EQ(updated.count(), 1);
    // A live apply announces the applied configuration, not the edited one. Playback differs and
    // announces the edited one.
    EXPECT_EQ(updated.first().first().value<RadarDeviceConfiguration*>(), config->deviceConfiguration());
    EXPECT_EQ(rangeSpectrum.numSamples(), 64u);
    EXPECT_EQ(config->userSettings()->rangeDoppler()->numSamples(), 64u);
    EXPECT_EQ(config->userSettings()->rangeDoppler()->numChirps(), 64u);
    EXPECT_EQ(config->guiConfiguration()->segmentation()->numSamplesPerChirp(), 64u);
    // The range-Doppler map follows the applied antennas (0-based).
    EXPECT_EQ(config->userSettings()->rangeDoppler()->activeRxIndexes(), QVector<int>{2});

    // The segmentation defaults enable antennas 1 and 3, which become indexes 0 and 2 below, and
    // halve the range resolution, which doubles the samples from 64 to 128. Both values change, so
    // a setting that was fed just on the first apply would show up.
    config->guiConfiguration()->setApplication(RadarConstants::Segmentation);
    ASSERT_TRUE(config->checkApplicationRequirements());
    ASSERT_TRUE(config->applyGuiConfiguration());
    EXPECT_EQ(config->userSettings()->rangeDoppler()->activeRxIndexes(), (QVector<int>{0, 2}));
    EXPECT_EQ(rangeSpectrum.numSamples(), 128u);
}

TEST_F(RadarConfigurationTest, FailedApplyChangesNothing)
{
    applied(kZR4310, RadarConstants::None);
    QSignalSpy updated(config.get(), &IRadarConfiguration::deviceConfigurationUpdated);
    // Any value other than the applied 2.45 will do. Had the two been equal, the test could not
    // tell whether the failed apply had copied the edited configuration.
    config->guiConfiguration()->metrics()->setMaxSpeedMs(2.0f);
    const float applied = config->deviceConfiguration()->metrics()->maxSpeedMs();
    // The board goes away while the device still counts on it, so the edited values themselves are
    // fine and the apply fails at the board.
    qdx_sim_unplug(kZR4310);
    EXPECT_FALSE(config->applyGuiConfiguration());
    // No signal, so the range spectrum and the other settings that follow it are not told of a
    // configuration the board never took.
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(config->deviceConfiguration()->metrics()->maxSpeedMs(), applied);
    EXPECT_FALSE(events.messages().isEmpty());
}

TEST_F(RadarConfigurationTest, RevertGoesBackToTheAppliedConfiguration)
{
    applied(kZR4310, RadarConstants::None);
    config->guiConfiguration()->metrics()->setMaxSpeedMs(1.5f);
    config->guiConfiguration()->metrics()->rx()->setFromIndexes({1, 2});
    // Makes sure the edits really count as a difference; otherwise the comparison after the revert
    // would prove nothing.
    EXPECT_TRUE(*config->guiConfiguration() != *config->deviceConfiguration());
    config->revertConfiguration();
    EXPECT_FALSE(*config->guiConfiguration() != *config->deviceConfiguration());
    // One bit per antenna, counted from bit 0: the default antenna 3 alone is 1 << 2 = 4.
    EXPECT_EQ(config->guiConfiguration()->metrics()->rx()->mask(), 4u);
}

TEST_F(RadarConfigurationTest, UserFileMustBeOfTheBoardsType)
{
    const QString file = edited(RadarConfiguration::kDefaultZR4310,
                                [](QJsonObject& json)
                                {
                                    // The extended type is put into an otherwise plain file on
                                    // purpose. A user file may carry either the board's plain or
                                    // its extended type, and it is the board's name in it that
                                    // decides.
                                    setMember(json, QStringLiteral("json_version"), QStringLiteral("type"),
                                              QStringLiteral("ZR4310_Extended"));
                                    setScene(json, QStringLiteral("max_speed_m_s"), 2.0);
                                });

    applied(kZR4310, RadarConstants::None);
    EXPECT_TRUE(config->applyConfiguration(file, false));
    EXPECT_FLOAT_EQ(config->guiConfiguration()->metrics()->maxSpeedMs(), 2.0f);
    EXPECT_EQ(events.size(), 0);
    device.disconnectDevice();

    // A second manager with the other board connected, given the very same file: the board's type
    // is the one thing that differs between acceptance and refusal.
    config = std::make_unique<RadarConfiguration>(&device, &device, &utils, &rangeSpectrum, &timeDomain);
    watch(*config);
    applied(kZR4330, RadarConstants::None);
    EXPECT_FALSE(config->applyConfiguration(file, false));
    // applied() has emptied the log, so this one event is the refusal itself.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.events().first().code, RadarEventCode::Error);
    EXPECT_EQ(events.events().first().message, QStringLiteral("Cannot load configuration"));
    EXPECT_TRUE(events.events().first().details.startsWith(QStringLiteral("JSON type does not match.")));
    // Still the default speed of this board; the 2.0 of the refused file was not taken.
    EXPECT_FLOAT_EQ(config->guiConfiguration()->metrics()->maxSpeedMs(), 2.45f);
}

TEST_F(RadarConfigurationTest, WithoutAKnownBoardNothingLoadsOrSaves)
{
    // No board was connected and no device info was filled in. The embedded file is valid, so the
    // refusal is due to the unknown board alone.
    EXPECT_FALSE(config->applyConfiguration(RadarConfiguration::kDefaultZR4310, true));
    EXPECT_FALSE(config->applyDefaultConfiguration());
    EXPECT_FALSE(config->saveConfiguration(dir.filePath(QStringLiteral("a.json"))));
    EXPECT_FALSE(config->saveExtendedConfiguration(dir.filePath(QStringLiteral("b.json"))));
    // Comparing the whole list checks that each of the four calls raised one event and no more.
    EXPECT_EQ(events.messages(),
              (QStringList{QStringLiteral("Unknown radar device"), QStringLiteral("Unknown radar device"),
                           QStringLiteral("Unknown radar device"), QStringLiteral("Unknown radar device")}));
    // The refusal has to come before a file is opened for writing, or an empty one would be left
    // behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RadarConfigurationTest, BrokenFilesAreRefusedWholeWithTheLoadersText)
{
    applied(kZR4310, RadarConstants::None);
    const QString garbage = dir.filePath(QStringLiteral("garbage.json"));
    {
        // The inner block closes the file, so the cut-off text is on disk before the manager reads
        // it.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ \"json_version\": ");
    }
    // The edited files are all written while this table is built, before the first case runs,
    // which is why each needs a name of its own.
    const struct
    {
        QString path;
        QString details;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.json")), QStringLiteral("Cannot open file")},
        {garbage, QStringLiteral("JSON parser error")},
        {edited(
             RadarConfiguration::kDefaultZR4310,
             [](QJsonObject& json)
             {
                 // Done by hand because setScene() can insert a key but not remove one. The valid
                 // max range of 3.0 is changed along with it, as a marker for a file that was
                 // taken in part.
                 QJsonObject deviceConfig = json.value(QStringLiteral("device_config")).toObject();
                 QJsonObject scene = deviceConfig.value(QStringLiteral("fmcw_scene")).toObject();
                 scene.remove(QStringLiteral("max_speed_m_s"));
                 scene.insert(QStringLiteral("max_range_m"), 3.0);
                 deviceConfig.insert(QStringLiteral("fmcw_scene"), scene);
                 json.insert(QStringLiteral("device_config"), deviceConfig);
             },
             QStringLiteral("missing-field.json")),
         QStringLiteral("Mandatory field device_config.fmcw_scene.max_speed_m_s is missing")},
        {edited(
             RadarConfiguration::kDefaultZR4310,
             [](QJsonObject& json)
             {
                 // One good value and one bad value in the same file: 3.0 m would be accepted
                 // alone, while power level 0 is just below the allowed range.
                 setScene(json, QStringLiteral("max_range_m"), 3.0);
                 setScene(json, QStringLiteral("tx_power_level"), 0);
             },
             QStringLiteral("out-of-range.json")),
         QStringLiteral(
             "Field device_config.fmcw_scene.tx_power_level validation error: Value 0 not in expected "
             "range: [1 - 100]")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.toStdString());
        events.clear();
        EXPECT_FALSE(config->applyConfiguration(c.path, false));
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.events().first().message, QStringLiteral("Cannot load configuration"));
        EXPECT_TRUE(events.events().first().details.contains(c.details))
            << events.events().first().details.toStdString();
        // Validated before anything is assigned: the good max range was not taken.
        EXPECT_FLOAT_EQ(config->guiConfiguration()->metrics()->maxRangeM(), 9.6f);
    }
}

TEST_F(RadarConfigurationTest, UserFilesMustMeetTheRunningApplicationsNeeds)
{
    const struct
    {
        RadarConstants::Application app;
        std::function<void(QJsonObject&)> edit;
        bool result;
        const char* message; // null: no event
        bool optimal;
    } cases[] = {
        {RadarConstants::Segmentation, [](QJsonObject&) {}, true, nullptr, true},
        {RadarConstants::Segmentation,
         [](QJsonObject& j) { setScene(j, QStringLiteral("max_range_m"), 0.9); }, false,
         "Segmentation app requires:\nOnly Rx1 and Rx3 antennas to be active\nFrame Repetition time = 10Hz\n"
         "Theoretical Max Range >= 1m",
         true},
        // Exactly 1 m is enough; it is no longer the optimal set-up.
        {RadarConstants::Segmentation,
         [](QJsonObject& j) { setScene(j, QStringLiteral("max_range_m"), 1.0); }, true,
         "The modified settings are non-optimal for Segmentation application", false},
        // Exactly 10 Hz: a period a little longer is refused.
        {RadarConstants::Segmentation,
         [](QJsonObject& j) { setScene(j, QStringLiteral("frame_repetition_time_s"), 0.1005); }, false,
         "Segmentation app requires:\nOnly Rx1 and Rx3 antennas to be active\nFrame Repetition time = 10Hz\n"
         "Theoretical Max Range >= 1m",
         true},
        {RadarConstants::Segmentation,
         [](QJsonObject& j) {
             // Antennas 1 and 3 are both there, but the extra antenna 2 is enough for a refusal:
             // the set must match exactly.
             setScene(j, QStringLiteral("rx_antennas"), QJsonArray{1, 2, 3});
         },
         false,
         "Segmentation app requires:\nOnly Rx1 and Rx3 antennas to be active\nFrame Repetition time = 10Hz\n"
         "Theoretical Max Range >= 1m",
         true},
        {RadarConstants::Segmentation,
         [](QJsonObject& j) { setScene(j, QStringLiteral("frame_repetition_time_s"), 0.2); }, false,
         "Segmentation app requires:\nOnly Rx1 and Rx3 antennas to be active\nFrame Repetition time = 10Hz\n"
         "Theoretical Max Range >= 1m",
         true},
        {RadarConstants::Segmentation,
         [](QJsonObject& j) { setScene(j, QStringLiteral("max_speed_m_s"), 2.0); }, true,
         "The modified settings are non-optimal for Segmentation application", false},
        {RadarConstants::PresenceSensing, [](QJsonObject&) {}, true, nullptr, true},
        {RadarConstants::PresenceSensing,
         [](QJsonObject& j) {
             // Two receive antennas where the application allows one. The check stops here, so the
             // file is not judged as non-optimal.
             setScene(j, QStringLiteral("rx_antennas"), QJsonArray{1, 3});
         },
         false, "Presence Sensing requires only one active Rx antenna", true},
        {RadarConstants::PresenceSensing,
         [](QJsonObject& j)
         {
             // The theoretical range of 4.8 m falls below the upper detection limit of 5 m. The
             // changed range raises the non-optimal warning first, then the limit check refuses
             // the file, so two things are reported and the optimal flag is off.
             setScene(j, QStringLiteral("max_range_m"), 4.8);
             setMember(j, QStringLiteral("presence_sensing"), QStringLiteral("max_detection_range_m"), 5.0);
         },
         false,
         "Max Detection Range of Presence Sensing cannot be higher than Max Theoretical Range. Check your "
         "Presence "
         "Sensing settings.",
         false},
        {RadarConstants::PresenceSensing,
         [](QJsonObject& j)
         {
             // Both limits now lie beyond 4.8 m, yet the message expected is the one about the
             // minimum: it is checked before the maximum. The maximum goes up to 6 m so that it
             // stays above the minimum of 5 m.
             setScene(j, QStringLiteral("max_range_m"), 4.8);
             setMember(j, QStringLiteral("presence_sensing"), QStringLiteral("min_detection_range_m"), 5.0);
             setMember(j, QStringLiteral("presence_sensing"), QStringLiteral("max_detection_range_m"), 6.0);
         },
         false,
         "Min Detection Range of Presence Sensing cannot be higher than Max Theoretical Range. Check your "
         "Presence "
         "Sensing settings.",
         false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(++n);
        config = std::make_unique<RadarConfiguration>(&device, &device, &utils, &rangeSpectrum, &timeDomain);
        watch(*config);
        applied(kZR4310, c.app);
        const QString saved = dir.filePath(QStringLiteral("saved.json"));
        // The edits start from a file the manager saved itself, not from an embedded default,
        // because a saved file also holds the section of the running application.
        ASSERT_TRUE(config->saveConfiguration(saved));
        const QString file = edited(saved, c.edit);
        // Segmentation needs a frame period of 0.1 s. The table's 0.1005 s is about 9.95 Hz and
        // 0.2 s is 5 Hz, so both are refused, while a lower speed or a range of exactly 1 m passes
        // with a warning.
        EXPECT_EQ(config->applyConfiguration(file, false), c.result);
        // The check stops at the first problem; a non-optimal file is warned
        // about before the presence-sensing ranges are checked.
        if (c.message)
        {
            ASSERT_FALSE(events.messages().isEmpty());
            // The last message, because a non-optimal warning may come before the refusal.
            EXPECT_EQ(events.messages().last(), QString::fromLatin1(c.message));
        }
        else
        {
            EXPECT_EQ(events.messages(), QStringList());
        }
        // The flag tells how far the check got. A file refused for its hard requirements leaves it
        // true, since the comparison with the optimal set-up was not reached; a file that passed
        // them but differs from the defaults sets it to false, even if a detection limit refuses
        // it afterwards.
        EXPECT_EQ(config->guiConfiguration()->optimalAppConfig(), c.optimal);
        EXPECT_EQ(config->guiConfiguration()->application(), c.app);
        device.disconnectDevice();
    }
}

TEST_F(RadarConfigurationTest, SwitchingTheApplicationLoadsItsDefaults)
{
    applied(kZR4311P, RadarConstants::None);
    RadarDeviceConfiguration& gui = *config->guiConfiguration();
    // Changes the application and nothing else. The check that follows sees that it differs from
    // the applied one and replaces the edited metrics with that application's defaults.
    gui.setApplication(RadarConstants::PresenceSensing);
    ASSERT_TRUE(config->checkApplicationRequirements());
    EXPECT_TRUE(*gui.metrics() ==
                *metricsOf(RadarConfiguration::kDefaultPresenceSensingZR4311P, gui.deviceInfo()));
    EXPECT_EQ(gui.metrics()->rx()->getEnabled(), QVector<int>{1});
    EXPECT_FLOAT_EQ(gui.presencesensing()->maxDetectionRange(), 5.0f);
    // Loaded, not applied.
    EXPECT_EQ(config->deviceConfiguration()->application(), RadarConstants::None);
    // The edited configuration already stands for 128 samples, but the board keeps running with 64
    // until the apply below.
    EXPECT_EQ(sdk.deviceConfig(device.deviceHandle()).value.num_samples_per_chirp, 64u);
    EXPECT_TRUE(config->applyGuiConfiguration());

    // Back to no application.
    EXPECT_TRUE(config->disableApplication());
    EXPECT_EQ(config->deviceConfiguration()->application(), RadarConstants::None);
    // The second call has no application left to switch off and reports that with false.
    EXPECT_FALSE(config->disableApplication());
}

TEST_F(RadarConfigurationTest, SavedFilesHoldWhatWasAppliedAndLoadBack)
{
    const struct
    {
        RadarConstants::Application app;
        QStringList keys;
    } cases[] = {
        {RadarConstants::None, {"device_config", "device_info", "json_version"}},
        {RadarConstants::PresenceSensing,
         {"device_config", "device_info", "json_version", "presence_sensing"}},
        {RadarConstants::Segmentation, {"device_config", "device_info", "json_version", "segmentation"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.app));
        config = std::make_unique<RadarConfiguration>(&device, &device, &utils, &rangeSpectrum, &timeDomain);
        watch(*config);
        applied(kZR4310, c.app);
        const QString path = dir.filePath(QStringLiteral("device.json"));
        ASSERT_TRUE(config->saveConfiguration(path));
        const QJsonObject json = readJson(path);
        EXPECT_EQ(keysOf(json), c.keys);
        // The plain type, which the extended loader refuses. A recording is saved with "_Extended"
        // added to the type.
        EXPECT_EQ(json.value(QStringLiteral("json_version")).toObject(),
                  (QJsonObject{{"type", "ZR4310"}, {"version", "1.0"}}));
        if (c.app == RadarConstants::Segmentation)
        {
            // The bandwidth is a derived value. It is left out of a device file and stored in an
            // extended one, where no board is there to derive it from.
            EXPECT_FALSE(json.value(QStringLiteral("segmentation"))
                             .toObject()
                             .contains(QStringLiteral("bandwidth_hz")));
        }

        // What the user edits goes, what was saved comes back.
        RadarDeviceConfiguration& gui = *config->guiConfiguration();
        // All three parts are edited in every case, including those whose section the file lacks.
        // The comparison after loading must still find the edited and the applied configuration
        // equal.
        gui.metrics()->setMaxSpeedMs(1.0f);
        gui.presencesensing()->setMaxDetectionRange(2.0f);
        gui.segmentation()->setMaxNumTracks(49);
        EXPECT_TRUE(config->applyConfiguration(path, false));
        EXPECT_FALSE(gui != *config->deviceConfiguration());
        device.disconnectDevice();
    }
}

TEST_F(RadarConfigurationTest, SaveReplacesTheFileWholeAndLeavesNothingBeside)
{
    applied(kZR4310, RadarConstants::None);
    const QString path = dir.filePath(QStringLiteral("device.json"));
    ASSERT_TRUE(config->saveConfiguration(path));
    const QByteArray before = [&]
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Indented by four spaces, keys sorted.
    EXPECT_TRUE(before.startsWith("{\n    \"device_config\": {\n        \"fmcw_scene\": {\n"));

    // A different value for the second save, so that the file's content shows which of the two
    // saves it comes from.
    config->guiConfiguration()->metrics()->setMaxSpeedMs(2.0f);
    ASSERT_TRUE(config->applyGuiConfiguration());
    ASSERT_TRUE(config->saveConfiguration(path));
    // Hidden files are listed as well, because the temporary files of a save start with a dot and
    // would otherwise go unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("device.json")});
    auto saved = metricsOf(path, config->deviceConfiguration()->deviceInfo());
    // Compared with the applied speed rather than with 2.0, since applying brings a metric within
    // the board's bounds and may adjust it.
    EXPECT_FLOAT_EQ(saved->maxSpeedMs(), config->deviceConfiguration()->metrics()->maxSpeedMs());

    // A missing folder is an error; saving does not create it.
    EXPECT_FALSE(config->saveConfiguration(dir.filePath(QStringLiteral("no/such/folder/device.json"))));
}

// Configurations and recordings are saved under new names each time: a save
// removes what killed saves of other names left in its folder, but not the
// temporary file of a save still running, nor files of another kind.
TEST_F(RadarConfigurationTest, SavesUnderNewNamesRemoveWhatKilledSavesLeft)
{
    applied(kZR4310, RadarConstants::None);
    using Save = bool (IRadarConfiguration::*)(const QString&);
    // Both kinds of save must clean up alike, so the same steps run through a pointer to the
    // interface's method.
    for (const Save save : {Save{&IRadarConfiguration::saveConfiguration},
                            Save{&IRadarConfiguration::saveExtendedConfiguration}})
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // Of the six files the first two are leftovers to be removed. The third looks the same but
        // gets locked below, and the rest differ in kind: a recording, another type's temporary
        // file and a name without the save pattern.
        for (const char* name :
             {".ZR4310_Settings_20210607-212353.json.sorvan-save-0000000000001a2b",
              ".rec_20210607.json.sorvan-save-00000000deadbeef", ".running.json.sorvan-save-000000000000003c",
              "rec_20210607.raw.bin", ".export.csv.sorvan-save-0000000000000012", "report.json.tmp-5eed"})
        {
            QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{ half a document");
        }
        const int busy = ::open(
            QFile::encodeName(
                QDir(folder.path()).filePath(QStringLiteral(".running.json.sorvan-save-000000000000003c"))),
            O_RDONLY | O_CLOEXEC);
        ASSERT_GE(busy, 0);
        // The lock is what marks a save as still running. flock() belongs to the open file
        // description, so the manager's own attempt through another descriptor is turned away even
        // though it runs in this same process.
        ASSERT_EQ(::flock(busy, LOCK_EX), 0);

        // Must run while the descriptor is open; closing it gives up the lock, and the file would
        // then count as a leftover.
        ASSERT_TRUE((config.get()->*save)(QDir(folder.path()).filePath(QStringLiteral("new.json"))));
        ::close(busy);

        // Sorted by name and including hidden files: the two leftovers are gone, the new file is
        // there, and the other four are untouched.
        EXPECT_EQ(
            QDir(folder.path())
                .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                .join(QLatin1Char(' '))
                .toStdString(),
            ".export.csv.sorvan-save-0000000000000012 .running.json.sorvan-save-000000000000003c new.json "
            "rec_20210607.raw.bin report.json.tmp-5eed");
    }
}

// On a full or read-only disk both files keep what they held, and the user
// hears which file could not be saved and why.
TEST_F(RadarConfigurationTest, SavesOnAFullOrReadOnlyDiskFailAndKeepTheOldFile)
{
    applied(kZR4310, RadarConstants::None);
    const struct
    {
        bool readOnly;
        int error;
    } conditions[] = {{false, ENOSPC}, {true, EROFS}};
    const struct
    {
        const char* name;
        bool (IRadarConfiguration::*save)(const QString&);
    } files[] = {{"device.json", &IRadarConfiguration::saveConfiguration},
                 {"recording.json", &IRadarConfiguration::saveExtendedConfiguration}};
    for (const auto& condition : conditions)
    {
        // A new file system for each condition, so the second one does not start out full.
        ScratchFileSystem fs;
        SCRATCH_FS_OR_SKIP(fs);
        for (const auto& file : files)
        {
            const QString path = QString::fromStdString(fs.path()) + "/" + file.name;
            // Both files are saved while there is still room, which gives the failing saves an old
            // version they could damage.
            ASSERT_TRUE((config.get()->*file.save)(path));
        }
        ASSERT_TRUE(condition.readOnly ? fs.setReadOnly(true) : fs.fill());
        // Taken after the disk was filled or made read-only, so whatever that step added is in
        // both listings. A difference at the end can then only come from the failed saves.
        const std::string listing = fs.listing();
        for (const auto& file : files)
        {
            SCOPED_TRACE(file.name);
            const QString path = QString::fromStdString(fs.path()) + "/" + file.name;
            const std::string before = ScratchFileSystem::contents(path.toStdString());
            events.clear();
            EXPECT_FALSE((config.get()->*file.save)(path));
            EXPECT_EQ(ScratchFileSystem::contents(path.toStdString()), before);
            const QVector<RadarTest::RaisedEvent> raised = events.events();
            ASSERT_EQ(raised.size(), 1);
            EXPECT_EQ(raised[0].code, RadarEventCode::Error);
            EXPECT_EQ(raised[0].message, QStringLiteral("Cannot save configuration"));
            // The path comes first, then the system's own text for the error, so the expected
            // string is built from the same errno value.
            EXPECT_EQ(raised[0].details,
                      path + ": " + QString::fromLocal8Bit(std::strerror(condition.error)));
        }
        EXPECT_EQ(fs.listing(), listing);
    }
}

TEST_F(RadarConfigurationTest, ExtendedFilesRoundTripThroughPlayback)
{
    const struct
    {
        RadarConstants::Application app;
        const char* appKey;
    } cases[] = {{RadarConstants::None, nullptr},
                 {RadarConstants::PresenceSensing, "presence_sensing"},
                 {RadarConstants::Segmentation, "segmentation"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.app));
        config = std::make_unique<RadarConfiguration>(&device, &device, &utils, &rangeSpectrum, &timeDomain);
        watch(*config);
        applied(kZR4310, c.app);
        // Two different numbers, so that swapped fields would be noticed when they are read back.
        config->userSettings()->recording()->setRecordedData(42);
        config->userSettings()->recording()->setParsedData(7);
        const QString path = dir.filePath(QStringLiteral("recording.json"));
        ASSERT_TRUE(config->saveExtendedConfiguration(path));
        const QJsonObject json = readJson(path);
        // An extended file also stores limits and derived parameters, which a live device would
        // supply and a replay cannot ask for.
        QStringList keys{"application",    "device_config",           "device_info", "json_version",
                         "metrics_limits", "radar_device_parameters", "recording"};
        if (c.appKey)
            keys.append(QString::fromLatin1(c.appKey));
        keys.sort();
        EXPECT_EQ(keysOf(json), keys);
        EXPECT_EQ(json.value(QStringLiteral("json_version")).toObject(),
                  (QJsonObject{{"type", "ZR4310_Extended"}, {"version", "1.0"}}));
        EXPECT_EQ(json.value(QStringLiteral("recording")).toObject(),
                  (QJsonObject{{"recorded_data", 42}, {"parsed_data", 7}}));
        if (c.app == RadarConstants::Segmentation)
        {
            EXPECT_TRUE(json.value(QStringLiteral("segmentation"))
                            .toObject()
                            .contains(QStringLiteral("bandwidth_hz")));
        }

        // Replayed without a board, by a manager of its own.
        RangeSpectrumUserSettings replaySpectrum;
        // A second device that is never connected. Whatever the replay knows must come from the
        // file, and the check near the end confirms that loading did not open a board.
        RadarDevice replayDevice(&sdk, &broker, &utils);
        RadarConfiguration replay(&replayDevice, &replayDevice, &utils, &replaySpectrum, &timeDomain);
        QSignalSpy updated(&replay, &IRadarConfiguration::deviceConfigurationUpdated);
        // Unlike applyConfiguration(), this returns the error text itself; empty means success.
        ASSERT_EQ(replay.loadPlaybackConfiguration(path), QString());
        const RadarDeviceConfiguration& recorded = *config->deviceConfiguration();
        // The edited configuration is the recorded one; the derived
        // segmentation values are refreshed in it after the applied copy.
        EXPECT_FALSE(*replay.guiConfiguration() != recorded);
        for (const RadarDeviceConfiguration* loaded :
             {replay.guiConfiguration(), replay.deviceConfiguration()})
        {
            EXPECT_TRUE(*loaded->metrics() == *recorded.metrics());
            EXPECT_EQ(loaded->application(), c.app);
            EXPECT_EQ(loaded->deviceInfo()->deviceName(), QStringLiteral("ZR4310"));
            // The chip comes from the file's type: the SDK's defaults need it without a board.
            EXPECT_EQ(loaded->deviceInfo()->deviceType(), uint32_t{QDX_DEVICE_TYPE_ZR4310});
            EXPECT_EQ(loaded->parameters()->numSamplesPerChirp(),
                      recorded.parameters()->numSamplesPerChirp());
            EXPECT_EQ(loaded->parameters()->upperFrequencyHz(), recorded.parameters()->upperFrequencyHz());
            EXPECT_FLOAT_EQ(loaded->parameters()->chirpTime(), recorded.parameters()->chirpTime());
            EXPECT_FLOAT_EQ(loaded->limits()->maxRangeMMax(), recorded.limits()->maxRangeMMax());
            EXPECT_EQ(loaded->limits()->sampleRateHzMax(), recorded.limits()->sampleRateHzMax());
            // Without segmentation the file has no such section, so the bandwidth stays at its
            // initial 0.
            EXPECT_FLOAT_EQ(loaded->segmentation()->bandwidthHz(),
                            c.app == RadarConstants::Segmentation ? recorded.segmentation()->bandwidthHz()
                                                                  : 0.0f);
        }
        if (c.app == RadarConstants::PresenceSensing)
        {
            // Building the SDK's presence-sensing record from the replayed configuration reports
            // problems through this signal. No event means the device type taken from the file was
            // enough, with no board connected to the replay.
            QSignalSpy sdkErrors(&utils, &RadarConfigurationUtils::triggerEvent);
            qdx_PresenceSensing_Config_t record{};
            utils.setupSdkPresenceSensingConfiguration(*replay.deviceConfiguration(), record);
            EXPECT_EQ(sdkErrors.count(), 0);
        }
        EXPECT_EQ(replay.userSettings()->recording()->recordedData(), 42);
        EXPECT_EQ(replay.userSettings()->recording()->parsedData(), 7);
        ASSERT_EQ(updated.count(), 1);
        // Playback announces the edited configuration, where a live apply announces the applied
        // one. Listeners must use the pointer they are given.
        EXPECT_EQ(updated.first().first().value<RadarDeviceConfiguration*>(), replay.guiConfiguration());
        EXPECT_EQ(replaySpectrum.numSamples(), recorded.parameters()->numSamplesPerChirp());
        EXPECT_EQ(replay.userSettings()->rangeDoppler()->numChirps(),
                  recorded.parameters()->numChirpsPerFrame());
        EXPECT_FALSE(replayDevice.isConnected());
        device.disconnectDevice();
    }
}

TEST_F(RadarConfigurationTest, BrokenExtendedFilesLeaveTheAppliedConfigurationAlone)
{
    applied(kZR4310, RadarConstants::None);
    const QString saved = dir.filePath(QStringLiteral("recording.json"));
    ASSERT_TRUE(config->saveExtendedConfiguration(saved));
    const float appliedSpeed = config->deviceConfiguration()->metrics()->maxSpeedMs();

    // The recorded board has three Rx antennas: antenna 4 fails in pass 2,
    // and the edited configuration is back at its defaults.
    const QString beyond = edited(saved, [](QJsonObject& json)
                                  { setScene(json, QStringLiteral("rx_antennas"), QJsonArray{4}); });
    // A marker: it must be gone after a failure in pass 2, which resets the edited configuration,
    // and must survive a failure in pass 1, which does not touch it.
    config->guiConfiguration()->metrics()->setMaxSpeedMs(1.0f);
    EXPECT_EQ(
        config->loadExtendedConfiguration(beyond),
        QStringLiteral(
            "Field device_config.fmcw_scene.rx_antennas validation error: Invalid RX antenna index: 4"));
    const RadarDeviceConfiguration& gui = *config->guiConfiguration();
    EXPECT_EQ(gui.application(), RadarConstants::None);
    EXPECT_EQ(gui.deviceInfo()->deviceName(), QStringLiteral("N/A"));
    EXPECT_EQ(gui.parameters()->numSamplesPerChirp(), 0u);
    EXPECT_EQ(gui.metrics()->maxSpeedMs(), 0.0f);
    // A failed load resets the edited side alone; the configuration the board runs is kept.
    EXPECT_EQ(config->deviceConfiguration()->metrics()->maxSpeedMs(), appliedSpeed);

    // A plain device file is no recording: refused in pass 1, nothing read.
    const QString plain = dir.filePath(QStringLiteral("device.json"));
    ASSERT_TRUE(config->saveConfiguration(plain));
    // Set again because the failed load above has reset it to 0.
    config->guiConfiguration()->metrics()->setMaxSpeedMs(1.0f);
    const QString error = config->loadPlaybackConfiguration(plain);
    EXPECT_TRUE(error.startsWith(QStringLiteral("JSON type does not match."))) << error.toStdString();
    EXPECT_FLOAT_EQ(gui.metrics()->maxSpeedMs(), 1.0f);
    // Both loaders hand the error back to the caller and raise no event, so the caller has to
    // report it.
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarConfigurationTest, RuntimeChangesFollowTheEditedConfiguration)
{
    applied(kZR4310, RadarConstants::None);
    QSignalSpy runtime(config.get(), &IRadarConfiguration::deviceConfigurationRuntimeUpdated);
    // Written straight into the edited parameters without an apply, so the updates below can take
    // the new numbers from nowhere else.
    config->guiConfiguration()->parameters()->setNumSamplesPerChirp(100);
    config->guiConfiguration()->parameters()->setNumChirpsPerFrame(32);

    config->applyRangeSpectrumConfigurationRuntime();
    EXPECT_EQ(rangeSpectrum.numSamples(), 100u);
    // The two runtime updates are independent: refreshing the range spectrum leaves the
    // range-Doppler map at the 64 samples of the last apply.
    EXPECT_EQ(config->userSettings()->rangeDoppler()->numSamples(), 64u);
    EXPECT_TRUE(config->applyRangeDopplerMapConfigurationRuntime());
    EXPECT_EQ(config->userSettings()->rangeDoppler()->numSamples(), 100u);
    EXPECT_EQ(config->userSettings()->rangeDoppler()->numChirps(), 32u);
    // One signal from each of the two calls, both carrying the edited configuration because
    // nothing was applied.
    ASSERT_EQ(runtime.count(), 2);
    for (const QList<QVariant>& call : runtime)
        EXPECT_EQ(call.first().value<RadarDeviceConfiguration*>(), config->guiConfiguration());
}

TEST_F(RadarConfigurationTest, ResetForgetsBothConfigurations)
{
    // Starts with an application running, so that the return to none is a visible change.
    applied(kZR4310, RadarConstants::PresenceSensing);
    config->resetConfiguration();
    for (const RadarDeviceConfiguration* c : {config->guiConfiguration(), config->deviceConfiguration()})
    {
        EXPECT_EQ(c->application(), RadarConstants::None);
        // With no application there is nothing to deviate from, so the flag goes back to true.
        EXPECT_TRUE(c->optimalAppConfig());
        EXPECT_EQ(c->parameters()->numSamplesPerChirp(), 0u);
        // The board is forgotten too, so its device info has to be filled in again before this
        // manager can load or save.
        EXPECT_EQ(c->deviceInfo()->radarType(), RadarConstants::Unknown);
    }
}
} // namespace
