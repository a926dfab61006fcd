// Events and injected SDK failures of the Doppler mode: what the user is
// told, and what happens to the connection and the acquisition.

#include "ZD52SModeFixture.h"

#include "../QtPrinting.h"
#include <Radar/RadarCoordinator.h>

#include <Core/UserMessage.h>

namespace
{
// Holds copies of one signal's arguments, so a test can still examine them after the emit has
// returned.
struct Message
{
    Constants::UserMessageType type;
    QString text;
    QString details;
};

// Every message the view handed on, oldest first.
class MessageLog
{
public:
    // Records only what is raised from here on, so a test that builds its log after connecting
    // counts nothing from the connect. With m_context as the receiver, a message emitted on
    // another thread is queued to the thread that made the log, and messages is written there
    // only.
    explicit MessageLog(ZD52SView* view)
    {
        QObject::connect(view, &ZD52SView::enqueueUserMessage, &m_context,
                         [this](Constants::UserMessageType type, QString text, QString details) {
                             messages.push_back({type, text, details});
                         });
    }
    // Compares the whole text, so a changed word in the mode's message gives 0 here rather than a
    // near match.
    int count(const QString& text) const
    {
        return int(std::count_if(messages.begin(), messages.end(),
                                 [&text](const Message& m) { return m.text == text; }));
    }
    // Returns the oldest match, or null when there is none. The pointer goes into the vector, so
    // it holds only until the next message is appended.
    const Message* find(const QString& text) const
    {
        for (const Message& m : messages)
            if (m.text == text)
                return &m;
        return nullptr;
    }
    std::vector<Message> messages;

private:
    // Declared after messages and so destroyed before it: the connection is gone by the time the
    // vector is freed.
    QObject m_context;
};

// These texts must equal the mode's own messages letter for letter, since count() and find()
// compare whole strings.
const QString kFifoOverflow = QStringLiteral("Fetching next frame failed");
const QString kFetchFailed =
    QStringLiteral("Cannot fetch data from Radar. Please restart acquisition and try again");
const QString kCommunicationLost = QStringLiteral("Communication with device failed");
} // namespace

// Calls the coordinator's handler directly with no board connected, so only the mapping from event
// code to message type is at work.
TEST_F(ZD52SInHost, OnlyWarningsAreShownAsWarnings)
{
    MessageLog log(view());
    // Walks the enum by number, so the test depends on the numeric values of RadarEventCode: the
    // code with value 1 is the one expected as a Warning.
    for (int code = 0; code <= 6; ++code)
        coordinator()->onRadarEvent(static_cast<RadarEventCode>(code), QStringLiteral("event %1").arg(code),
                                    QStringLiteral("details %1").arg(code));
    // Has to be an ASSERT, as the loop below indexes seven entries.
    ASSERT_EQ(log.messages.size(), 7u);
    for (int code = 0; code <= 6; ++code)
    {
        const Message& m = log.messages[size_t(code)];
        EXPECT_EQ(m.type, code == 1 ? Constants::UserMessageType::Warning : Constants::UserMessageType::Error)
            << code;
        EXPECT_EQ(m.text, QStringLiteral("event %1").arg(code));
        EXPECT_EQ(m.details, QStringLiteral("details %1").arg(code));
    }
    // The module's QML hands them to the host's message queue.
    m_harness->processEvents(20);
    const QStringList texts = m_harness->userMessageTexts();
    EXPECT_TRUE(texts.contains("event 1")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("event 6")) << texts.join(", ").toStdString();
}

TEST_F(ZD52SInHost, RelayedEventChangesNothingButTheMessages)
{
    ASSERT_TRUE(connectBoard());
    MessageLog log(view());
    // The flasher monitor's report of boards in bootloader mode, through the
    // radar coordinator.
    emit m_radar->coordinator()->triggerEvent(RadarEventCode::BootloaderDetected,
                                              QStringLiteral("Bootloader"), QString());
    // An error code that merely passes through leaves the connection and the acquisition alone,
    // unlike a failure of the mode's own device calls in the tests below.
    emit m_radar->coordinator()->triggerEvent(RadarEventCode::AcquisitionError, QStringLiteral("Other"),
                                              QString());
    // Gives a disconnect or a stop triggered by the events time to happen before the state is
    // checked.
    m_harness->processEvents(50);
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0].type, Constants::UserMessageType::Error);
    EXPECT_TRUE(coordinator()->isConnected());
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    EXPECT_TRUE(m_harness->isConnected("Radar"));
}

