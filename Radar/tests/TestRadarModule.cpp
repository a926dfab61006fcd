// The plug-in run by the host's harness on simulated boards.

#include <Radar/Common/IRadarSubmoduleCoordinator.h>
#include <Radar/Common/RadarServiceKeys.h>
#include <Radar/Radar.h>
#include <Radar/RadarCoordinator.h>
#include <Radar/RadarGeneralUserSettings.h>

#include <FlasherRegister.h>
#include <HostAction.h>
#include <HostActions.h>
#include <HostHarness.h>
#include <HostMenu.h>

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <Core/Unit.h>
#include <Core/UnitsConverter.h>
#include <HostServices.h>

#include "QtPrinting.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qdx/sim.h>

// The plug-in's exported entry points, declared here by hand with C linkage so that the names
// match without C++ mangling.
extern "C" const char* CoreVersion();
extern "C" IModule* CreateModule();

namespace
{
// A mode's coordinator that opens every board it is given.
class AcceptingCoordinator : public IRadarSubmoduleCoordinator
{
public:
    AcceptingCoordinator(const QString& name, QList<QPair<int, QString>> modes)
        : m_name(name), m_modes(std::move(modes))
    {
    }
    void onRadarEvent(RadarEventCode, QString, QString) override {}
    const QString& name() const override { return m_name; }
    QString uuid() const override { return m_uuid; }
    int shieldType() const override { return m_shieldType; }
    // The uuid doubles as the connection flag, so connecting with an empty uuid would not count as
    // connected.
    bool isConnected() const override { return !m_uuid.isEmpty(); }
    bool connect(const QString& uuid, int shieldType) override
    {
        // Stored before the signal, so a slot that asks for the uuid or the connection sees the
        // new board.
        m_uuid = uuid;
        m_shieldType = shieldType;
        emit isConnectedChanged(true);
        return true;
    }
    void disconnect() override
    {
        // Cleared before the signal for the same reason. The signal is emitted even when no board
        // was open.
        m_uuid.clear();
        emit isConnectedChanged(false);
    }
    void startAcquisition() override {}
    void stopAcquisition() override {}
    bool isAcquisitionActive() const override { return false; }
    QList<QPair<int, QString>> supportedModes() const override { return m_modes; }

private:
    QString m_name;
    QList<QPair<int, QString>> m_modes;
    QString m_uuid;
    int m_shieldType = 0;
};

// Starts the real plug-in inside a windowless host for each test and takes both down afterwards.
// The simulator's state is shared by the whole process, so it is reset on both sides of a test to
// keep boards and injected errors from leaking into the next one.
class RadarInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        HostOptions options;
        options.showWindow = false;
        m_harness = std::make_unique<HostHarness>(options);
        // The cast is unchecked and relies on CreateModule() returning a Radar. The fixture keeps
        // the plain pointer to reach the coordinator and does not delete it.
        m_radar = static_cast<Radar*>(CreateModule());
        m_harness->addModule(m_radar);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can rely on a
        // running host.
        ASSERT_TRUE(m_harness->start());
    }
    void TearDown() override
    {
        // A test may already have stopped and released the harness itself, which leaves the
        // pointer null here.
        if (m_harness)
            m_harness->stop();
        m_harness.reset();
        qdx_sim_reset();
    }

    // Waits until the host offers exactly the expected names. Both lists are sorted as copies, so
    // order does not matter, but an extra or missing board keeps the wait going until it fails.
    bool waitForDevices(const QStringList& expected)
    {
        return m_harness->waitFor(
            [&]
            {
                QStringList names = m_harness->devices();
                names.sort();
                QStringList wanted = expected;
                wanted.sort();
                return names == wanted;
            });
    }

    std::unique_ptr<HostHarness> m_harness;
    Radar* m_radar = nullptr;
};
} // namespace

TEST(RadarExports, VersionAndModuleInfo)
{
    EXPECT_STREQ(CoreVersion(), "1.0");
    std::unique_ptr<IModule> module(CreateModule());
    ASSERT_TRUE(module);
    EXPECT_EQ(module->moduleInfo(), qMakePair(QStringLiteral("Radar"), QStringLiteral("1.0")));
    // The address belongs to no object, so the call passes only if forward() does not dereference
    // it.
    module->forward(reinterpret_cast<void*>(0x1234));
}

