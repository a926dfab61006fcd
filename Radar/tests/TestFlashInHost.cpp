// Flashing boards of the plug-in in the host's window, on simulated boards
// whose clock the tests step: the reconnect of the flashed board around the
// user's own connects, images refused before the board is touched, the
// messages of a flash the user agreed to, and the firmware check afterwards.

#include <Radar/Radar.h>
#include <Radar/RadarCoordinator.h>

#include <DeviceRegister.h>
#include <FlasherRegister.h>
#include <HostHarness.h>
#include <Simulation.h>
#include <ViewManager.h>

#include <Core/FlasherStatus.h>

#include "QtPrinting.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qdx/sim.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace
{
const QString kImageName = QStringLiteral("RadarBaseboardHBX9_v2.3.0.bin");
constexpr double kRunningScale = 10.0;

class FlashInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        // A fast clock until a test stops it to step a flash run: the
        // acquisitions of connected boards then never wait long for a frame.
        qdx_sim_time_set_scale(kRunningScale);
        HostOptions options;
        options.showWindow = false;
        m_harness = std::make_unique<HostHarness>(options);
        // The test's folder is the plug-in's firmware folder.
        m_radar = new Radar(m_folder.path() + QLatin1Char('/'));
        m_harness->addModule(m_radar);
        ASSERT_TRUE(m_harness->start());
        m_image = writeImage(kImageName, QByteArray(4096, '\x5a'));
    }
    void TearDown() override
    {
        if (m_harness)
            m_harness->stop();
        m_harness.reset();
        qdx_sim_reset();
    }

    QString writeImage(const QString& name, const QByteArray& content)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Steps the boards' clock by 100 ms at a time, letting the window and
    // the run's thread follow, until the condition holds (at most 60 s of
    // simulated time).
    bool step(const std::function<bool()>& condition, int maxSteps = 600)
    {
        for (int i = 0; i < maxSteps; ++i)
        {
            m_harness->processEvents(5);
            if (condition())
                return true;
            qdx_sim_time_advance_ms(100);
        }
        m_harness->processEvents(5);
        return condition();
    }

    bool connect(const QString& name)
    {
        return m_harness->connectDevice(name) && m_harness->isConnected(name);
    }
    // The checks need no frames: a board that acquires on a loaded machine
    // may miss its frame budget, which is counted in real time.
    void stopAcquiring(const QString& name)
    {
        if (m_harness->isAcquisitionActive(name))
            m_harness->stopAcquisition(name);
    }
    // In the continuous-wave mode a connected board acquires nothing, so a
    // stopped clock keeps no acquisition waiting for frames.
    void useModeWithoutAcquisition(const QString& device)
    {
        ASSERT_TRUE(connect(device));
        m_radar->coordinator()->setUserMode("CW");
        m_harness->disconnectDevice(device);
        ASSERT_EQ(m_radar->coordinator()->userMode(), "CW");
    }

    QString plug(int shieldType, const QString& expectedName)
    {
        const QString uuid = m_harness->plugBoard(shieldType);
        m_boards[expectedName] = uuid;
        EXPECT_TRUE(
            step([&] { return m_harness->devices().contains(expectedName) && !flasherOf(uuid).isEmpty(); }))
            << expectedName.toStdString();
        return uuid;
    }

    std::string portOf(const QString& uuid)
    {
        char port[QDX_SIM_PORT_NAME_SIZE] = {};
        qdx_sim_board_port(uuid.toLatin1().constData(), port);
        return port;
    }
    QString flasherOf(const QString& uuid)
    {
        const QString port = QString::fromStdString(portOf(uuid));
        for (const QString& name : m_harness->host().flashers()->names())
        {
            if (FlasherRegister::portOf(name) == port)
                return name;
        }
        return {};
    }
    bool inBootloader(const QString& uuid)
    {
        qdx_Sim_Port_t ports[32];
        const uint32_t n = qdx_sim_port_list(ports, 32);
        for (uint32_t i = 0; i < n && i < 32; ++i)
        {
            if (portOf(uuid) == ports[i].name)
                return std::string(ports[i].vendor_id) == "03EB";
        }
        return false;
    }
    bool isOpen(const QString& uuid)
    {
        qdx_Sim_Board_Stats_t stats{};
        return qdx_sim_board_stats(uuid.toLatin1().constData(), &stats) == 0 &&
               (stats.open_handles > 0 || stats.cw_controllers > 0);
    }
    int status(const QString& flasher)
    {
        QObject* object = m_harness->host().flashers()->flasher(flasher);
        return object ? object->property("status").toInt() : -1;
    }
    QString message(const QString& flasher)
    {
        QObject* object = m_harness->host().flashers()->flasher(flasher);
        return object ? object->property("message").toString() : QString();
    }

    // The window names exactly the board that a mode has open.
    void expectWindowShowsTheOpenBoard(const char* when)
    {
        const QString shown = m_harness->host().devices()->connectedName();
        for (const auto& [name, uuid] : m_boards)
            EXPECT_EQ(isOpen(uuid), name == shown)
                << when << ": " << name.toStdString() << " (window shows \"" << shown.toStdString() << "\")";
        EXPECT_EQ(m_harness->host().viewManager()->isConnectedToDevice(), !shown.isEmpty()) << when;
    }

    // The bytes a flash run left in the board.
    QByteArray imageIn(const QString& uuid)
    {
        QByteArray image(512 * 1024, '\0');
        image.resize(static_cast<int>(qdx_sim_firmware_image(uuid.toLatin1().constData(), image.data(),
                                                             static_cast<uint32_t>(image.size()))));
        return image;
    }
    QString firmwareCheck()
    {
        m_harness->userMessages();
        EXPECT_TRUE(m_harness->triggerAction("checkForUpdates"));
        const QStringList texts = m_harness->userMessageTexts();
        return texts.value(texts.size() - 1);
    }
    QStringList errorsAndWarnings()
    {
        QStringList texts;
        for (const UserMessage& message : m_harness->userMessages())
        {
            if (message.type() != Constants::UserMessageType::Info)
                texts.append(message.message());
        }
        return texts;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<HostHarness> m_harness;
    Radar* m_radar = nullptr;
    QString m_image;
    std::map<QString, QString> m_boards;
};