TEST_F(ZD52SInHost, FifoOverflowIsReportedOnceAndAcquisitionGoesOn)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(waitForFrames(2));
    MessageLog log(view());
    // The last argument limits the failure to one fetch, so the fetches after it succeed and the
    // loop can be seen to go on.
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_NEXT_FRAME, nullptr, QDX_ERROR_FIFO_OVERFLOW, 1);
    ASSERT_TRUE(m_harness->waitFor([&log] { return log.count(kFifoOverflow) == 1; }, kWaitMs));
    // Read only after the message has arrived, so the wait that follows needs frames from after
    // the overflow: with a count of 5 it waits for 8.
    const int afterOverflow = processing()->frameNumber();
    ASSERT_TRUE(waitForFrames(afterOverflow + 3));
    EXPECT_EQ(log.count(kFifoOverflow), 1);
    EXPECT_EQ(log.find(kFifoOverflow)->type, Constants::UserMessageType::Error);
    EXPECT_FALSE(log.find(kFifoOverflow)->details.isEmpty());
    EXPECT_TRUE(coordinator()->isConnected());

    // A failed fetch ends the loop and leaves the count: it is the number of
    // frames the board delivered, the overflow not among them.
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_NEXT_FRAME, nullptr, QDX_ERROR_INVALID_CONFIG, 1);
    // Once this message is in, the loop has ended and the frame number stands still, so it can be
    // compared with the board's statistics without a race.
    ASSERT_TRUE(m_harness->waitFor([&log] { return log.count(kFetchFailed) == 1; }, kWaitMs));
    qdx_Sim_Board_Stats_t stats{};
    qdx_sim_board_stats(m_uuid.toLatin1().constData(), &stats);
    EXPECT_EQ(static_cast<uint64_t>(processing()->frameNumber()), stats.frames_delivered);
}

TEST_F(ZD52SInHost, FailedFetchEndsTheLoopUntilAcquisitionIsRestarted)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(waitForFrames(2));
    MessageLog log(view());
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_NEXT_FRAME, nullptr, QDX_ERROR_INVALID_CONFIG, 1);
    ASSERT_TRUE(m_harness->waitFor([&log] { return log.count(kFetchFailed) == 1; }, kWaitMs));
    EXPECT_EQ(log.find(kFetchFailed)->type, Constants::UserMessageType::Error);

    // The loop has ended, but the acquisition counts as active until it is
    // stopped; a start meanwhile changes nothing.
    const int frozen = processing()->frameNumber();
    m_harness->processEvents(300);
    EXPECT_EQ(processing()->frameNumber(), frozen);
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    // Goes straight to the processing object, past the coordinator. A new run would set the count
    // back to 0, so an unchanged number shows that the start was ignored.
    processing()->startAcquisition();
    EXPECT_EQ(processing()->frameNumber(), frozen);
    EXPECT_TRUE(coordinator()->isConnected());

    // The stop has to come first: it clears the active state that makes a start on its own have no
    // effect.
    ASSERT_TRUE(m_harness->stopAcquisition("Radar"));
    ASSERT_TRUE(m_harness->startAcquisition("Radar"));
    EXPECT_TRUE(waitForFrames(2));
}

TEST_F(ZD52SInHost, LostBoardDisconnectsTheMode)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(waitForFrames(2));
    MessageLog log(view());
    QSignalSpy disconnected(coordinator(), &ZD52SCoordinator::isConnectedChanged);
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_NEXT_FRAME, nullptr, QDX_ERROR_COMMUNICATION_LOST, 1);
    ASSERT_TRUE(m_harness->waitFor([this] { return !coordinator()->isConnected(); }, kWaitMs));
    EXPECT_EQ(log.count(kCommunicationLost), 1);
    EXPECT_EQ(log.find(kCommunicationLost)->type, Constants::UserMessageType::Error);
    // One change in all, to false: the loss is signalled once and not repeated while the mode
    // closes down.
    ASSERT_EQ(disconnected.count(), 1);
    EXPECT_FALSE(disconnected.first().at(0).toBool());
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
    // The host is waited for separately, as it may learn of the disconnect later than the
    // coordinator.
    EXPECT_TRUE(m_harness->waitFor([this] { return !m_harness->isConnected("Radar"); }));
    EXPECT_EQ(openHandles(), 0u);

    // The board is offered again and can be connected anew.
    qdx_sim_clear_all_errors();
    ASSERT_TRUE(m_harness->waitFor([this] { return m_harness->devices() == QStringList{"Radar"}; }));
    EXPECT_TRUE(connectBoard());
}

