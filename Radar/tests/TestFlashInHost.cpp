// Flashing boards of the plug-in in the host's window, on simulated boards
// whose clock the tests step: the reconnect of the flashed board around the
// user's own connects, images refused before the board is touched, the
// messages of a flash the user agreed to, and the firmware check afterwards.

#include "Radar.h"
#include "RadarCoordinator.h"

#include <DeviceRegister.h>
#include <FlasherRegister.h>
#include <HostHarness.h>
#include <Simulation.h>
#include <ViewManager.h>

#include <Core/FlasherStatus.h>

#include "QtPrinting.h"
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qdx/sim.h>

#include <map>

extern "C" IModule* CreateModule();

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
        m_radar = static_cast<Radar*>(CreateModule());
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
        ConnectedAndDisconnectedInTheWait,
        ConnectedInTheWaitDisconnectedAfter,
    };
    const struct
    {
        const char* name;
        Second second;
    } cases[] = {
        {"nothing else", Second::None},
        {"another board in and out during the wait", Second::ConnectedAndDisconnectedInTheWait},
        {"another board during the wait, out after the flash", Second::ConnectedInTheWaitDisconnectedAfter},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        m_boards.clear();
        SetUp();
        const QString a = plug(512, "Radar");
        plug(514, "Radar #2");
        plug(513, "Radar #3");
        useModeWithoutAcquisition("Radar");
        qdx_sim_time_set_manual(1);
        ASSERT_TRUE(connect("Radar"));
        const QString flasher = flasherOf(a);
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));

        // The board is let go before the run touches it.
        EXPECT_FALSE(m_harness->isConnected("Radar"));
        ASSERT_TRUE(step([&] { return inBootloader(a); }));
        if (c.second != Second::None)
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
        EXPECT_EQ(errorsAndWarnings(), QStringList());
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
    // connects starts acquiring.
    auto flash = [&](const QString& uuid, const QString& device)
    {
        ASSERT_TRUE(connect(device));
        stopAcquiring(device);
        const QString flasher = flasherOf(uuid);
        ASSERT_TRUE(m_harness->host().flashers()->flash(flasher, QUrl::fromLocalFile(m_image)));
        qdx_sim_time_set_manual(1);
        ASSERT_TRUE(step([&] { return status(flasher) == FlasherStatus::FINISHED_SUCCESS; }));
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
} // namespace