// Whatever the user connects or disconnects while the connected board is
// flashed, the window ends showing the board that is open, the flashed one
// is connected again only when the user connected nothing meanwhile, and
// every later Connect works.
TEST_F(FlashInHost, TheReconnectNeverActsBehindTheUsersBack)
{
    enum class Second
    {
        None,
        NotConnectedBeforeTheFlash,
        ConnectedAndDisconnectedInTheWait,
        ConnectedInTheWaitDisconnectedAfter,
        ConnectFailedInTheWait,
    };
    const struct
    {
        const char* name;
        Second second;
    } cases[] = {
        {"nothing else", Second::None},
        {"the board was not connected before its flash", Second::NotConnectedBeforeTheFlash},
        {"another board in and out during the wait", Second::ConnectedAndDisconnectedInTheWait},
        {"another board during the wait, out after the flash", Second::ConnectedInTheWaitDisconnectedAfter},
        {"another board's connect fails during the wait", Second::ConnectFailedInTheWait},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        m_boards.clear();
        SetUp();
        const QString a = plug(512, "Radar");
        const QString b = plug(514, "Radar #2");
        plug(513, "Radar #3");
        useModeWithoutAcquisition("Radar");
        qdx_sim_time_set_manual(1);
        if (c.second != Second::NotConnectedBeforeTheFlash)
        {
            ASSERT_TRUE(connect("Radar"));
        }
        const QString flasher = flasherOf(a);
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));

        // The board is let go before the run touches it.
        EXPECT_FALSE(m_harness->isConnected("Radar"));
        ASSERT_TRUE(step([&] { return inBootloader(a); }));
        QStringList usersOwnErrors;
        if (c.second == Second::ConnectFailedInTheWait)
        {
            qdx_sim_inject_error(QDX_SIM_OP_DEVICE_OPEN, b.toLatin1().constData(), QDX_ERROR_DEVICE_BUSY, 1);
            ASSERT_FALSE(connect("Radar #2"));
            expectWindowShowsTheOpenBoard("second board's connect failed");
            usersOwnErrors = errorsAndWarnings();
        }
        else if (c.second != Second::None && c.second != Second::NotConnectedBeforeTheFlash)
        {
            ASSERT_TRUE(connect("Radar #2"));
            expectWindowShowsTheOpenBoard("second board connected");
        }
        if (c.second == Second::ConnectedAndDisconnectedInTheWait)
            m_harness->disconnectDevice("Radar #2");

        ASSERT_TRUE(step([&] { return status(flasher) == FlasherStatus::FINISHED_SUCCESS; }));
        ASSERT_TRUE(step([&] { return m_harness->devices().contains("Radar"); }));
        step([] { return false; }, 5);
        expectWindowShowsTheOpenBoard("flashed board back");
        EXPECT_EQ(m_harness->isConnected("Radar"), c.second == Second::None);
        EXPECT_EQ(m_harness->isConnected("Radar #2"),
                  c.second == Second::ConnectedInTheWaitDisconnectedAfter);

        if (c.second == Second::ConnectedInTheWaitDisconnectedAfter)
        {
            m_harness->disconnectDevice("Radar #2");
            step([] { return false; }, 5);
            expectWindowShowsTheOpenBoard("second board disconnected");
            EXPECT_EQ(m_harness->host().devices()->connectedName(), QString());
        }
        ASSERT_TRUE(connect("Radar #3"));
        EXPECT_TRUE(m_harness->isConnected("Radar #3"));
        expectWindowShowsTheOpenBoard("third board connected");
        ASSERT_TRUE(connect("Radar"));
        expectWindowShowsTheOpenBoard("flashed board connected by the user");
        // The flashed board keeps its place in the list.
        EXPECT_EQ(m_harness->devices(), (QStringList{"Radar", "Radar #2", "Radar #3"}));
        // The user agreed to the board's disconnect: it is no lost board.
        EXPECT_EQ(errorsAndWarnings(), usersOwnErrors);
    }
}

