// The CW sub-module on its own and inside the plug-in run by the host's
// harness: its object graph, types, QML context and user settings, and a
// board connected in CW mode that the end of the host leaves dark.

#include "CwModeTestSupport.h"

#include <Radar/FMCW/CWMode/Config/RadarCWUserSettings.h>
#include <Radar/FMCW/CWMode/RadarCW.h>
#include <Radar/FMCW/CWMode/RadarCWView.h>
#include <Radar/Radar.h>
#include <Radar/RadarCoordinator.h>

#include <Core/JSONConfigurationObject.h>

#include <HostAction.h>
#include <HostActions.h>
#include <HostHarness.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Declared by hand with C linkage, which has to match the definition in the plug-in or the test
// does not link.
extern "C" IModule* CreateModule();

using namespace CwMode;

// Walks the module through its life without a host: init, type registration, context properties,
// user settings, shutdown. The order matters, since the coordinator is null before init and the
// view and configuration are gone after shutdown.
TEST(RadarCWModuleObject, BuildsItsGraphRegistersItsTypesAndReleasesInOrder)
{
    RadarCW module;
    EXPECT_EQ(module.moduleInfo(), qMakePair(QStringLiteral("RadarCW"), QStringLiteral("1.0")));
    EXPECT_EQ(module.coordinator(), nullptr);

    // The services are missing here: the graph is built all the same.
    ServiceRegistry registry;
    module.init(registry);
    ASSERT_NE(module.coordinator(), nullptr);
    EXPECT_EQ(module.coordinator()->name(), "RadarCW");
    EXPECT_EQ(module.coordinator()->supportedModes().size(), 3);
    ASSERT_NE(module.view(), nullptr);

    module.registerTypes();
    for (const char* name : {"RadarDeviceCWConfig*", "RadarCWUserSettings*"})
    {
        // The lookup goes by the exact string, pointer star included, and yields UnknownType for a
        // name never registered. The PointerToQObject flag is what lets Qt treat a value of the
        // type as an object with properties.
        const int type = QMetaType::type(name);
        ASSERT_NE(type, QMetaType::UnknownType) << name;
        EXPECT_TRUE(QMetaType::typeFlags(type) & QMetaType::PointerToQObject) << name;
    }
    // Comparing meta objects shows that the name leads to this very class, and not merely to some
    // registered QObject pointer.
    EXPECT_EQ(QMetaType::metaObjectForType(QMetaType::type("RadarDeviceCWConfig*")),
              &RadarDeviceCWConfig::staticMetaObject);
    EXPECT_EQ(QMetaType::metaObjectForType(QMetaType::type("RadarCWUserSettings*")),
              &RadarCWUserSettings::staticMetaObject);

    // The emission signal reaches the view.
    int viewChanges = 0;
    QObject::connect(module.view(), &RadarCWView::isEmissionActiveChanged, [&] { ++viewChanges; });
    // Emitting the coordinator's signal directly tests the wiring made in init without needing a
    // board or a real emission.
    emit module.cwCoordinator()->isEmissionActiveChanged();
    EXPECT_EQ(viewChanges, 1);

    QQmlEngine engine;
    module.setContextProperties(&engine);
    EXPECT_EQ(engine.rootContext()->contextProperty("radarCWView").value<QObject*>(), module.view());

    JSONConfigurationObject root;
    module.userSettings(root);
    QJsonObject written;
    root.writeChildrenToJson(written);
    // toObject gives an empty object when a key is missing, so an absent "radar" section fails the
    // expectation instead of crashing.
    EXPECT_TRUE(written.value("radar").toObject().value("cw_mode").isObject());

    module.shutdown();
    EXPECT_EQ(module.coordinator(), nullptr);
    EXPECT_EQ(module.view(), nullptr);
    EXPECT_EQ(module.config(), nullptr);
    EXPECT_EQ(module.controller(), nullptr);
    // Unlike the coordinator, view, configuration and controller, the device is still there after
    // shutdown.
    EXPECT_NE(module.device(), nullptr);
}

