// Baseboard flashing over the simulated serial ports of the radar kit.

#include <Radar/Common/IRadarFirmwareSource.h>
#include <Radar/Common/RadarFirmwareSource.h>
#include <Radar/FirmwareImageCopy.h>
#include <Radar/RadarFlasher.h>
#include <Radar/RadarFlasherIds.h>
#include <Radar/RadarFlasherMonitor.h>
#include <Radar/SdkRadarFlasher.h>

#include "QtPrinting.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

#include <qdx/sim.h>

namespace
{
// Exposes the library callbacks.
struct CallbackFlasher : SdkRadarFlasher
{
    using SdkRadarFlasher::onProgress;
    using SdkRadarFlasher::onStatus;
};

// Fixture for the tests that need a board: one simulated board is plugged in, m_port names its
// serial port and m_image is a file the flasher accepts. Tests that need further boards, faults or
// another time scale set them up in their own bodies.
class RadarFlashing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clear the simulator before plugging: the monitor tests expect exactly one flasher from
        // their first scan, so a leftover board would break their counts.
        qdx_sim_reset();
        qdx_sim_unplug_all();
        // Simulated waits run fifty times faster than real time. The start delay, 1 s at scale 5,
        // takes about 0.1 s here, and the return wait shrinks from 12 s to 1.2 s.
        qdx_sim_time_set_scale(50.0);
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
        // empty port name.
        ASSERT_EQ(qdx_sim_plug(512, nullptr, uuid), 0u);
        char port[QDX_SIM_PORT_NAME_SIZE] = {};
        ASSERT_EQ(qdx_sim_board_port(uuid, port), 0u);
        m_port = port;
        // The name has to fit RadarBaseboardHBX9*.bin, the pattern the flashers offer; flash()
        // refuses a file such as notes.txt.
        m_image = m_dir.filePath(QStringLiteral("RadarBaseboardHBX9_v2.3.0.bin"));
        QFile image(m_image);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        // The local QFile closes when SetUp returns, which flushes the 4096 bytes before a test
        // hands the path to a flasher.
        image.write(QByteArray(4096, '\x5a'));
    }
    // Flashers and monitors are locals of the test bodies, so they are destroyed before this reset
    // takes the simulator's state away.
    void TearDown() override { qdx_sim_reset(); }

    // Records every status the flasher passes through.
    struct Run
    {
        // Create the Run before calling flash(). A refused file emits finished inside flash()
        // itself, and a spy made afterwards would miss it.
        explicit Run(RadarFlasher& flasher) : finished(&flasher, &IFlasher::finished)
        {
            // The lambda captures this, so the connection is tied to context: when the Run dies, a
            // flasher that lives on no longer calls into it.
            QObject::connect(&flasher, &IFlasher::statusChanged, &context,
                             [this, &flasher] { statuses.push_back(flasher.status()); });
            QObject::connect(&flasher, &IFlasher::messageChanged, &context,
                             [this, &flasher] { messages.append(flasher.message()); });
        }
        // The count is looked at first because QSignalSpy::wait() waits for a further emission and
        // would time out if the run had already finished. The wait serves events, and ms is real
        // time, not simulated time.
        bool wait(int ms = 10000) { return finished.count() > 0 || finished.wait(ms); }
        QObject context; // ends the recording with the Run
        std::vector<FlasherStatus::Status> statuses;
        QStringList messages;
        QSignalSpy finished;
    };

    std::shared_ptr<const IRadarFirmwareSource> m_source = std::make_shared<RadarFirmwareSource>();
    // Removed with its images when the fixture is destroyed; the framework builds a new fixture
    // for each test, so file names can repeat between tests.
    QTemporaryDir m_dir;
    std::string m_port;
    QString m_image;
};
} // namespace