// The board unplugged while it acquires, or while it is stopped and the user
// applies settings: the call that finds it gone closes it and the mode, once,
// with one message and no other Error.
TEST_F(ZD52SInHost, UnpluggedBoardIsClosedOnceAtTheNextDeviceCall)
{
    // While acquiring, the running fetch is the call that finds the board gone. In the stopped
    // round no fetch runs, so the test makes a device call itself by applying the configuration.
    for (const bool acquiring : {true, false})
    {
        SCOPED_TRACE(acquiring ? "acquiring" : "stopped");
        // A board plugged in anew gets a name of its own.
        ASSERT_EQ(m_harness->devices().size(), 1);
        // Read from the list in each round, because the board plugged in at the end of the first
        // round is not listed under the old name.
        const QString name = m_harness->devices().front();
        ASSERT_TRUE(m_harness->connectDevice(name));
        ASSERT_TRUE(waitForFrames(1));
        if (!acquiring)
        {
            m_harness->stopAcquisition(name);
            ASSERT_TRUE(
                m_harness->waitFor([this] { return !coordinator()->isAcquisitionActive(); }, kWaitMs));
        }
        // The log and the spy are new in each round and made after the connect, so the counts
        // below cover this one unplugging.
        MessageLog log(view());
        QSignalSpy connection(coordinator(), &ZD52SCoordinator::isConnectedChanged);
        ASSERT_EQ(qdx_sim_unplug(m_uuid.toLatin1().constData()), 0u);
        if (!acquiring)
        {
            EXPECT_FALSE(coordinator()->applyGuiConfiguration());
        }
        ASSERT_TRUE(m_harness->waitFor([this] { return !coordinator()->isConnected(); }, kWaitMs));
        // The condition is never true, so this is a plain 200 ms wait in which a second message or
        // signal would still arrive and upset the counts below.
        m_harness->waitFor([] { return false; }, 200);
        ASSERT_EQ(log.messages.size(), 1u) << log.messages.back().text.toStdString();
        EXPECT_EQ(log.messages.front().text, kCommunicationLost);
        EXPECT_EQ(log.messages.front().type, Constants::UserMessageType::Error);
        ASSERT_EQ(connection.count(), 1);
        EXPECT_FALSE(connection.first().at(0).toBool());
        EXPECT_TRUE(m_harness->waitFor([&] { return !m_harness->isConnected(name); }));

        // m_uuid has to follow the new board, since the next round unplugs by it.
        m_uuid = m_harness->plugBoard(1025);
        // Waits for the new name and not just for one entry, or the next round could pick up the
        // board that has gone.
        ASSERT_TRUE(m_harness->waitFor(
            [&] { return m_harness->devices().size() == 1 && m_harness->devices().front() != name; }));
    }
}

// A stopped board asks nothing of its own: the unplug notice finds it gone.
TEST_F(ZD52SInHost, StoppedBoardUnpluggedIsClosedByTheUnplugNotice)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(waitForFrames(1));
    m_harness->stopAcquisition("Radar");
    ASSERT_TRUE(m_harness->waitFor([this] { return !coordinator()->isAcquisitionActive(); }, kWaitMs));
    MessageLog log(view());
    // From here the test makes no device call of its own, so the close has to come from the
    // notice.
    ASSERT_TRUE(m_harness->unplugBoard(m_uuid));
    ASSERT_TRUE(m_harness->waitFor([this] { return !m_harness->isConnected("Radar"); }, kWaitMs));
    EXPECT_FALSE(coordinator()->isConnected());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages.front().text, kCommunicationLost);
    // The list empties because the board is really gone. After the injected loss in
    // LostBoardDisconnectsTheMode it is offered again.
    EXPECT_TRUE(m_harness->waitFor([this] { return m_harness->devices().isEmpty(); }));
    EXPECT_EQ(openHandles(), 0u);
}