TEST(RadarModuleFrame, InitOverwritesSharedEntriesAndShutdownWithdrawsThem)
{
    ServiceRegistry registry;
    int stale = 0;
    // Plants a foreign entry under the key that the getService call below looks up. init() has to
    // replace it rather than keep what it finds.
    registry["class RangeSpectrumUserSettings"] = &stale;
    Radar radar;
    radar.init(registry);
    EXPECT_EQ(getService<RangeSpectrumUserSettings>(registry), radar.generalUserSettings()->rangeSpectrum());
    QStringList modes = radar.coordinator()->submodules();
    modes.sort();
    EXPECT_EQ(modes, (QStringList{"RadarCW", "RadarS", "ZD52S"}));
    for (const auto& submodule : radar.submodules())
        EXPECT_NE(submodule->coordinator(), nullptr);

    radar.shutdown();
    EXPECT_EQ(radar.coordinator(), nullptr);
    EXPECT_EQ(radar.deviceMonitor(), nullptr);
    // The settings outlive shutdown(), while the coordinator and the device monitor are gone.
    EXPECT_NE(radar.generalUserSettings(), nullptr);
    // Empty means that the entry which was already there before init() is withdrawn too, not
    // restored to the stale pointer.
    EXPECT_TRUE(registry.empty());
    for (const auto& submodule : radar.submodules())
        EXPECT_EQ(submodule->coordinator(), nullptr);
}