TEST(RadarSdkFlasherCallbacks, StatusAndProgressBecomeMessages)
{
    // The callbacks are called directly, so this test needs neither a board nor the fixture.
    CallbackFlasher flasher;
    QSignalSpy messages(&flasher, &SdkRadarFlasher::updateMessage);
    QSignalSpy progress(&flasher, &SdkRadarFlasher::updateProgress);

    // The text is trimmed, and a step word found in it, whatever its case, becomes the prefix of
    // the message. lastStatus() keeps the trimmed text without the prefix.
    flasher.onStatus("  Chip ERASE in progress \n");
    ASSERT_EQ(messages.count(), 1);
    // takeFirst() also removes the entry, so the counts further down speak only of calls made
    // since.
    EXPECT_EQ(messages.takeFirst().at(0).toString(), "ERASE: Chip ERASE in progress");
    EXPECT_EQ(flasher.lastStatus(), "Chip ERASE in progress");
    flasher.onStatus("Device Reset");
    EXPECT_EQ(messages.takeFirst().at(0).toString(), "RESET: Device Reset");
    // This status sends no message by itself. It is remembered, and the next onProgress() uses it
    // as the text and to choose the half of the progress bar.
    flasher.onStatus("Write flash");
    EXPECT_EQ(messages.count(), 0);

    // Writing fills the first half of the bar: 30 of 60 is 50 percent of the step, shown in the
    // message, and 50 / 2 = 25 overall.
    flasher.onProgress(30, 60);
    EXPECT_EQ(progress.takeFirst().at(0).toInt(), 25);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), "WRITE: 50 Write flash");
    flasher.onStatus("Verify flash");
    // Verifying fills the second half: 60 of 60 is 100 percent of the step, so the bar stands at
    // 50 + 100 / 2 = 100.
    flasher.onProgress(60, 60);
    EXPECT_EQ(progress.takeFirst().at(0).toInt(), 100);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), "VERIFY: 100 Verify flash");
    // A total of zero gives no percentage, so the call changes neither the bar nor the message.
    flasher.onProgress(5, 0);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(progress.count(), 0);
    flasher.onStatus("other");
    // A status that names no known step still gets its percentage, 1 of 4 being 25, but no prefix,
    // and the bar is left alone because the step has no place on it.
    flasher.onProgress(1, 4);
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), "25 other");
}

TEST_F(RadarFlashing, MonitorOffersEveryPortAndKeepsItsFlasher)
{
    RadarFlasherMonitor monitor(m_source, std::make_unique<SdkRadarFlasher>());
    QSignalSpy added(&monitor, &RadarFlasherMonitor::flasherAdded);
    QSignalSpy removed(&monitor, &RadarFlasherMonitor::flasherRemoved);
    QSignalSpy events(&monitor, &RadarFlasherMonitor::triggerEvent);
    monitor.detectDevices();
    // The signals arrive while detectDevices() runs, so the spies can be read without serving
    // events.
    ASSERT_EQ(added.count(), 1);
    auto flasher = added.at(0).at(0).value<std::shared_ptr<IFlasher>>();
    // The name is built from the port, and flasherRemoved later carries this same string to say
    // which flasher went.
    EXPECT_EQ(flasher->name(), m_port + " (Radar)");
    EXPECT_EQ(flasher->filenamePattern(), "RadarBaseboardHBX9*.bin");
    EXPECT_EQ(events.count(), 0);

    // The same port in bootloader mode keeps its flasher; a second board in
    // bootloader mode is reported and offered.
    ASSERT_EQ(qdx_sim_port_set_bootloader(m_port.c_str(), 1), 0u);
    // These ids make the monitor take the new port for a board in its bootloader, with no flasher
    // known for it yet.
    ASSERT_EQ(qdx_sim_port_add("ttySIMBOOT", "03EB", "6124"), 0u);
    monitor.detectDevices();
    // One flasher from the first scan plus one for ttySIMBOOT. The first port's change of mode
    // causes neither a removal nor a second offer.
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(removed.count(), 0);
    // Two ports are in bootloader mode during this scan, yet a single event is sent.
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.at(0).at(0).value<RadarEventCode>(), RadarEventCode::BootloaderDetected);
    EXPECT_EQ(events.at(0).at(1).toString(), "Detected devices in bootloader mode.");

    ASSERT_EQ(qdx_sim_port_remove("ttySIMBOOT"), 0u);
    monitor.detectDevices();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<std::string>(), "ttySIMBOOT (Radar)");
    // The flasher of the first port is still registered and is reported as removed too, which
    // brings the count from 1 to 2.
    monitor.unregisterAll();
    EXPECT_EQ(removed.count(), 2);
}