// A file that cannot be an image is refused with one message naming it and
// why, and the board never leaves its normal mode nor its connection.
TEST_F(FlashInHost, BadImagesNeverTouchTheBoard)
{
    const QString a = plug(512, "Radar");
    useModeWithoutAcquisition("Radar");
    qdx_sim_time_set_manual(1);
    ASSERT_TRUE(connect("Radar"));
    const QString flasher = flasherOf(a);

    const QString huge = m_folder.filePath("RadarBaseboardHBX9_v9.0.0.bin");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: no disk is used, but reading it whole would take a GiB.
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    const struct
    {
        QString path;
        const char* reason;
    } cases[] = {
        {writeImage("RadarBaseboardHBX9_v2.4.0.bin", {}), "empty"},
        {writeImage("RadarBaseboardHBX9_v2.5.0.bin", QByteArray(512 * 1024 + 1, '\x5a')), "do not fit"},
        {writeImage("RadarBaseboardHBX9_v2.6.0.bin", QByteArray(1, '\x5a')), "too few"},
        {huge, "do not fit"},
        {m_folder.filePath("RadarBaseboardHBX9_v2.7.0.bin"), "does not exist"},
        {writeImage("RadarBaseboardHBX9_v99999999999999999999.0.0.bin", QByteArray(4096, '\x5a')), "beyond"},
        {writeImage("RadarBaseboardHBX9_v4294967296.0.0.bin", QByteArray(4096, '\x5a')), "beyond"},
        {writeImage("RadarBaseboardHBX9_v2.18446744073709551616.0.bin", QByteArray(4096, '\x5a')), "beyond"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        QObject* object = m_harness->host().flashers()->flasher(flasher);
        QStringList messages;
        QMetaObject::Connection recorder =
            QObject::connect(static_cast<IFlasher*>(object), &IFlasher::messageChanged,
                             [&] { messages.append(object->property("message").toString()); });
        m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(c.path));
        EXPECT_EQ(status(flasher), FlasherStatus::FINISHED_FAILURE);
        // Well past the run's wait and the board's restart.
        for (int i = 0; i < 100; ++i)
        {
            qdx_sim_time_advance_ms(100);
            m_harness->processEvents(2);
            ASSERT_FALSE(inBootloader(a));
        }
        QObject::disconnect(recorder);
        EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(message(flasher).startsWith("ERROR: ")) << message(flasher).toStdString();
        EXPECT_TRUE(message(flasher).contains(c.path)) << message(flasher).toStdString();
        EXPECT_TRUE(message(flasher).contains(QLatin1String(c.reason))) << message(flasher).toStdString();
        EXPECT_TRUE(m_harness->isConnected("Radar"));
        expectWindowShowsTheOpenBoard("after a refused image");
        EXPECT_EQ(status(flasher), FlasherStatus::FINISHED_FAILURE);
    }
    EXPECT_EQ(errorsAndWarnings(), QStringList());
}