TEST_F(RadarInHost, InjectsEveryModeAndPublishesItsServices)
{
    for (const char* name : {"RadarS", "ZD52S", "RadarCW"})
        EXPECT_TRUE(m_harness->logContains(QStringLiteral("Injected Radar submodule: %1").arg(name))) << name;
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << m_harness->qmlWarnings().join('\n').toStdString();

    // Held as a reference because it is read again after stop(), to see that the firmware source
    // was withdrawn.
    ServiceRegistry& registry = m_harness->host().registry();
    EXPECT_EQ(getService<RangeSpectrumUserSettings>(registry),
              m_radar->generalUserSettings()->rangeSpectrum());
    EXPECT_EQ(getService<TimeDomainUserSettings>(registry), m_radar->generalUserSettings()->timeDomain());
    EXPECT_NE(getService<IRadarFirmwareSource>(registry), nullptr);

    HostMenu* menu = m_harness->host().menu();
    EXPECT_TRUE(menu->children("device").contains("deviceSeparator"));
    EXPECT_TRUE(menu->children("device").contains("flash"));
    // The list comparison also fixes the order of the entries, not just their presence.
    EXPECT_EQ(menu->children("recordAndPlayback"),
              (QStringList{"setDefaultPath", "playbackSeparator", "startPlayback", "pausePlayback"}));
    EXPECT_FALSE(menu->isVisible("pausePlayback"));
    EXPECT_EQ(menu->children("unitsSelection"), (QStringList{"range", "speed", "temperature"}));
    EXPECT_EQ(menu->title("userMode"), "&User Mode");
    // The "&User Mode" menu stays hidden until a board is connected.
    EXPECT_FALSE(menu->isVisible("userMode"));
    EXPECT_NE(m_harness->findItem("playbackButton"), nullptr);

    // Stopped here rather than in TearDown, because the checks below look at the withdrawn service
    // and the settings file as they are after a stop.
    m_harness->stop();
    EXPECT_EQ(getService<IRadarFirmwareSource>(registry), nullptr);
    QFile file(m_harness->settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject radar = QJsonDocument::fromJson(file.readAll()).object().value("radar").toObject();
    EXPECT_TRUE(radar.value("common").toObject().contains("range_spectrum"));
    EXPECT_TRUE(radar.value("common").toObject().contains("time_domain"));
    EXPECT_EQ(radar.value("userMode").toString(), "Standard");
}

TEST_F(RadarInHost, UnitsMenuSetsAndFollowsTheConverter)
{
    UnitsConverter* converter = m_harness->host().configuration()->userSettings()->unitsConverter();
    HostActions* actions = m_harness->host().actions();
    ASSERT_TRUE(actions->contains("rangeUnit1"));
    // First direction: the menu action changes the converter.
    EXPECT_TRUE(m_harness->triggerAction("rangeUnit1"));
    EXPECT_EQ(converter->getCurrentRangeUnit()->getLabel(), "cm")
        << m_harness->qmlWarnings().join(QLatin1Char(10)).toStdString();

    // Second direction: a change made directly on the converter has to move the check mark. Events
    // are processed first so that the interface can catch up, and the old unit must lose its mark.
    converter->setCurrentTempUnit(converter->getTempKelvin());
    m_harness->processEvents();
    EXPECT_TRUE(actions->get("temperatureUnit1")->property("checked").toBool());
    EXPECT_FALSE(actions->get("temperatureUnit0")->property("checked").toBool());
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << m_harness->qmlWarnings().join('\n').toStdString();
}

TEST_F(RadarInHost, BoardsComeAndGoWithStableNames)
{
    // Each board is awaited before the next is plugged in, so the names follow the order of
    // arrival: 512 is "Radar", 1025 is "Radar #2" and 514 is "Radar #3".
    const QString first = m_harness->plugBoard(512);
    ASSERT_TRUE(waitForDevices({"Radar"}));
    const QString second = m_harness->plugBoard(1025);
    ASSERT_TRUE(waitForDevices({"Radar", "Radar #2"}));
    m_harness->plugBoard(514);
    ASSERT_TRUE(waitForDevices({"Radar", "Radar #2", "Radar #3"}));

    ASSERT_TRUE(m_harness->unplugBoard(second));
    // The gap stays open; "Radar #3" does not move up to the free number.
    ASSERT_TRUE(waitForDevices({"Radar", "Radar #3"}));
    char uuid[QDX_DEVICE_UUID_SIZE] = {};
    // Plugs the board in again under its former uuid, which is what brings "Radar #2" back.
    ASSERT_EQ(qdx_sim_plug(1025, second.toLatin1().constData(), uuid), 0u);
    EXPECT_TRUE(waitForDevices({"Radar", "Radar #2", "Radar #3"}));
    ASSERT_TRUE(m_harness->unplugBoard(first));
    EXPECT_TRUE(waitForDevices({"Radar #2", "Radar #3"}));
}

// Boards found in one pass are named in ascending uuid order, whatever order
// they were plugged in; the connected board stays offered while it is missing
// from a list, and goes with the first pass after its disconnect.
TEST_F(RadarInHost, OnePassNamesBoardsByUuidAndKeepsTheConnectedOne)
{
    AcceptingCoordinator standard("RadarS", {{512, "Standard"}});
    // Takes the pair of 512 and "Standard" over from the built-in mode, so connecting does not
    // depend on opening a simulated board and uuid() tells which board a name stands for.
    m_radar->coordinator()->registerSubmoduleCoordinator(&standard);

    // Both boards appear in the same pass.
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_LIST_CREATE, nullptr, QDX_ERROR_COMMUNICATION, 0);
    // While the list cannot be created, no pass sees a board. They are plugged in as b, c, a, so
    // naming by arrival would give a different result from naming by uuid.
    for (const char* uuid : {"uuid-b", "uuid-c", "uuid-a"})
        ASSERT_EQ(qdx_sim_plug(512, uuid, nullptr), 0u);
    m_harness->processEvents(100);
    qdx_sim_clear_all_errors();
    // Asks for a fresh pass now that listing works again; this pass finds all three boards
    // together.
    m_harness->host().notifyDeviceChange();
    ASSERT_TRUE(waitForDevices({"Radar", "Radar #2", "Radar #3"}));
    const struct
    {
        const char* name;
        const char* uuid;
    } named[] = {{"Radar", "uuid-a"}, {"Radar #2", "uuid-b"}, {"Radar #3", "uuid-c"}};
    for (const auto& n : named)
    {
        ASSERT_TRUE(m_harness->connectDevice(n.name)) << n.name;
        // The name alone does not show which board is behind it; the uuid that reached the
        // coordinator does.
        EXPECT_EQ(standard.uuid(), QString::fromLatin1(n.uuid)) << n.name;
        m_harness->disconnectDevice(n.name);
    }

    // The connected board drops out of the list (a USB glitch): still offered.
    ASSERT_TRUE(m_harness->connectDevice("Radar #2"));
    // Both boards leave the list, but only uuid-b is connected: "Radar #3" has to go and "Radar
    // #2" has to stay.
    ASSERT_EQ(qdx_sim_unplug("uuid-b"), 0u);
    ASSERT_EQ(qdx_sim_unplug("uuid-c"), 0u);
    ASSERT_TRUE(waitForDevices({"Radar", "Radar #2"}));
    // Gives further passes time to run, since the connected board must survive more than the first
    // one that misses it.
    m_harness->processEvents(200);
    EXPECT_TRUE(waitForDevices({"Radar", "Radar #2"}));
    EXPECT_TRUE(m_harness->isConnected("Radar #2"));
    m_harness->disconnectDevice("Radar #2");
    // Once disconnected, uuid-b loses its protection and only uuid-a is left.
    EXPECT_TRUE(waitForDevices({"Radar"}));
}