// A board in its bootloader because one of the monitor's own runs writes it
// is no news to the user; any other board in bootloader mode is.
TEST_F(RadarFlashing, MonitorReportsOnlyBootloadersItIsNotFlashing)
{
    RadarFlasherMonitor monitor(m_source, std::make_unique<SdkRadarFlasher>());
    QSignalSpy added(&monitor, &RadarFlasherMonitor::flasherAdded);
    QSignalSpy events(&monitor, &RadarFlasherMonitor::triggerEvent);
    monitor.detectDevices();
    ASSERT_EQ(added.count(), 1);
    // The temporary shared_ptr ends with this statement. The raw pointer stays valid because at()
    // leaves a copy of the shared_ptr in the spy's record.
    auto* flasher = static_cast<RadarFlasher*>(added.at(0).at(0).value<std::shared_ptr<IFlasher>>().get());
    // With the simulated clock under manual control and never advanced, the run stays in its waits
    // while the scans below take place. Set after flash(), it would race with the run.
    qdx_sim_time_set_manual(1);
    Run run(*flasher);
    flasher->flash(m_image);
    ASSERT_TRUE(flasher->isRunning());
    // The port now looks as it does in the middle of a run, and the monitor must tie it to the
    // flasher that is running.
    ASSERT_EQ(qdx_sim_port_set_bootloader(m_port.c_str(), 1), 0u);
    monitor.detectDevices();
    EXPECT_EQ(events.count(), 0);
    ASSERT_EQ(qdx_sim_port_add("ttySIMBOOT", "03EB", "6124"), 0u);
    monitor.detectDevices();
    // A run in progress silences its own port alone: the foreign bootloader is still reported,
    // once.
    EXPECT_EQ(events.count(), 1);
    // Let simulated time flow again, or the run could not end. Its result is not checked, since
    // the test changed the port's mode behind its back.
    qdx_sim_time_set_scale(50.0);
    ASSERT_TRUE(run.wait());
}

TEST_F(RadarFlashing, WithdrawnFlasherFinishesItsRun)
{
    RadarFlasherMonitor monitor(m_source, std::make_unique<SdkRadarFlasher>());
    QSignalSpy added(&monitor, &RadarFlasherMonitor::flasherAdded);
    QSignalSpy removed(&monitor, &RadarFlasherMonitor::flasherRemoved);
    monitor.detectDevices();
    ASSERT_EQ(added.count(), 1);
    // takeFirst() empties the spy's record, so shared is the test's one reference and the reset
    // below really lets go of the flasher.
    auto shared = added.takeFirst().at(0).value<std::shared_ptr<IFlasher>>();
    auto* flasher = static_cast<RadarFlasher*>(shared.get());
    Run run(*flasher);
    flasher->flash(m_image);
    // The port vanishes during the start delay, before the run has looked for the board, so the
    // run ends with NO_DEVICE.
    ASSERT_EQ(qdx_sim_port_remove(m_port.c_str()), 0u);
    monitor.detectDevices();
    EXPECT_EQ(removed.count(), 1);
    shared.reset(); // the host lets go; the run goes on to its end
    ASSERT_TRUE(run.wait());
    // Read the recorded status, not flasher->status(): after shared.reset() the test no longer
    // keeps the flasher alive.
    EXPECT_EQ(run.statuses.back(), FlasherStatus::NO_DEVICE);
}

TEST_F(RadarFlashing, SuccessfulRun)
{
    RadarFlasher flasher(m_source, m_port, "0251");
    Run run(flasher);
    flasher.flash(m_image);
    // Said from the start, not only once the run's first wait is over.
    EXPECT_EQ(flasher.status(), FlasherStatus::STARTED);
    EXPECT_EQ(flasher.message(), "BOOTLOADER: 0 Activating the bootloader");
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(flasher.status(), FlasherStatus::FINISHED_SUCCESS);
    EXPECT_EQ(flasher.progress(), 100);
    // The comparison is exact, so a status sent twice or out of order fails as well as a missing
    // one.
    const std::vector<FlasherStatus::Status> expected{FlasherStatus::STARTED, FlasherStatus::BOOTLOADER,
                                                      FlasherStatus::FLASHING,
                                                      FlasherStatus::FINISHED_SUCCESS};
    EXPECT_EQ(run.statuses, expected);
    EXPECT_TRUE(run.messages.contains("BOOTLOADER: 0 Activating the bootloader"));
    EXPECT_FALSE(run.messages.filter("WRITE: ").isEmpty());
    EXPECT_FALSE(run.messages.filter("VERIFY: ").isEmpty());
    EXPECT_EQ(run.messages.last(), "EXIT: successful");

    // Status and progress go back to their start values, but the last message stays, so the
    // outcome can still be read.
    flasher.clear();
    EXPECT_EQ(flasher.status(), FlasherStatus::NOT_STARTED);
    EXPECT_EQ(flasher.progress(), 0);
    EXPECT_EQ(flasher.message(), "EXIT: successful");
}