// After a flash that the user agreed to, the check of every mode answers
// from the version the board has now; the Doppler board's mode offers none.
TEST_F(FlashInHost, TheFirmwareCheckAnswersFromTheFlashedVersionInEveryMode)
{
    const QString fmcw = plug(512, "Radar");
    const QString doppler = plug(1025, "Radar #2");
    auto check = [&](const char* action)
    {
        m_harness->userMessages();
        EXPECT_TRUE(m_harness->triggerAction(action));
        const QStringList texts = m_harness->userMessageTexts();
        return texts.value(texts.size() - 1);
    };
    // The run's clock is stepped; around it the clock runs, as a mode that
    // connects starts acquiring. It runs again as soon as the run ends,
    // before the reconnect that follows starts an acquisition: on a loaded
    // machine the window may take longer than the frame budget to come back
    // to the test, and a stopped clock meanwhile delivers no frame.
    auto flash = [&](const QString& uuid, const QString& device)
    {
        ASSERT_TRUE(connect(device));
        stopAcquiring(device);
        const QString flasher = flasherOf(uuid);
        auto* run = static_cast<IFlasher*>(m_harness->host().flashers()->flasher(flasher));
        const QMetaObject::Connection release =
            QObject::connect(run, &IFlasher::finished, [] { qdx_sim_time_set_scale(kRunningScale); });
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));
        qdx_sim_time_set_manual(1);
        ASSERT_TRUE(step([&] { return status(flasher) == FlasherStatus::FINISHED_SUCCESS; }));
        QObject::disconnect(release);
        qdx_sim_time_set_scale(kRunningScale);
        ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->isConnected(device); }));
        stopAcquiring(device);
    };

    ASSERT_TRUE(connect("Radar"));
    stopAcquiring("Radar");
    EXPECT_EQ(check("checkForUpdates"), "New firmware is available: 2.3.0");
    flash(fmcw, "Radar");
    EXPECT_EQ(check("checkForUpdates"), "The firmware is up to date");
    m_radar->coordinator()->setUserMode("CW");
    ASSERT_TRUE(m_harness->isConnected("Radar"));
    EXPECT_EQ(check("checkForUpdates"), "The firmware is up to date");
    m_radar->coordinator()->setUserMode("Standard");
    stopAcquiring("Radar");
    EXPECT_EQ(check("checkForUpdates"), "The firmware is up to date");

    flash(doppler, "Radar #2");
    EXPECT_EQ(check("zd52sCheckFirmware"), "No firmware update is offered for this board");
    EXPECT_EQ(errorsAndWarnings(), QStringList());
}

// The flash list names each board as the device list does.
TEST_F(FlashInHost, TheFlashListNamesBoardsAsTheDeviceListDoes)
{
    plug(1025, "Radar");
    const QString fmcw = plug(512, "Radar #2");
    ASSERT_TRUE(connect("Radar #2"));
    stopAcquiring("Radar #2");
    ASSERT_TRUE(m_harness->triggerAction("flash"));
    m_harness->processEvents(50);
    QObject* dialog = m_harness->findObject("flashDialog");
    ASSERT_NE(dialog, nullptr);
    const QStringList names = m_harness->host().flashers()->names();
    const QStringList labels = dialog->property("labels").toStringList();
    const int row = names.indexOf(flasherOf(fmcw));
    ASSERT_GE(row, 0);
    const QString board = m_harness->host().simulation()->boardLabel(fmcw);
    EXPECT_EQ(labels.value(row), "Radar #2 \u2014 " + board + " (connected)");
    QQuickItem* shown = m_harness->findItem("deviceBoard_Radar #2");
    ASSERT_NE(shown, nullptr);
    // The list keeps ports and serials whole on a line with word joiners.
    EXPECT_EQ(shown->property("text").toString().remove(QChar(0x2060)), board);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << m_harness->qmlWarnings().join('\n').toStdString();
}