TEST_F(RadarInHost, SdkListFailureKeepsKnownBoards)
{
    m_harness->plugBoard(512);
    m_harness->plugBoard(513);
    ASSERT_TRUE(waitForDevices({"Radar", "Radar #2"}));
    for (qdx_Sim_Op_t op :
         {QDX_SIM_OP_DEVICE_LIST_CREATE, QDX_SIM_OP_DEVICE_LIST_SIZE, QDX_SIM_OP_DEVICE_LIST_ENTRY})
    {
        // Fails one stage of the listing at a time: creating the list, asking its size, reading an
        // entry. None of these failures may be taken for an empty or shorter list.
        qdx_sim_inject_error(op, nullptr, QDX_ERROR_COMMUNICATION, 1);
        m_harness->host().notifyDeviceChange();
        // The expected names are already shown, so the check below would pass at once; this gives
        // a wrong removal time to appear.
        m_harness->processEvents(100);
        EXPECT_TRUE(waitForDevices({"Radar", "Radar #2"})) << op;
        // Cleared in each round so that an error that was not used up cannot affect the next
        // stage.
        qdx_sim_clear_all_errors();
    }
}

TEST_F(RadarInHost, UserModeMenuFollowsTheCoordinator)
{
    AcceptingCoordinator standard("RadarS", {{512, "Standard"}});
    AcceptingCoordinator cw("RadarCW", {{512, "CW"}});
    m_radar->coordinator()->registerSubmoduleCoordinator(&standard);
    m_radar->coordinator()->registerSubmoduleCoordinator(&cw);

    m_harness->plugBoard(512);
    ASSERT_TRUE(waitForDevices({"Radar"}));
    ASSERT_TRUE(m_harness->connectDevice("Radar"));
    EXPECT_TRUE(m_harness->isConnected("Radar"));
    HostActions* actions = m_harness->host().actions();
    // The actions come and go with the coordinator's mode set, so the test polls for them instead
    // of expecting them right after the connect.
    ASSERT_TRUE(m_harness->waitFor([&] { return actions->contains("userModeCW"); }));
    EXPECT_TRUE(actions->contains("userModeStandard"));

    EXPECT_TRUE(m_harness->triggerAction("userModeCW"));
    ASSERT_TRUE(m_harness->waitFor([&] { return m_radar->coordinator()->userMode() == "CW"; }));
    EXPECT_TRUE(cw.isConnected());
    EXPECT_FALSE(standard.isConnected());
    // The host must still see the board as connected although it changed from one mode to the
    // other.
    EXPECT_TRUE(m_harness->isConnected("Radar"));

    m_harness->disconnectDevice("Radar");
    EXPECT_TRUE(m_harness->waitFor([&] { return !actions->contains("userModeCW"); }));
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << m_harness->qmlWarnings().join('\n').toStdString();
    // The two coordinators are locals and die before TearDown runs, so the host is stopped while
    // the objects registered with it still exist.
    m_harness->stop();
    m_harness.reset();
}

TEST_F(RadarInHost, AModeThatRefusesTheBoardCapturesNoLaterOne)
{
    // The board cannot be opened: the standard mode refuses it.
    const QString fmcw = m_harness->plugBoard(512);
    // The error is tied to this board's uuid, so the Doppler board plugged in later can still be
    // opened.
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_OPEN, fmcw.toLatin1().constData(), QDX_ERROR_COMMUNICATION, 0);
    ASSERT_TRUE(waitForDevices({"Radar"}));
    EXPECT_FALSE(m_harness->connectDevice("Radar"));
    EXPECT_FALSE(m_harness->isConnected("Radar"));
    // A later Doppler board is not captured by the mode that refused: the
    // Doppler mode serves it.
    m_harness->plugBoard(1025);
    ASSERT_TRUE(waitForDevices({"Radar", "Radar #2"}));
    EXPECT_TRUE(m_harness->connectDevice("Radar #2"));
    EXPECT_TRUE(m_harness->isConnected("Radar #2"));
    EXPECT_EQ(m_radar->coordinator()->userMode(), "Standard");
    m_harness->disconnectDevice("Radar #2");
    EXPECT_FALSE(m_harness->isConnected("Radar #2"));
}