TEST_F(RadarFlashing, FailedStepsEndInTheirStatus)
{
    struct Case
    {
        qdx_Sim_Flash_Step_t step;
        FlasherStatus::Status status;
        const char* lastMessage;
    };
    // Write and verify faults share one status. A missing bootloader counts as a missing device
    // and ends with its own error text, without the EXIT line that closes the other failures.
    const std::vector<Case> cases{
        {QDX_SIM_FLASH_ACTIVATE, FlasherStatus::BOOTLOADER_FAILURE, "EXIT: failure"},
        {QDX_SIM_FLASH_BOOTLOADER_MISSING, FlasherStatus::NO_DEVICE, "ERROR: DEVICE NOT FOUND"},
        {QDX_SIM_FLASH_WRITE, FlasherStatus::FLASHING_FAILURE, "EXIT: failure"},
        {QDX_SIM_FLASH_VERIFY, FlasherStatus::FLASHING_FAILURE, "EXIT: failure"},
    };
    for (const Case& c : cases)
    {
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        // A new board for each case keeps the effects of the previous failure out of it. The
        // earlier boards stay plugged, five in the last case, so the run has to keep to the port
        // it was given.
        ASSERT_EQ(qdx_sim_plug(512, nullptr, uuid), 0u);
        char port[QDX_SIM_PORT_NAME_SIZE] = {};
        ASSERT_EQ(qdx_sim_board_port(uuid, port), 0u);
        // Drop what the previous case injected before arming this fault, so that one fault at a
        // time is active.
        qdx_sim_flash_clear();
        qdx_sim_flash_inject(c.step, 1);
        RadarFlasher flasher(m_source, port, "0251");
        Run run(flasher);
        flasher.flash(m_image);
        ASSERT_TRUE(run.wait()) << c.step;
        EXPECT_EQ(flasher.status(), c.status) << c.step;
        EXPECT_EQ(run.messages.last(), c.lastMessage) << c.step;
    }
}

// Another baseboard attached all along is not the flashed board coming back.
TEST_F(RadarFlashing, OnlyTheFlashedBoardCountsAsBack)
{
    char other[QDX_DEVICE_UUID_SIZE] = {};
    ASSERT_EQ(qdx_sim_plug(513, nullptr, other), 0u);
    // The write succeeds but the board does not reappear. The second board is there throughout,
    // and a search for just any baseboard would wrongly end in success.
    qdx_sim_flash_inject(QDX_SIM_FLASH_NO_RETURN, 1);
    RadarFlasher flasher(m_source, m_port, "0251");
    Run run(flasher);
    flasher.flash(m_image);
    ASSERT_TRUE(run.wait(60000));
    EXPECT_EQ(flasher.status(), FlasherStatus::FLASHING_FAILURE);
    // The reason is sent before the closing EXIT line, so it is looked for in the whole record,
    // not at its end.
    EXPECT_TRUE(run.messages.contains("ERROR: The board did not come back after flashing"))
        << run.messages.join('\n').toStdString();
    EXPECT_EQ(run.messages.last(), "EXIT: failure");
}

TEST_F(RadarFlashing, BoardThatIsGoneIsNotFound)
{
    // The fixture's board is attached on another port; the run must not fall back to it.
    RadarFlasher flasher(m_source, "ttyNOSUCH", "0251");
    Run run(flasher);
    flasher.flash(m_image);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(flasher.status(), FlasherStatus::NO_DEVICE);
    EXPECT_EQ(flasher.message(), "ERROR: DEVICE NOT FOUND");
}