// A run as its flasher tells it, also after the flasher has left the list
// (its port gone): every message and status until it has finished.
struct RunRecord
{
    explicit RunRecord(QObject* flasher)
    {
        auto* object = static_cast<IFlasher*>(flasher);
        if (!object)
            return;
        QObject::connect(object, &IFlasher::messageChanged, &context,
                         [this, object] { messages.append(object->message()); });
        QObject::connect(object, &IFlasher::statusChanged, &context,
                         [this, object] { status = object->status(); });
        QObject::connect(object, &IFlasher::finished, &context, [this] { finished = true; });
    }
    QString joined() const { return messages.join('\n'); }
    QObject context;
    QStringList messages;
    int status = -1;
    bool finished = false;
};

// Versions a board can report are written as named; the check names the
// board's new version in the update offer.
TEST_F(FlashInHost, VersionsABoardCanReportAreFlashedAsNamed)
{
    const QString a = plug(512, "Radar");
    useModeWithoutAcquisition("Radar");
    const struct
    {
        const char* name;
        const char* offerBefore;
        const char* offerAfter;
    } cases[] = {
        {"RadarBaseboardHBX9_v0.0.0.bin", "New firmware is available: 2.3.0",
         "New firmware is available: 2.3.0"},
        {"RadarBaseboardHBX9_v4294967295.0.0.bin", "New firmware is available: 4294967295.0.0",
         "The firmware is up to date"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString image = writeImage(c.name, QByteArray(4096, '\x33'));
        ASSERT_TRUE(connect("Radar"));
        EXPECT_EQ(firmwareCheck(), c.offerBefore);
        const QString flasher = flasherOf(a);
        RunRecord run(m_harness->host().flashers()->flasher(flasher));
        qdx_sim_time_set_manual(1);
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(image)));
        ASSERT_TRUE(step([&] { return run.finished; }));
        EXPECT_EQ(run.status, FlasherStatus::FINISHED_SUCCESS) << run.joined().toStdString();
        ASSERT_TRUE(step([&] { return m_harness->isConnected("Radar"); }));
        qdx_sim_time_set_scale(kRunningScale);
        EXPECT_EQ(firmwareCheck(), c.offerAfter);
    }
    EXPECT_EQ(errorsAndWarnings(), QStringList());
}

// Whatever becomes of the chosen file once it was checked, the board gets
// exactly the bytes that were checked, and the run never waits on the file.
TEST_F(FlashInHost, TheBoardGetsTheBytesThatWereChecked)
{
    const QString a = plug(512, "Radar");
    useModeWithoutAcquisition("Radar");
    qdx_sim_time_set_manual(1);
    const QString path = m_folder.filePath("RadarBaseboardHBX9_v2.4.0.bin");
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"grown past the flash", [&] { writeImage(QFileInfo(path).fileName(), QByteArray(600000, '\x11')); }},
        {"cut below the smallest image", [&] { ASSERT_TRUE(QFile::resize(path, 4)); }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
        {"replaced by a pipe",
         [&]
         {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
        {"rewritten with other bytes",
         [&] { writeImage(QFileInfo(path).fileName(), QByteArray(8192, '\x22')); }},
    };
    char fill = 'a';
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        const QByteArray checked(8192, ++fill);
        writeImage(QFileInfo(path).fileName(), checked);
        const QString flasher = flasherOf(a);
        RunRecord run(m_harness->host().flashers()->flasher(flasher));
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(path)));
        ASSERT_EQ(run.status, FlasherStatus::STARTED) << run.joined().toStdString();
        // Within the run's first seconds, long before the write.
        c.change();
        ASSERT_TRUE(step([&] { return run.finished; })) << run.joined().toStdString();
        EXPECT_EQ(run.status, FlasherStatus::FINISHED_SUCCESS) << run.joined().toStdString();
        EXPECT_EQ(imageIn(a), checked);
        EXPECT_FALSE(run.joined().contains("ERROR")) << run.joined().toStdString();
    }
    QFile::remove(path);
    EXPECT_EQ(errorsAndWarnings(), QStringList());
}