// The flash dialog names the board behind each port and marks the connected
// one; flashing that board asks first, and afterwards the board is connected
// again and shows the version it has now.
TEST_F(RadarInHost, FlashingTheConnectedBoardWarnsAndShowsItsNewFirmwareAfterwards)
{
    qdx_sim_time_set_scale(50.0);
    const QString uuid = m_harness->plugBoard(512);
    ASSERT_TRUE(waitForDevices({"Radar"}));
    ASSERT_TRUE(m_harness->connectDevice("Radar"));
    char port[QDX_SIM_PORT_NAME_SIZE] = {};
    // The simulator tells which port the board sits on. The flasher's name must start with that
    // port, which ties the flasher to the board.
    ASSERT_EQ(qdx_sim_board_port(uuid.toLatin1().constData(), port), 0u);
    FlasherRegister* flashers = m_harness->host().flashers();
    ASSERT_TRUE(m_harness->waitFor([&] { return flashers->names().size() == 1; }));
    const QString name = flashers->names().front();
    ASSERT_TRUE(name.startsWith(QLatin1String(port)));
    auto firmware = [&]
    {
        // Returns an empty text while the item does not exist, so the waits below simply go on
        // polling. The expected texts include the blank before the closing bracket.
        QQuickItem* item = m_harness->findItem("radarSFirmwareStatus");
        return item ? item->property("text").toString() : QString();
    };
    ASSERT_TRUE(m_harness->waitFor([&] { return firmware() == "(FW: v2.1.0 )"; }))
        << firmware().toStdString();

    ASSERT_TRUE(m_harness->triggerAction("flash"));
    m_harness->processEvents(50);
    // The dialog is looked up only after events were processed, since triggering the action may
    // not create it at once.
    QObject* dialog = m_harness->findObject("flashDialog");
    ASSERT_NE(dialog, nullptr);
    const QStringList labels = dialog->property("labels").toStringList();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0].contains("ZR4310 " + uuid)) << labels[0].toStdString();
    EXPECT_TRUE(labels[0].endsWith("(connected)")) << labels[0].toStdString();
    // The mark follows the board while the dialog stays open.
    auto label = [&] { return dialog->property("labels").toStringList().value(0); };
    // The dialog is still open here, so the label has to change in place, first losing the mark
    // and then regaining it after the reconnect.
    m_harness->disconnectDevice("Radar");
    EXPECT_TRUE(m_harness->waitFor([&] { return !label().endsWith("(connected)"); }))
        << label().toStdString();
    ASSERT_TRUE(m_harness->connectDevice("Radar"));
    EXPECT_TRUE(m_harness->waitFor([&] { return label().endsWith("(connected)"); })) << label().toStdString();
    // Emits the button's signal as a click would. With the board connected, this has to bring up
    // the warning first.
    QMetaObject::invokeMethod(m_harness->findItem("flashChoose"), "clicked");
    m_harness->processEvents(50);
    QObject* warning = m_harness->findObject("flashConnectedWarning");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->property("visible").toBool());
    // Declines the warning, so nothing is flashed through the dialog; the flashing below goes
    // straight through the register.
    QMetaObject::invokeMethod(warning, "reject");

    QTemporaryDir folder;
    // The image is 4096 equal bytes, so the v2.3.0 expected at the end appears only in this file
    // name.
    const QString image = folder.filePath("RadarBaseboardHBX9_v2.3.0.bin");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x5a'));
    // Closed before flashing so that the bytes are on disk when the file is opened by its path.
    file.close();
    QObject* flasher = flashers->flasher(name);
    ASSERT_TRUE(flashers->flash(name, QUrl::fromLocalFile(image)));
    // flash() only reports that the job was accepted; its outcome is followed through the status
    // property, with a long limit because the whole transfer has to finish.
    ASSERT_TRUE(m_harness->waitFor(
        [&] { return flasher->property("status").toInt() == FlasherStatus::FINISHED_SUCCESS; }, 120000));
    // Both conditions are polled together: a restored connection is not enough while the old
    // version is still shown.
    ASSERT_TRUE(
        m_harness->waitFor([&] { return m_harness->isConnected("Radar") && firmware() == "(FW: v2.3.0 )"; }))
        << firmware().toStdString();
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << m_harness->qmlWarnings().join('\n').toStdString();
}