TEST_F(ZD52SInHost, FailedStopClosesTheBoardAndTheMode)
{
    ASSERT_TRUE(connectBoard());
    MessageLog log(view());
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_STOP_ACQUISITION, nullptr, QDX_ERROR_COMMUNICATION, 1);
    m_harness->stopAcquisition("Radar");
    // A failed stop does not leave the mode connected with acquisition in doubt: it ends the whole
    // connection.
    ASSERT_TRUE(m_harness->waitFor([this] { return !coordinator()->isConnected(); }, kWaitMs));
    EXPECT_EQ(log.count(QStringLiteral("Failed to stop acquisition")), 1);
    EXPECT_EQ(openHandles(), 0u);
}

TEST_F(ZD52SInHost, FailedConnectLeavesTheBoardClosed)
{
    struct Case
    {
        qdx_Sim_Op_t op;
        uint32_t code;
        const char* message;
    };
    // Each case fails a different device call of the connect, and all must end in the same closed
    // state with their own message.
    const std::vector<Case> cases{
        {QDX_SIM_OP_VELUME_OPEN, QDX_ERROR_DEVICE_NOT_FOUND, "Failed to connect to the device"},
        {QDX_SIM_OP_VELUME_DEFAULT_CONFIG, QDX_ERROR_DEVICE_BUSY, "Cannot get default config for ZD52"},
        {QDX_SIM_OP_VELUME_LIMITS, QDX_ERROR_DEVICE_BUSY, "Cannot get limits for ZD52"},
        {QDX_SIM_OP_VELUME_SET_CONFIG, QDX_ERROR_INVALID_CONFIG, "Cannot set config for ZDQ"},
    };
    for (const Case& c : cases)
    {
        MessageLog log(view());
        QSignalSpy connectedChanges(coordinator(), &ZD52SCoordinator::isConnectedChanged);
        qdx_sim_inject_error(c.op, nullptr, c.code, 1);
        EXPECT_FALSE(connectBoard()) << c.message;
        EXPECT_FALSE(coordinator()->isConnected()) << c.message;
        EXPECT_FALSE(coordinator()->isAcquisitionActive()) << c.message;
        // A connect that fails partway is never announced, so listeners see neither a true nor a
        // false.
        EXPECT_EQ(connectedChanges.count(), 0) << c.message;
        // Matters most for the cases that fail after the open: the handle already obtained must be
        // given back.
        EXPECT_EQ(openHandles(), 0u) << c.message;
        const Message* m = log.find(QString::fromLatin1(c.message));
        ASSERT_NE(m, nullptr) << c.message;
        EXPECT_EQ(m->type, Constants::UserMessageType::Error);
        EXPECT_EQ(gui()->frame().numOfSamples(), 0) << c.message;
        qdx_sim_clear_all_errors();

        // The next attempt is served afresh.
        ASSERT_TRUE(connectBoard()) << c.message;
        // Leaves the board closed again, so the next case starts with a connect from scratch.
        disconnectBoard();
        // The board must be back in the device list before the next case tries to connect to it.
        ASSERT_TRUE(m_harness->waitFor([this] { return m_harness->devices() == QStringList{"Radar"}; }));
    }
}

TEST_F(ZD52SInHost, RefusedConfigurationIsReportedAndAcquisitionResumes)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(waitForFrames(2));
    MessageLog log(view());
    QSignalSpy acquisition(coordinator(), &ZD52SCoordinator::isAcquisitionActiveChanged);
    // Refuses one configuration only; the acquisition that resumes afterwards meets no injected
    // error.
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_SET_CONFIG, nullptr, QDX_ERROR_INVALID_CONFIG, 1);
    gui()->frameParams()->setNumOfSamples(256);
    EXPECT_FALSE(view()->applyGuiConfiguration());
    EXPECT_EQ(log.count(QStringLiteral("Cannot set config for ZDQ")), 1);
    // The pause and the resume, one signal each: a refused configuration still restarts the
    // acquisition it interrupted.
    EXPECT_EQ(acquisition.count(), 2);
    // The refused 256 stays in the GUI copy while the applied copy keeps 128. That difference is
    // why reverting is still on offer.
    EXPECT_EQ(applied()->frame().numOfSamples(), 128);
    EXPECT_TRUE(view()->revertApplyAvailable());
    EXPECT_TRUE(waitForFrames(2));

    // Copies the applied values back over the edit, so the GUI goes from 256 to 128 and nothing is
    // left to revert.
    view()->revertConfiguration();
    EXPECT_FALSE(view()->revertApplyAvailable());
    EXPECT_EQ(gui()->frame().numOfSamples(), 128);
}