// The flashed board unplugged in the middle of its run and another board of
// its kind plugged: the run fails for the flashed board, the other board is
// neither taken for it nor connected, and its flasher shows nothing.
TEST_F(FlashInHost, OnlyTheFlashedBoardsReturnCounts)
{
    const struct
    {
        const char* name;
        const char* unplugAt;
        const char* error;
    } cases[] = {
        {"unplugged while written", "WRITE: ", "ERROR: Lost the board on "},
        {"unplugged as it restarts", "RESET: ", "ERROR: The board did not come back after flashing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        m_boards.clear();
        SetUp();
        const QString a = plug(512, "Radar");
        useModeWithoutAcquisition("Radar");
        ASSERT_TRUE(connect("Radar"));
        qdx_sim_time_set_manual(1);
        const QString flasher = flasherOf(a);
        const QString port = QString::fromStdString(portOf(a));
        // Sixteen pages: the write takes a step of the clock per page.
        const QString image = writeImage("RadarBaseboardHBX9_v2.4.0.bin", QByteArray(64 * 1024, '\x5a'));
        RunRecord run(m_harness->host().flashers()->flasher(flasher));
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(image)));
        ASSERT_TRUE(step([&] { return !run.messages.filter(c.unplugAt).isEmpty(); }))
            << run.joined().toStdString();

        ASSERT_TRUE(m_harness->unplugBoard(a));
        const QString b = m_harness->plugBoard(512);
        m_boards["Radar #2"] = b;
        // The return wait polls every 10 ms for up to a minute.
        qdx_sim_time_set_scale(1000.0);
        ASSERT_TRUE(m_harness->waitFor([&] { return run.finished; })) << run.joined().toStdString();
        qdx_sim_time_set_scale(kRunningScale);
        ASSERT_TRUE(m_harness->waitFor([&] { return !flasherOf(b).isEmpty(); }));
        m_harness->processEvents(50);

        EXPECT_EQ(run.status, FlasherStatus::FLASHING_FAILURE) << run.joined().toStdString();
        EXPECT_FALSE(run.joined().contains("EXIT: successful")) << run.joined().toStdString();
        ASSERT_FALSE(run.messages.filter(c.error).isEmpty()) << run.joined().toStdString();
        if (QLatin1String(c.error).contains(QLatin1String("Lost")))
        {
            EXPECT_TRUE(run.messages.filter(c.error).first().contains(port)) << run.joined().toStdString();
        }
        EXPECT_EQ(run.messages.last(), "EXIT: failure");
        EXPECT_EQ(imageIn(b), QByteArray());
        EXPECT_EQ(status(flasherOf(b)), FlasherStatus::NOT_STARTED);
        EXPECT_EQ(message(flasherOf(b)), QString());
        EXPECT_EQ(m_harness->host().devices()->connectedName(), QString());
        expectWindowShowsTheOpenBoard("after the run");
    }
}