namespace
{
// Runs the plug-in in a host that starts in CW mode. The mode is chosen through the settings file:
// one session writes it, the fixture edits one value, and a second session reads it.
class RadarCWInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt can deliver an argument through a queued connection only if its type is registered;
        // otherwise the call is dropped with a warning.
        qRegisterMetaType<RadarEventCode>("RadarEventCode");
        qdx_sim_reset();
        // With no boards left from other tests, the tests can compare the host's device list with
        // exactly one "Radar".
        qdx_sim_unplug_all();
        ASSERT_TRUE(m_folder.isValid());
        HostOptions options;
        options.showWindow = false;
        options.settingsPath = m_folder.filePath("settings.json");
        // An earlier session leaves its settings; the user chose CW there.
        {
            // Stopping this session is what produces the file read below. The block destroys it
            // before the second host opens the same path.
            HostHarness earlier(options);
            earlier.addModule(CreateModule());
            ASSERT_TRUE(earlier.start());
            earlier.stop();
        }
        QFile file(options.settingsPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject radar = root.value("radar").toObject();
        // QJsonObject has value semantics: radar is a copy, so it has to be inserted into root
        // again or the change is lost. The other settings of the earlier session stay as written.
        radar.insert("userMode", "CW");
        root.insert("radar", radar);
        QSaveFile settings(options.settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(root).toJson());
        // QSaveFile writes to a temporary file and replaces the target on commit. commit also
        // reports an earlier failed write, so checking it covers both steps.
        ASSERT_TRUE(settings.commit());

        m_harness = std::make_unique<HostHarness>(options);
        // The factory returns an IModule pointer; the static cast relies on the plug-in's module
        // being a Radar and is not checked at run time.
        m_radar = static_cast<Radar*>(CreateModule());
        m_harness->addModule(m_radar);
        ASSERT_TRUE(m_harness->start());
        // The sub-modules are searched once the host has started. m_cw merely points into the
        // module and must not be used after the harness is reset.
        for (const auto& submodule : m_radar->submodules())
            if (auto* cw = dynamic_cast<RadarCW*>(submodule.get()))
                m_cw = cw;
        ASSERT_NE(m_cw, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the harness may not
        // exist yet. The test that stops the host itself reaches this as a second stop.
        if (m_harness)
            m_harness->stop();
        // The host goes before the simulator is reset, so whatever its modules still release finds
        // the simulator as they left it.
        m_harness.reset();
        qdx_sim_reset();
    }

    // The mode's actions exist while a board is connected in it.
    QString actionText(const char* id)
    {
        HostAction* action = m_harness->host().actions()->get(QLatin1String(id));
        // A missing action gives an empty text, so a comparison for inequality also holds when the
        // action is gone.
        return action ? action->text() : QString();
    }
    bool actionEnabled(const char* id)
    {
        HostAction* action = m_harness->host().actions()->get(QLatin1String(id));
        // A missing action counts as not enabled.
        return action && action->enabled();
    }

    QTemporaryDir m_folder;
    std::unique_ptr<HostHarness> m_harness;
    Radar* m_radar = nullptr;
    RadarCW* m_cw = nullptr;
};
} // namespace

TEST_F(RadarCWInHost, ABoardConnectedInCwModeEmitsAndTheEndOfTheHostStopsIt)
{
    QQmlEngine* engine = m_harness->host().engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->rootContext()->contextProperty("radarCWView").value<QObject*>(), m_cw->view());

    const QString uuid = m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4330);
    // Kept in a variable because the simulator takes a plain char pointer, which is valid only
    // while the byte array lives.
    const QByteArray board = uuid.toLatin1();
    // The host finds a plugged board with some delay, so connecting has to wait for it to be
    // listed.
    ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->devices() == QStringList{"Radar"}; }));
    ASSERT_TRUE(m_harness->connectDevice("Radar"));
    EXPECT_EQ(m_radar->coordinator()->userMode(), "CW");
    ASSERT_TRUE(m_cw->cwCoordinator()->isConnected());
    EXPECT_TRUE(m_cw->cwCoordinator()->hasTemperatureMonitor());

    // A warning of the controller reaches the host's message queue.
    emit m_cw->controller()->triggerEvent(RadarEventCode::Warning, QStringLiteral("Board is warm"),
                                          QStringLiteral("details"));
    EXPECT_TRUE(
        m_harness->waitFor([&] { return m_harness->userMessageTexts().join(' ').contains("Board is warm"); }))
        << m_harness->qmlWarnings().join('\n').toStdString();

    // With a duty cycle of 30 the host may end in either phase of the protector's cycle; the board
    // must be left dark in both.
    m_cw->config()->guiConfig()->params()->setDutyCycle(30);
    ASSERT_TRUE(m_cw->cwCoordinator()->applyGuiConfig());
    ASSERT_TRUE(m_cw->cwCoordinator()->startEmission());
    ASSERT_TRUE(m_cw->view()->isEmissionActive());
    // Exactly one start: the configuration applied before the emission began did not start one.
    EXPECT_EQ(stats(board.constData()).emission_starts, 1u);

    m_harness->stop();
    const qdx_Sim_Board_Stats_t after = stats(board.constData());
    // Equal counters mean that each start was followed by a stop, however many cycles ran. They
    // are read before TearDown resets the simulator.
    EXPECT_EQ(after.emission_starts, after.emission_stops);
    EXPECT_EQ(after.cw_controllers, 0u);
    EXPECT_EQ(after.open_handles, 0u);

    QFile file(m_harness->settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject radar = QJsonDocument::fromJson(file.readAll()).object().value("radar").toObject();
    // The mode set in the file by SetUp must survive being loaded and saved again by this session.
    EXPECT_EQ(radar.value("userMode").toString(), "CW");
    EXPECT_TRUE(radar.value("cw_mode").isObject());
    EXPECT_TRUE(radar.value("common").isObject());
}