TEST_F(RadarFlashing, RunAfterAFailedRunWritesItsOwnFile)
{
    RadarFlasher flasher(m_source, m_port, "0251");
    // The fault strikes once: the second run succeeds without the fault being cleared.
    qdx_sim_flash_inject(QDX_SIM_FLASH_ACTIVATE, 1);
    {
        // The block ends this Run before the next begins. A shared one would still hold the first
        // finished signal, and its wait() would return at once.
        Run run(flasher);
        flasher.flash(m_image);
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(flasher.status(), FlasherStatus::BOOTLOADER_FAILURE);
    }
    const QString newer = m_dir.filePath(QStringLiteral("RadarBaseboardHBX9_v2.4.0.bin"));
    ASSERT_TRUE(QFile::copy(m_image, newer));
    Run run(flasher);
    // The same flasher is used again, so nothing of the failed run, neither its file nor its
    // status, may carry over.
    flasher.flash(newer);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(flasher.status(), FlasherStatus::FINISHED_SUCCESS);
}

TEST_F(RadarFlashing, OnlyImagesAreWrittenAndOneRunAtATime)
{
    RadarFlasher flasher(m_source, m_port, "0251");
    const QString other = m_dir.filePath("notes.txt");
    QFile(other).open(QIODevice::WriteOnly);
    // Two ways to be refused: notes.txt exists but has the wrong name, while the v9 image has a
    // fitting name but was never created.
    for (const QString& file : {other, m_dir.filePath("RadarBaseboardHBX9_v9.bin")})
    {
        Run run(flasher);
        flasher.flash(file);
        // A refusal is settled inside flash(), so finished has already been sent without any
        // events being served.
        EXPECT_EQ(run.finished.count(), 1);
        EXPECT_EQ(flasher.status(), FlasherStatus::FINISHED_FAILURE);
        EXPECT_TRUE(flasher.message().startsWith("ERROR: Not a baseboard firmware image"));
    }

    Run run(flasher);
    flasher.flash(m_image);
    EXPECT_TRUE(flasher.isRunning());
    // Calls made during a run are ignored without a signal. Even the unsuitable file below causes
    // no error, and three calls give one finished.
    flasher.flash(m_image);
    flasher.flash(other);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.finished.count(), 1);
    EXPECT_EQ(flasher.status(), FlasherStatus::FINISHED_SUCCESS);
}

TEST_F(RadarFlashing, WatchdogEndsARunThatHangs)
{
    qdx_sim_flash_inject(QDX_SIM_FLASH_NO_RETURN, 1);
    // At five times real speed the start delay takes 1 s and the return wait
    // 12 s of real time: a 6 s watchdog fires inside the return wait, with
    // seconds to spare for a slow machine's erase, write and verify.
    qdx_sim_time_set_scale(5.0);
    // The last argument is the watchdog in real milliseconds, which the time scale does not touch.
    RadarFlasher flasher(m_source, m_port, "0251", 6000);
    Run run(flasher);
    flasher.flash(m_image);
    // Without the watchdog the run would need a little over 1 + 12 = 13 s. A bound of 20 s lets
    // such a run finish, so the test then fails on the wrong status rather than on the wait.
    ASSERT_TRUE(run.wait(20000));
    EXPECT_EQ(flasher.status(), FlasherStatus::TIMEOUT);
    EXPECT_EQ(run.statuses.back(), FlasherStatus::TIMEOUT);
    // The image went onto the board before the wait that hung.
    const int warning = run.messages.indexOf("ERROR: Time exceeded during flash. Aborting...");
    ASSERT_GE(warning, 0) << run.messages.join('\n').toStdString();
    // Exactly one message may follow the warning: no later progress or EXIT line may cover it.
    EXPECT_EQ(run.messages.mid(warning + 1),
              QStringList{"ERROR: Time exceeded during flash. The image was written."});
    EXPECT_FALSE(flasher.isRunning());
}

