// The coordinator's reactions to the events of the mode's objects, with a
// board connected in the host.

#include "StandardModeHost.h"

using namespace StandardMode;

// Raises device events by hand on a connected board and checks what the coordinator makes of them:
// user message, connection, acquisition, overflow counter and temperature monitor. The first test
// walks a table of event codes over one shared coordinator, so a row can depend on the state the
// row before it left. The second makes the stop command fail while a communication error closes
// the board. Events reach the coordinator through the event loop, so each emit is followed by
// event processing before anything is checked.
TEST_F(InHost, EveryEventCodeHasItsReaction)
{
    struct Case
    {
        RadarEventCode code;
        bool message;
        Constants::UserMessageType type;
        bool connected;
        bool acquiring;
        int fifo;
        bool monitor;
    };
    using T = Constants::UserMessageType;
    // The order counts: the overflow row leaves the counter at 1, the acquisition error row still
    // sees that 1, and the row after it sees 0 because acquisition was restarted in between. The
    // communication error comes last since it closes the board. The type is compared only where a
    // message is expected, so Info in the other rows has no effect.
    const Case cases[] = {
        {RadarEventCode::Error, true, T::Error, true, true, 0, true},
        {RadarEventCode::Warning, true, T::Warning, true, true, 0, true},
        {RadarEventCode::FifoOverflow, false, T::Info, true, true, 1, true},
        {RadarEventCode::AcquisitionError, true, T::Error, true, false, 1,
         true}, // counted since the last start
        {RadarEventCode::TemperatureNotSupported, false, T::Info, true, true, 0, false},
        {RadarEventCode::BootloaderDetected, false, T::Info, true, true, 0, true},
        {static_cast<RadarEventCode>(7), false, T::Info, true, true, 0, true},
        {RadarEventCode::DeviceCommunicationError, true, T::Error, false, false, 0, false},
    };
    connectBoard();
    for (const Case& c : cases)
    {
        const int code = static_cast<int>(c.code);
        if (!coordinator()->isAcquisitionActive())
            coordinator()->startAcquisition();
        // A row that expects the monitor to survive proves nothing unless there is one beforehand.
        ASSERT_TRUE(coordinator()->hasTemperatureMonitor() || !c.monitor) << code;
        // Connecting and earlier rows may have left messages, so only those after this index
        // belong to the event.
        const int before = m_harness->userMessages().size();
        // Raised on the acquisition thread's way: queued to the coordinator.
        emit m_mode->device()->triggerEvent(c.code, QStringLiteral("event %1").arg(code),
                                            QStringLiteral("details"));
        m_harness->processEvents(50);
        const QList<UserMessage> messages = m_harness->userMessages().mid(before);
        QStringList texts;
        for (const UserMessage& m : messages)
            texts << m.message();
        ASSERT_EQ(messages.size(), c.message ? 1 : 0) << code << " " << texts.join('|').toStdString();
        if (c.message)
        {
            EXPECT_EQ(messages.first().type(), c.type) << code;
            EXPECT_EQ(messages.first().message(), QStringLiteral("event %1").arg(code)) << code;
        }
        EXPECT_EQ(coordinator()->isConnected(), c.connected) << code;
        EXPECT_EQ(coordinator()->isAcquisitionActive(), c.acquiring) << code;
        EXPECT_EQ(coordinator()->fifoOverflowCounter(), c.fifo) << code;
        EXPECT_EQ(coordinator()->hasTemperatureMonitor(), c.monitor) << code;
        if (c.code == RadarEventCode::TemperatureNotSupported)
        {
            // Once more: no monitor is left to remove.
            const int count = m_harness->userMessages().size();
            emit m_mode->device()->triggerEvent(c.code, QString(), QString());
            m_harness->processEvents(50);
            EXPECT_EQ(m_harness->userMessages().size(), count);
            // The next cases start with a monitor again.
            m_harness->disconnectDevice(m_harness->devices().first());
            ASSERT_TRUE(m_harness->connectDevice(m_harness->devices().first()));
        }
    }
    // Overflows are counted only while a board is connected.
    emit m_mode->device()->triggerEvent(RadarEventCode::FifoOverflow, QString(), QString());
    m_harness->processEvents(50);
    // The last row left the board disconnected and the counter at 0, so an overflow that was
    // counted would show as 1 here.
    EXPECT_EQ(coordinator()->fifoOverflowCounter(), 0);
}

TEST_F(InHost, ABoardThatFailsToStopIsClosedOnceWithoutAnotherDisconnect)
{
    const QString uuid = connectBoard();
    ASSERT_TRUE(runFrames(2));
    int disconnects = 0;
    QObject::connect(coordinator(), &IRadarSubmoduleCoordinator::isConnectedChanged, m_scope.get(),
                     [&](bool on) { disconnects += on ? 0 : 1; });
    // Every stop fails as on a board that is gone.
    qdx_sim_inject_error(QDX_SIM_OP_STOP_ACQUISITION, uuid.toLatin1().constData(), QDX_ERROR_COMMUNICATION,
                         0);
    emit m_mode->device()->triggerEvent(RadarEventCode::DeviceCommunicationError, "lost", "");
    ASSERT_TRUE(runUntil([&] { return !coordinator()->isConnected(); }));
    // Extra time after the disconnect, so that a second one arriving late is still counted.
    m_harness->processEvents(200);
    EXPECT_EQ(disconnects, 1);
    qdx_sim_clear_all_errors();
    qdx_Sim_Board_Stats_t stats{};
    ASSERT_EQ(qdx_sim_board_stats(uuid.toLatin1().constData(), &stats), 0u);
    // The handle must be released even though the stop before it failed.
    EXPECT_EQ(stats.open_handles, 0u);
}