// A board whose firmware the SDK refuses: the user reads the device's reason,
// not only that the connection failed.
TEST_F(RadarCWInHost, ABoardThatCannotBeOpenedShowsTheDevicesReason)
{
    const QString uuid = m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4310);
    ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->devices() == QStringList{"Radar"}; }));
    // Injected after the board has been listed, so that the failure meets the open made by
    // connectDevice and not the search for devices.
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_OPEN, uuid.toLatin1().constData(),
                         QDX_ERROR_FIRMWARE_NOT_SUPPORTED, 1);
    EXPECT_FALSE(m_harness->connectDevice("Radar"));
    EXPECT_TRUE(m_harness->waitFor(
        [&]
        {
            return m_harness->userMessageTexts().join(' ').contains(
                "No compatible device found - Firmware not supported");
        }))
        << m_harness->userMessageTexts().join('\n').toStdString();
    EXPECT_FALSE(m_cw->cwCoordinator()->isConnected());
    EXPECT_EQ(stats(uuid.toLatin1().constData()).open_handles, 0u);
}

// The emission action shows and does what the board does, also after the
// board that was emitting is lost and the next one is connected.
TEST_F(RadarCWInHost, ABoardLostWhileEmittingLeavesTheNextBoardOnStartEmission)
{
    const QString lost = m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4310);
    ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->devices() == QStringList{"Radar"}; }));
    ASSERT_TRUE(m_harness->connectDevice("Radar"));
    // Triggered through the host's action, as a user would, so the text shown and the effect on
    // the board are tested together.
    ASSERT_TRUE(m_harness->triggerAction("cwEmission"));
    ASSERT_TRUE(m_harness->waitFor([&] { return actionText("cwEmission") == "Stop Emission"; }));
    ASSERT_TRUE(m_cw->view()->isEmissionActive());

    ASSERT_TRUE(m_harness->unplugBoard(lost));
    ASSERT_TRUE(m_harness->waitFor([&] { return !m_cw->cwCoordinator()->isConnected(); }));
    // The checks below are partly that something is absent, which could hold too early or too
    // late. Pending events are handled first so that they see the settled state.
    m_harness->processEvents(50);
    EXPECT_NE(actionText("cwEmission"), "Stop Emission");
    EXPECT_FALSE(actionEnabled("cwCaptureData"));

    const QString next = m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4310);
    // The second board is listed under a name of its own. contains leaves open whether the lost
    // one is still in the list.
    ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->devices().contains("Radar #2"); }));
    ASSERT_TRUE(m_harness->connectDevice("Radar #2"));
    m_harness->processEvents(50);
    // An emission state carried over from the lost board would show "Stop Emission" here, and the
    // trigger below would then stop instead of start.
    EXPECT_EQ(actionText("cwEmission"), "Start Emission");
    EXPECT_FALSE(actionEnabled("cwCaptureData"));
    ASSERT_TRUE(m_harness->triggerAction("cwEmission"));
    m_harness->processEvents(50);
    // Counted under the new board's uuid, so the start made on the lost board is not included.
    EXPECT_EQ(stats(next.toLatin1().constData()).emission_starts, 1u);
    EXPECT_TRUE(m_cw->view()->isEmissionActive());
    EXPECT_EQ(actionText("cwEmission"), "Stop Emission");
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << m_harness->qmlWarnings().join('\n').toStdString();
}

// A ZR4311P in CW mode polls nothing while it does not emit: the unplug
// notice alone must find it gone.
TEST_F(RadarCWInHost, AnIdleBoardUnpluggedIsDisconnectedWithTheCommunicationLossMessage)
{
    const QString uuid = m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4311P);
    ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->devices() == QStringList{"Radar"}; }));
    ASSERT_TRUE(m_harness->connectDevice("Radar"));
    // These are preconditions: a running monitor could notice the loss by a failed reading, and
    // the test would then say nothing about the unplug notice.
    ASSERT_FALSE(m_cw->cwCoordinator()->hasTemperatureMonitor());
    ASSERT_FALSE(m_cw->cwCoordinator()->hasTxPowerMonitor());

    ASSERT_TRUE(m_harness->unplugBoard(uuid));
    ASSERT_TRUE(m_harness->waitFor([&] { return !m_harness->isConnected("Radar"); }, 20000));
    // Disconnecting and leaving the device list are separate steps, so each is waited for.
    EXPECT_TRUE(m_harness->waitFor([&] { return m_harness->devices().isEmpty(); }));
    EXPECT_TRUE(m_harness->userMessageTexts().contains("Communication with device failed"))
        << m_harness->userMessageTexts().join('\n').toStdString();
    EXPECT_EQ(stats(uuid.toLatin1().constData()).open_handles, 0u);
}