namespace
{
// Waits, serving the GUI thread's events, until a run's thread sets the flag.
bool waitUntil(const std::atomic<bool>& flag)
{
    // qWait() serves events, so queued signals from the run's thread are delivered meanwhile. The
    // limit is about 60 s, and the flag is read once more at the end, giving false if it was never
    // set.
    for (int waited = 0; !flag && waited < 60000; waited += 10)
        QTest::qWait(10);
    return flag;
}

// Holds a run's thread until the test sets the flag.
void holdUntil(const std::atomic<bool>& flag)
{
    // Sleeps without serving events, as this is the run's thread. The limit of about 60 s matters
    // when a test stops at a failed ASSERT before releasing: the held thread still gets free.
    for (int waited = 0; !flag && waited < 60000; waited += 5)
        QThread::msleep(5);
}

// Holds the library's write until the test lets it go, so that the watchdog
// can fire while the image is being written.
struct WriteGate
{
    // The run's thread sets entered and the test sets released, hence the atomics. succeeds is a
    // plain bool and must be set before flash() starts the run.
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    bool succeeds = true;
};

class GatedSdkFlasher : public SdkRadarFlasher
{
public:
    explicit GatedSdkFlasher(std::shared_ptr<WriteGate> gate) : m_gate(std::move(gate)) {}
    bool flash(const std::string& port, const std::string& firmwareFile, std::string& error) override
    {
        // Announce first, then hold: a test that sees entered knows the run has reached its write
        // and cannot get past it.
        m_gate->entered = true;
        holdUntil(m_gate->released);
        // A failing write returns here without calling the library, so nothing goes onto the
        // board.
        if (!m_gate->succeeds)
        {
            error = "Write failed at offset 0";
            return false;
        }
        return SdkRadarFlasher::flash(port, firmwareFile, error);
    }

private:
    std::shared_ptr<WriteGate> m_gate;
};

// A flasher whose runs use the library wrapper Sdk, sharing one gate with the test.
template <class Sdk, class Gate> class RadarFlasherWith : public RadarFlasher
{
public:
    // A watchdog of 600000 ms, ten minutes, does not fire during a test. The tests call
    // onTimerTimeout() themselves, at a moment the gate has fixed.
    RadarFlasherWith(std::shared_ptr<const IRadarFirmwareSource> source, const std::string& port,
                     std::shared_ptr<Gate> gate)
        : RadarFlasher(std::move(source), port, "0251", 600000), m_gate(std::move(gate))
    {
    }
    // The library object passed in is dropped and one of type Sdk takes its place; the rest goes
    // on to the base class. m_gate is copied, not moved, so that the flasher can start further
    // runs with it.
    RadarFlasherWorker* createWorker(std::unique_ptr<FirmwareImageCopy> image, const std::string& port,
                                     const std::string& productId, std::unique_ptr<SdkRadarFlasher>,
                                     std::shared_ptr<RadarFlashRunControl> control) override
    {
        return RadarFlasher::createWorker(std::move(image), port, productId, std::make_unique<Sdk>(m_gate),
                                          std::move(control));
    }

private:
    std::shared_ptr<Gate> m_gate;
};
using GatedRadarFlasher = RadarFlasherWith<GatedSdkFlasher, WriteGate>;
} // namespace

// The watchdog fires while the image is written: the warning not to unplug
// the board stays until the run ends, and then tells how the write ended.
TEST_F(RadarFlashing, TimeOutWarningStaysAndTellsWhetherTheImageWasWritten)
{
    const struct
    {
        bool succeeds;
        const char* last;
    } cases[] = {{true, "ERROR: Time exceeded during flash. The image was written."},
                 {false, "ERROR: Time exceeded during flash. The image was not written."}};
    const QString warning = QStringLiteral(
        "ERROR: Time exceeded during flash. The board is still being written, do not unplug it.");
    for (const auto& c : cases)
    {
        auto gate = std::make_shared<WriteGate>();
        gate->succeeds = c.succeeds;
        GatedRadarFlasher flasher(m_source, m_port, gate);
        Run run(flasher);
        flasher.flash(m_image);
        // Before the write has begun, a timeout gives the "Aborting..." warning instead, so the
        // run must be held inside the write first.
        ASSERT_TRUE(waitUntil(gate->entered));

        flasher.onTimerTimeout();
        EXPECT_EQ(flasher.message(), warning);
        gate->released = true;
        ASSERT_TRUE(run.wait(60000));

        // The status is TIMEOUT even when the image was written; just the last message tells the
        // two cases apart.
        EXPECT_EQ(flasher.status(), FlasherStatus::TIMEOUT) << c.succeeds;
        const int shown = run.messages.indexOf(warning);
        ASSERT_GE(shown, 0);
        // Once released, the library goes on with its write, but its progress texts must not
        // replace the warning: a single message follows it.
        EXPECT_EQ(run.messages.mid(shown + 1), QStringList{c.last}) << run.messages.join('\n').toStdString();
    }
}