// A connect that fails, the reconnect after a flash or the user's own, is
// one Error naming the board, with the mode's reason in its details, also
// when the mode reports it through a queued event.
TEST_F(FlashInHost, AFailedConnectIsOneErrorNamingTheBoard)
{
    const struct
    {
        const char* name;
        bool continuousWave;
        bool afterFlash;
    } cases[] = {
        {"the reconnect after a flash, continuous-wave mode", true, true},
        {"the reconnect after a flash, standard mode", false, true},
        {"the user's connect, continuous-wave mode", true, false},
        {"the user's connect, standard mode", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        m_boards.clear();
        SetUp();
        const QString a = plug(512, "Radar");
        if (c.continuousWave)
            useModeWithoutAcquisition("Radar");
        if (c.afterFlash)
        {
            ASSERT_TRUE(connect("Radar"));
            stopAcquiring("Radar");
            qdx_sim_time_set_manual(1);
            const QString flasher = flasherOf(a);
            RunRecord run(m_harness->host().flashers()->flasher(flasher));
            ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));
            qdx_sim_inject_error(QDX_SIM_OP_DEVICE_OPEN, a.toLatin1().constData(), QDX_ERROR_DEVICE_BUSY, 1);
            ASSERT_TRUE(step([&] { return run.finished; }));
            EXPECT_EQ(run.status, FlasherStatus::FINISHED_SUCCESS);
            ASSERT_TRUE(
                step([&] { return m_harness->logContains("Connecting \"Radar\" again after its flash"); }));
            qdx_sim_time_set_scale(kRunningScale);
        }
        else
        {
            qdx_sim_inject_error(QDX_SIM_OP_DEVICE_OPEN, a.toLatin1().constData(), QDX_ERROR_DEVICE_BUSY, 1);
            EXPECT_FALSE(m_harness->host().viewManager()->connectDeviceForUser("Radar"));
        }
        QList<UserMessage> errors;
        auto collect = [&]
        {
            errors.clear();
            for (const UserMessage& message : m_harness->userMessages())
            {
                if (message.type() != Constants::UserMessageType::Info)
                    errors.append(message);
            }
            return !errors.isEmpty();
        };
        // Told once the mode's queued reports have come; a second message
        // would follow at once.
        ASSERT_TRUE(m_harness->waitFor(collect));
        m_harness->processEvents(50);
        collect();
        EXPECT_FALSE(m_harness->isConnected("Radar"));
        ASSERT_EQ(errors.size(), 1) << errorsAndWarnings().join('\n').toStdString();
        EXPECT_EQ(errors[0].type(), Constants::UserMessageType::Error);
        EXPECT_EQ(errors[0].message(), "Cannot connect to Radar");
        EXPECT_TRUE(errors[0].details().contains("Device is already in use"))
            << errors[0].details().toStdString();
        EXPECT_EQ(errors[0].details().contains("It was to be connected again after its flash."), c.afterFlash)
            << errors[0].details().toStdString();
        ASSERT_TRUE(connect("Radar"));
    }
}

// The flash dialog stays on the port the user flashes while boards come and
// go, and shows the run's end there.
TEST_F(FlashInHost, TheFlashDialogStaysOnTheFlashedPort)
{
    plug(512, "Radar");
    plug(513, "Radar #2");
    const QString c = plug(514, "Radar #3");
    useModeWithoutAcquisition("Radar #3");
    ASSERT_TRUE(m_harness->triggerAction("flash"));
    m_harness->processEvents(50);
    QObject* dialog = m_harness->findObject("flashDialog");
    QQuickItem* chooser = m_harness->findItem("flasherChooser");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(chooser, nullptr);
    const QString flasher = flasherOf(c);
    const int row = m_harness->host().flashers()->names().indexOf(flasher);
    ASSERT_GT(row, 0);
    chooser->setProperty("currentIndex", row);
    auto shown = [&](const char* name) { return m_harness->findItem(name)->property("text").toString(); };

    qdx_sim_time_set_manual(1);
    RunRecord run(m_harness->host().flashers()->flasher(flasher));
    ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));
    ASSERT_TRUE(step([&] { return inBootloader(c); }));
    // Another board plugged meanwhile changes the list once more.
    plug(512, "Radar #4");
    ASSERT_TRUE(step([&] { return run.finished && m_harness->devices().contains("Radar #3"); }));
    m_harness->processEvents(50);
    EXPECT_EQ(run.status, FlasherStatus::FINISHED_SUCCESS);
    EXPECT_EQ(chooser->property("currentIndex").toInt(),
              m_harness->host().flashers()->names().indexOf(flasher));
    EXPECT_EQ(shown("flashStatus"), "Finished");
    EXPECT_EQ(shown("flashMessage"), "EXIT: successful");
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << m_harness->qmlWarnings().join('\n').toStdString();
}

// The update offer names only an image that the flasher takes: too large,
// empty, versions no board can report, a pipe and a folder are passed over.
TEST_F(FlashInHost, TheUpdateOfferNamesOnlyAnImageTheFlasherTakes)
{
    writeImage("RadarBaseboardHBX9_v2.7.0.bin", QByteArray(600000, '\x5a'));
    writeImage("RadarBaseboardHBX9_v2.9.0.bin", QByteArray());
    writeImage("RadarBaseboardHBX9_v2.8.0.bin", QByteArray(4, '\x5a'));
    writeImage("RadarBaseboardHBX9_v99999999999999999999.0.0.bin", QByteArray(4096, '\x5a'));
    writeImage("RadarBaseboardHBX9_v4294967296.0.0.bin", QByteArray(4096, '\x5a'));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(m_folder.filePath("RadarBaseboardHBX9_v3.0.0.bin")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("RadarBaseboardHBX9_v3.1.0.bin"));
    const QString a = plug(512, "Radar");
    useModeWithoutAcquisition("Radar");
    ASSERT_TRUE(connect("Radar"));
    EXPECT_EQ(firmwareCheck(), "New firmware is available: 2.3.0");

    // The image offered is the one the flasher takes.
    qdx_sim_time_set_manual(1);
    const QString flasher = flasherOf(a);
    RunRecord run(m_harness->host().flashers()->flasher(flasher));
    ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));
    ASSERT_TRUE(step([&] { return run.finished; }));
    EXPECT_EQ(run.status, FlasherStatus::FINISHED_SUCCESS) << run.joined().toStdString();
    ASSERT_TRUE(step([&] { return m_harness->isConnected("Radar"); }));
    qdx_sim_time_set_scale(kRunningScale);
    EXPECT_EQ(firmwareCheck(), "The firmware is up to date");
    EXPECT_EQ(errorsAndWarnings(), QStringList());
}

namespace
{
// Lets the simulated clock run should a quit hang past a minute of real
// time, so that a test of the quit fails instead of hanging.
class HangGuard
{
public:
    HangGuard()
        : m_thread(
              [this]
              {
                  std::unique_lock<std::mutex> lock(m_mutex);
                  if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; }))
                      qdx_sim_time_set_scale(1000.0);
              })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
} // namespace

// Quitting while a run goes on ends within the run's stop bound in every
// phase; a write that the library does not finish meanwhile is left to end
// on its own, never killed, and the board then holds the whole image.
TEST_F(FlashInHost, QuittingDuringAnyPhaseOfARunEndsWithinTheBound)
{
    const struct
    {
        const char* name;
        // Reached with the clock stopped, from the run and its simulated
        // seconds; the clock then runs during the quit, or stays stopped,
        // as the library's write then stalls.
        std::function<bool(const RunRecord&, double)> reached;
        bool clockRuns;
    } cases[] = {
        {"the first wait", [](const RunRecord&, double) { return true; }, true},
        // Asked at 5 s, the board restarts into its bootloader at 6 s.
        {"the switch into the bootloader", [](const RunRecord&, double seconds) { return seconds > 5.5; },
         true},
        {"the write", [](const RunRecord& run, double) { return run.status == FlasherStatus::FLASHING; },
         false},
        {"the wait for the board's return",
         [](const RunRecord& run, double) { return !run.messages.filter("RESET: ").isEmpty(); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        m_boards.clear();
        SetUp();
        const QString a = plug(512, "Radar");
        useModeWithoutAcquisition("Radar");
        qdx_sim_time_set_manual(1);
        const QString flasher = flasherOf(a);
        RunRecord run(m_harness->host().flashers()->flasher(flasher));
        const double started = qdx_sim_time_now_s();
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));
        ASSERT_TRUE(step([&] { return c.reached(run, qdx_sim_time_now_s() - started); }));
        ASSERT_FALSE(run.finished);
        if (c.clockRuns)
            qdx_sim_time_set_scale(1.0);

        QElapsedTimer quit;
        quit.start();
        {
            const HangGuard guard;
            m_harness->stop();
            m_harness.reset();
        }
        const qint64 elapsed = quit.elapsed();
        // The bound plus the window's own teardown; a wait without a bound
        // lasts until the guard lets the clock run after a minute.
        EXPECT_LT(elapsed, 60000) << "quit took " << elapsed << " ms";

        if (!c.clockRuns)
        {
            // The write left alone ends once the board's clock moves on.
            qdx_sim_time_set_scale(kRunningScale);
            QElapsedTimer waited;
            waited.start();
            while (imageIn(a).isEmpty() && waited.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(imageIn(a), QByteArray(4096, '\x5a'));
        }
    }
}
} // namespace