namespace
{
// Holds the worker in the port scan that finds the board in its
// bootloader, the last before the write: the moment a watchdog may fire
// before the write.
struct ScanGate
{
    std::atomic<bool> bootloader{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    std::atomic<bool> written{false};
};

class ScanGatedSdkFlasher : public SdkRadarFlasher
{
public:
    explicit ScanGatedSdkFlasher(std::shared_ptr<ScanGate> gate) : m_gate(std::move(gate)) {}
    bool activateBootloader(const std::string& productId, const std::string& port,
                            std::string& error) override
    {
        // The flag is set after the activation and only if it worked, so the scans that come
        // before it pass unheld.
        const bool active = SdkRadarFlasher::activateBootloader(productId, port, error);
        m_gate->bootloader = active;
        return active;
    }
    std::vector<std::string> findComPorts(const std::string& vendorId, const std::string& productId) override
    {
        std::vector<std::string> ports = SdkRadarFlasher::findComPorts(vendorId, productId);
        // The scan itself is already done, so the held result contains the board. exchange()
        // stands last: scans that fail the other tests leave entered unset, and of those that
        // pass, just the first one is held.
        if (m_gate->bootloader && vendorId == RadarFlasherIds::kBootloaderVendorId && !ports.empty() &&
            !m_gate->entered.exchange(true))
            holdUntil(m_gate->released);
        return ports;
    }
    bool flash(const std::string& port, const std::string& firmwareFile, std::string& error) override
    {
        // Set before the library is called, so a write that fails would count as an attempt too.
        m_gate->written = true;
        return SdkRadarFlasher::flash(port, firmwareFile, error);
    }

private:
    std::shared_ptr<ScanGate> m_gate;
};

using ScanGatedRadarFlasher = RadarFlasherWith<ScanGatedSdkFlasher, ScanGate>;
} // namespace

// The watchdog fires after the bootloader step, before the write began: the
// run says it aborts, and nothing is written.
TEST_F(RadarFlashing, AnAbortBeforeTheWriteWritesNothing)
{
    auto gate = std::make_shared<ScanGate>();
    ScanGatedRadarFlasher flasher(m_source, m_port, gate);
    Run run(flasher);
    flasher.flash(m_image);
    ASSERT_TRUE(waitUntil(gate->entered));

    flasher.onTimerTimeout();
    EXPECT_EQ(flasher.message(), "ERROR: Time exceeded during flash. Aborting...");
    gate->released = true;
    ASSERT_TRUE(run.wait(60000));
    // The scan returned the board's port, so the run could have written. It has to look at the
    // abort between the scan and the write.
    EXPECT_FALSE(gate->written);
    EXPECT_EQ(flasher.status(), FlasherStatus::TIMEOUT);
    EXPECT_FALSE(run.messages.join('\n').contains("The image was written"))
        << run.messages.join('\n').toStdString();
}

TEST_F(RadarFlashing, DroppingARunningFlasherEndsItsRun)
{
    auto flasher = std::make_unique<RadarFlasher>(m_source, m_port, "0251");
    flasher->flash(m_image);
    // 20 ms at scale 50 is 1 s of simulated time, well inside the start delay of about 5 s, so the
    // flasher is dropped while its run is waiting.
    QTest::qWait(20);
    flasher.reset(); // returns once the run has ended, without killing it

    // The board is left usable: a new run on it succeeds.
    RadarFlasher next(m_source, m_port, "0251");
    Run run(next);
    next.flash(m_image);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(next.status(), FlasherStatus::FINISHED_SUCCESS);
}

namespace
{
// Where the library throws, if anywhere.
struct ThrowPlan
{
    bool inActivation = false;
    bool inWrite = false;
};

class ThrowingSdkFlasher : public SdkRadarFlasher
{
public:
    explicit ThrowingSdkFlasher(std::shared_ptr<ThrowPlan> plan) : m_plan(std::move(plan)) {}
    bool activateBootloader(const std::string& productId, const std::string& port,
                            std::string& error) override
    {
        if (m_plan->inActivation)
            throw std::runtime_error("activation broke");
        // When the throw is planned for the write, the activation is the real one, since the run
        // has to get that far.
        return SdkRadarFlasher::activateBootloader(productId, port, error);
    }
    // Never calls the library: it throws or reports a plain failure, so no image reaches the
    // board.
    bool flash(const std::string&, const std::string&, std::string&) override
    {
        if (m_plan->inWrite)
            throw std::out_of_range("stoul");
        return false;
    }

private:
    std::shared_ptr<ThrowPlan> m_plan;
};
using ThrowingRadarFlasher = RadarFlasherWith<ThrowingSdkFlasher, ThrowPlan>;

// Tells when the library object of a run is gone, with its run.
struct Lifetime
{
    // Lends entered and released to LifetimeSdkFlasher, which does not look at succeeds.
    WriteGate gate;
    std::atomic<bool> destroyed{false};
};

class LifetimeSdkFlasher : public SdkRadarFlasher
{
public:
    explicit LifetimeSdkFlasher(std::shared_ptr<Lifetime> lifetime) : m_lifetime(std::move(lifetime)) {}
    // The object still holds its own reference to the Lifetime here, so the flag can be set even
    // if the flasher and the test have let go.
    ~LifetimeSdkFlasher() override { m_lifetime->destroyed = true; }
    bool flash(const std::string& port, const std::string& firmwareFile, std::string& error) override
    {
        m_lifetime->gate.entered = true;
        holdUntil(m_lifetime->gate.released);
        return SdkRadarFlasher::flash(port, firmwareFile, error);
    }

private:
    std::shared_ptr<Lifetime> m_lifetime;
};
using LifetimeRadarFlasher = RadarFlasherWith<LifetimeSdkFlasher, Lifetime>;
} // namespace

// Whatever the library throws on the run's thread ends the run in the
// failure of its step, with the reason, and the program goes on.
TEST_F(RadarFlashing, AThrowInTheLibraryEndsTheRunInAFailure)
{
    const struct
    {
        // Initialised in member order, so {true, false} throws in the activation and {false, true}
        // in the write.
        ThrowPlan plan;
        FlasherStatus::Status status;
        const char* error;
    } cases[] = {{{true, false}, FlasherStatus::BOOTLOADER_FAILURE, "ERROR: activation broke"},
                 {{false, true}, FlasherStatus::FLASHING_FAILURE, "ERROR: stoul"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // The steps of SetUp again, so the second case starts with a fresh board and not with the
        // one the first case gave up on.
        qdx_sim_reset();
        qdx_sim_unplug_all();
        qdx_sim_time_set_scale(50.0);
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        ASSERT_EQ(qdx_sim_plug(512, nullptr, uuid), 0u);
        char port[QDX_SIM_PORT_NAME_SIZE] = {};
        ASSERT_EQ(qdx_sim_board_port(uuid, port), 0u);
        ThrowingRadarFlasher flasher(m_source, port, std::make_shared<ThrowPlan>(c.plan));
        Run run(flasher);
        flasher.flash(m_image);
        ASSERT_TRUE(run.wait(60000));
        EXPECT_EQ(flasher.status(), c.status);
        // The text of what() follows "ERROR: ". One case throws a runtime_error and the other a
        // logic_error, so a handler for just one of these branches would not do.
        EXPECT_TRUE(run.messages.contains(c.error)) << run.messages.join('\n').toStdString();
        EXPECT_EQ(run.messages.last(), "EXIT: failure");
    }
}

// A flasher dropped while the library writes returns after its stop bound;
// the write, never killed, ends on its own and its run is then released.
TEST_F(RadarFlashing, ARunLeftWritingEndsOnItsOwn)
{
    auto lifetime = std::make_shared<Lifetime>();
    auto flasher = std::make_unique<LifetimeRadarFlasher>(m_source, m_port, lifetime);
    flasher->flash(m_image);
    ASSERT_TRUE(waitUntil(lifetime->gate.entered));
    flasher.reset();
    // The gate is still closed, so the library object must be alive although the flasher is gone.
    // This relies on the stop bound being shorter than the 60 s limit of holdUntil().
    EXPECT_FALSE(lifetime->destroyed);
    lifetime->gate.released = true;
    std::atomic<bool>& destroyed = lifetime->destroyed;
    // The run ends on its own thread some time after the release, so the flag has to be waited
    // for. The test's own reference keeps the Lifetime valid until then.
    EXPECT_TRUE(waitUntil(destroyed));
}
