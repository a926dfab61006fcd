// The CW coordinator with the real device, controller and configuration
// manager on simulated boards: connect and each way it can fail, disconnect,
// the monitors per chip, the reaction to events, and the coordinator's end.

#include "../support/SimulatedBoards.h"
#include "CwModeTestSupport.h"

#include <gtest/gtest.h>

using namespace CwMode;

namespace
{
using Coordinator = CoordinatorTest;
} // namespace

TEST_F(Coordinator, ServesTheCwModeOfTheThreeFmcwShieldsAndNoAcquisition)
{
    EXPECT_EQ(coordinator.name(), "RadarCW");
    EXPECT_EQ(coordinator.supportedModes(),
              (QList<QPair<int, QString>>{{512, "CW"}, {513, "CW"}, {514, "CW"}}));
    EXPECT_FALSE(coordinator.isConnected());
    // Called once without a board and once with one, as the request has to be ignored in both
    // states.
    coordinator.startAcquisition();
    EXPECT_FALSE(coordinator.isAcquisitionActive());
    ASSERT_TRUE(connectBoard());
    coordinator.startAcquisition();
    EXPECT_FALSE(coordinator.isAcquisitionActive());
    coordinator.stopAcquisition();
    // The acquisition calls must not switch the emission either.
    EXPECT_FALSE(sdkEmits());
}

TEST_F(Coordinator, ConnectOpensTheBoardAppliesItsDefaultsAndPollsTemperatureAndTxPower)
{
    // These two chips get both monitors at connect; the ZR4311P has its own test below. The second
    // pass reuses the same coordinator, so it also shows that a new connect works after a
    // disconnect.
    for (const char* board : {kZR4310, kZR4330})
    {
        SCOPED_TRACE(board);
        // The recorders keep growing across passes, and the exact comparisons below would
        // otherwise see the first board's entries.
        coordinator.temperatureIntervals.clear();
        coordinator.txPowerIntervals.clear();
        signalsOf.clear();
        ASSERT_TRUE(connectBoard(board));
        EXPECT_TRUE(coordinator.isConnected());
        EXPECT_EQ(coordinator.uuid(), QString::fromLatin1(board));
        EXPECT_EQ(coordinator.shieldType(), shieldOf(board));
        EXPECT_EQ(signalsOf.connectedChanges, (QVector<bool>{true}));
        EXPECT_TRUE(controller.hasControllerHandle());
        // Counted by the simulated board itself, so it confirms the handle from the other side.
        EXPECT_EQ(stats(board).cw_controllers, 1u);
        EXPECT_FALSE(config.deviceInfo()->deviceName().isEmpty());
        // The SDK's defaults reached the board and became the device configuration.
        EXPECT_GE(sdk.count("setDac"), 1);
        EXPECT_GE(config.deviceConfig()->txAntennas()->getNumberOfEnabled(), 1);
        EXPECT_TRUE(coordinator.hasTemperatureMonitor());
        EXPECT_TRUE(coordinator.hasTxPowerMonitor());
        EXPECT_EQ(coordinator.temperatureIntervals, (QVector<int>{1000}));
        EXPECT_EQ(coordinator.txPowerIntervals, (QVector<int>{1000}));
        // The first temperature arrives through the event loop, which waitFor() keeps running
        // until the value is there.
        EXPECT_TRUE(waitFor([&] { return config.deviceInfo()->deviceTemperature().isValid(); }));
        EXPECT_TRUE(signalsOf.messages.isEmpty());

        coordinator.disconnect();
        EXPECT_FALSE(coordinator.isConnected());
        EXPECT_EQ(signalsOf.connectedChanges, (QVector<bool>{true, false}));
        EXPECT_FALSE(coordinator.hasTemperatureMonitor());
        EXPECT_FALSE(coordinator.hasTxPowerMonitor());
        EXPECT_EQ(stats(board).cw_controllers, 0u);
        EXPECT_EQ(stats(board).open_handles, 0u);
    }
}

TEST_F(Coordinator, Zr4311pGetsNoMonitorsAtConnectAndTxPowerOnlyWhileEmitting)
{
    ASSERT_TRUE(connectBoard(kZR4311P));
    EXPECT_EQ(config.deviceInfo()->radarType(), RadarConstants::ZR4311P);
    EXPECT_FALSE(coordinator.hasTemperatureMonitor());
    EXPECT_FALSE(coordinator.hasTxPowerMonitor());
    // Longer than the 1000 ms interval used for the other chips, so a temperature monitor running
    // by mistake would have delivered a value by now.
    settle(1300);
    EXPECT_FALSE(config.deviceInfo()->deviceTemperature().isValid());

    // On this chip the Tx power monitor follows the emission: it is created by the start and
    // removed by the stop.
    ASSERT_TRUE(coordinator.startEmission());
    EXPECT_TRUE(coordinator.hasTxPowerMonitor());
    EXPECT_FALSE(coordinator.hasTemperatureMonitor());
    ASSERT_TRUE(coordinator.stopEmission());
    EXPECT_FALSE(coordinator.hasTxPowerMonitor());
}

TEST_F(Coordinator, AFailedConnectClosesEverythingItOpenedAndTellsWhy)
{
    struct Case
    {
        const char* what;
        qdx_Sim_Op_t op;
    };
    // Ordered by how far connect() gets: opening the board, creating the controller, reading the
    // defaults, writing them. Each later case leaves more to undo.
    const Case cases[] = {
        {"board cannot be opened", QDX_SIM_OP_DEVICE_OPEN},
        {"controller cannot be created", QDX_SIM_OP_CW_CREATE},
        {"defaults cannot be read", QDX_SIM_OP_CW_DEFAULT_CONFIG},
        {"defaults cannot be applied", QDX_SIM_OP_CW_SET_DAC},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        signalsOf.clear();
        sdk.clearCalls();
        // Injected for this board only and cleared right after the attempt, so the checks and the
        // next case run without it.
        qdx_sim_inject_error(c.op, kZR4310, QDX_ERROR_COMMUNICATION, 0);
        EXPECT_FALSE(connectBoard());
        qdx_sim_clear_all_errors();

        EXPECT_FALSE(coordinator.isConnected());
        // The list must be empty and not {true, false}: a connect that fails halfway is never
        // announced.
        EXPECT_TRUE(signalsOf.connectedChanges.isEmpty());
        EXPECT_FALSE(device.isConnected());
        EXPECT_FALSE(controller.hasControllerHandle());
        EXPECT_FALSE(coordinator.hasTemperatureMonitor());
        EXPECT_FALSE(coordinator.hasTxPowerMonitor());
        EXPECT_EQ(stats(kZR4310).open_handles, 0u);
        // No controller outlives its board.
        EXPECT_EQ(stats(kZR4310).cw_controllers, 0u);
        const QStringList calls = sdk.calls();
        // A connect that fails before a controller exists may have nothing to destroy. Where there
        // was one, it has to go before the last close of the board.
        if (calls.contains("cwDestroy"))
        {
            EXPECT_LT(calls.indexOf("cwDestroy"), calls.lastIndexOf("close"));
        }
        // What the device, the controller and the configuration report reaches the user.
        EXPECT_GT(signalsOf.messagesOf(Constants::UserMessageType::Error), 0);
    }
    // The board is fine afterwards.
    EXPECT_TRUE(connectBoard());
}

TEST_F(Coordinator, DisconnectWhileEmittingStopsBeforeClosingAndWorksWithoutABoard)
{
    ASSERT_TRUE(connectBoard());
    // A duty cycle of 30 brings in the overheating protector, whose worker thread can switch the
    // emission while the disconnect is running.
    ASSERT_TRUE(applyDutyCycle(30));
    ASSERT_TRUE(coordinator.startEmission());
    ASSERT_NE(coordinator.overheatingProtector(), nullptr);
    sdk.clearCalls();
    signalsOf.clear();

    coordinator.disconnect();
    const QStringList calls = sdk.calls();
    ASSERT_TRUE(calls.contains("cwDestroy")) << calls.join(' ').toStdString();
    // From the destruction of the controller on, exactly these two calls are allowed, so a late
    // start or stop by the protector would show. What comes before is not compared, because the
    // number of switches depends on the phase the protector was in.
    EXPECT_EQ(calls.mid(calls.indexOf("cwDestroy")), (QStringList{"cwDestroy", "close"}));
    EXPECT_EQ(coordinator.overheatingProtector(), nullptr);
    EXPECT_FALSE(coordinator.isEmissionActive());
    EXPECT_EQ(signalsOf.emissionChanges, 1);
    EXPECT_EQ(signalsOf.connectedChanges, (QVector<bool>{false}));
    // Stopped, and nothing switched it on again.
    const qdx_Sim_Board_Stats_t after = stats(kZR4310);
    // Equal counts hold in whichever phase the disconnect came: each start, including the
    // protector's restarts, has been matched by a stop.
    EXPECT_EQ(after.emission_starts, after.emission_stops);

    // A second disconnect finds no board. It still reports false once more, and it raises no
    // message.
    coordinator.disconnect();
    EXPECT_EQ(signalsOf.connectedChanges, (QVector<bool>{false, false}));
    EXPECT_TRUE(signalsOf.messages.isEmpty());
}

TEST_F(Coordinator, ReactsToEachEventByItsCode)
{
    // One event code with the complete reaction expected of the coordinator. The four outcomes are
    // independent: a warning yields a message and stops nothing, while TemperatureNotSupported
    // removes a monitor silently.
    struct Case
    {
        RadarEventCode code;
        int messageType; // -1: no message
        bool emissionStops;
        bool disconnects;
        bool temperatureMonitorGoes;
    };
    const Case cases[] = {
        {RadarEventCode::Error, int(Constants::UserMessageType::Error), true, false, false},
        {RadarEventCode::Warning, int(Constants::UserMessageType::Warning), false, false, false},
        {RadarEventCode::FifoOverflow, -1, false, false, false},
        {RadarEventCode::DeviceCommunicationError, int(Constants::UserMessageType::Error), true, true, true},
        {RadarEventCode::AcquisitionError, -1, false, false, false},
        {RadarEventCode::TemperatureNotSupported, -1, false, false, true},
        {RadarEventCode::BootloaderDetected, -1, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.code));
        // Connected anew for each case, as the previous one may have ended with the board closed.
        ASSERT_TRUE(connectBoard());
        ASSERT_TRUE(coordinator.startEmission());
        signalsOf.clear();

        // Goes through the fixture's connection to onRadarEvent(). The reaction is complete when
        // emit returns, so the checks follow without waiting.
        emit controller.triggerEvent(c.code, QStringLiteral("what happened"), QStringLiteral("why"));

        if (c.messageType < 0)
        {
            EXPECT_TRUE(signalsOf.messages.isEmpty());
        }
        else
        {
            ASSERT_EQ(signalsOf.messages.size(), 1);
            EXPECT_EQ(int(signalsOf.messages[0].type), c.messageType);
            EXPECT_EQ(signalsOf.messages[0].message, "what happened");
            EXPECT_EQ(signalsOf.messages[0].details, "why");
        }
        // Expects the counter to start at zero in each case. The board is plugged anew at the end
        // of the loop for this reason, since stops from earlier cases would count here otherwise.
        EXPECT_EQ(stats(kZR4310).emission_stops > 0, c.emissionStops);
        EXPECT_EQ(coordinator.isConnected(), !c.disconnects);
        // Only a real disconnect may signal, and then once; in the other cases the list stays
        // empty.
        EXPECT_EQ(signalsOf.connectedChanges, c.disconnects ? QVector<bool>{false} : QVector<bool>{});
        EXPECT_EQ(coordinator.hasTemperatureMonitor(), !c.temperatureMonitorGoes);
        // The Tx power keeps being polled unless the emission stopped.
        EXPECT_EQ(coordinator.hasTxPowerMonitor(), !c.emissionStops);

        coordinator.disconnect();
        // Monitors dropped while an event was being handled wait for deferred deletion. They are
        // deleted here, before their board is replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kZR4310}});
    }
}

TEST_F(Coordinator, AStopThatKeepsFailingEndsWithOneStopPerError)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(coordinator.startEmission());
    // A refusal of a board that still answers (a lost board is closed instead).
    qdx_sim_inject_error(QDX_SIM_OP_CW_STOP_EMISSION, kZR4310, QDX_ERROR_DEVICE_BUSY, 0);
    sdk.clearCalls();
    signalsOf.clear();

    // The expected chain: this Error gives message one and a stop, the board refuses the stop, and
    // the controller reports that as a second Error, which gives message two. If that one also
    // asked for a stop, the two would call each other without end.
    emit controller.triggerEvent(RadarEventCode::Error, QStringLiteral("first"), QString());
    // The failed stop's own Error reaches the user but starts no further stop.
    EXPECT_EQ(sdk.count("stop"), 1);
    EXPECT_EQ(signalsOf.messagesOf(Constants::UserMessageType::Error), 2);
    // The view is told to read the state again, and reads the truth: the
    // board still emits.
    EXPECT_EQ(signalsOf.emissionChanges, 1);
    EXPECT_TRUE(coordinator.isEmissionActive());
    // Counted again because reading the state above must not set off another stop.
    EXPECT_EQ(sdk.count("stop"), 1);

    qdx_sim_clear_all_errors();
    // Once the board accepts stops again, an ordinary one works, so the block on further stops
    // lasts no longer than the handling of the error.
    EXPECT_TRUE(coordinator.stopEmission());
    EXPECT_FALSE(sdkEmits());
}

TEST_F(Coordinator, BoardWithoutTemperatureSensorLosesOnlyTheTemperatureMonitor)
{
    ASSERT_TRUE(connectBoard());
    // Injected after the connect, so the monitor exists and meets the error in a later poll.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, kZR4310, QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED, 0);
    // The event comes from inside the monitor's own poll.
    ASSERT_TRUE(waitFor([&] { return !coordinator.hasTemperatureMonitor(); }));
    // Gives the removed monitor time to be deleted and the Tx power monitor time to go on. A
    // monitor deleted while its own poll is still on the stack would crash around here.
    settle(50);
    EXPECT_TRUE(coordinator.isConnected());
    EXPECT_TRUE(coordinator.hasTxPowerMonitor());
    EXPECT_TRUE(signalsOf.messages.isEmpty());
}

TEST_F(Coordinator, CommunicationLossInTheTemperaturePollClosesTheBoard)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(coordinator.startEmission());
    // Only the temperature call fails; the Tx power still answers, so the loss has to be noticed
    // through the temperature polls alone.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, kZR4310, QDX_ERROR_COMMUNICATION_LOST, 0);
    // Three failed polls in a row, one a second; the last disconnects from
    // inside the poll.
    ASSERT_TRUE(waitFor([&] { return !coordinator.isConnected(); }, 15000));
    settle(50);
    // The recorder was not cleared after the connect, so the list starts with true and just its
    // last entry is checked.
    EXPECT_EQ(signalsOf.connectedChanges.last(), false);
    // One message for the whole loss: the first two failed polls stay silent, and closing the
    // board adds none.
    EXPECT_EQ(signalsOf.messagesOf(Constants::UserMessageType::Error), 1);
    EXPECT_FALSE(coordinator.hasTemperatureMonitor());
    EXPECT_FALSE(coordinator.hasTxPowerMonitor());
    EXPECT_EQ(stats(kZR4310).open_handles, 0u);
}

// A board unplugged while connected, emitting or not, on every chip: the
// mode's next device call (a monitor's poll, or the user's next action on a
// board without monitors) closes it, once, with one communication message
// and no other Error.
TEST_F(Coordinator, UnpluggedBoardIsClosedOnceAtTheNextDeviceCall)
{
    const struct
    {
        const char* board;
        bool emitting;
    } cases[] = {{kZR4310, true}, {kZR4310, false}, {kZR4311P, true}, {kZR4311P, false}, {kZR4330, true}};
    // Which text appears depends on the call that meets the loss first: the start, a Tx power poll
    // or a temperature poll. Any of them is accepted, but only one.
    const QStringList lossMessages{QStringLiteral("Communication with device failed"),
                                   QStringLiteral("Device communication error while fetching TX Power"),
                                   QStringLiteral("Device communication error while fetching temperature")};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.board) + (c.emitting ? " emitting" : " idle"));
        ASSERT_TRUE(connectBoard(c.board));
        if (c.emitting)
        {
            ASSERT_TRUE(coordinator.startEmission());
        }
        signalsOf.clear();
        // A result of 0 is success. Without this check a failed unplug would show up merely as a
        // timeout below.
        ASSERT_EQ(qdx_sim_unplug(c.board), 0u);

        // Without any monitor nothing asks the board until the user acts.
        if (!coordinator.hasTemperatureMonitor() && !coordinator.hasTxPowerMonitor())
        {
            EXPECT_FALSE(coordinator.startEmission());
        }
        ASSERT_TRUE(waitFor([&] { return !coordinator.isConnected(); }, 30000));
        settle(50);
        EXPECT_EQ(signalsOf.connectedChanges, QVector<bool>{false});
        // More than one message would mean that the calls made while closing the lost board
        // reported errors of their own.
        ASSERT_EQ(signalsOf.messages.size(), 1);
        EXPECT_EQ(signalsOf.messages[0].type, Constants::UserMessageType::Error);
        EXPECT_TRUE(lossMessages.contains(signalsOf.messages[0].message))
            << signalsOf.messages[0].message.toStdString();
        EXPECT_FALSE(coordinator.isEmissionActive());
        EXPECT_FALSE(coordinator.hasTemperatureMonitor());
        EXPECT_FALSE(coordinator.hasTxPowerMonitor());
        EXPECT_FALSE(controller.hasControllerHandle());

        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Puts the board back for the next case that uses the same id.
        qdx_sim_plug(shieldOf(c.board), c.board, nullptr);
    }
}

TEST_F(Coordinator, DestroyedWithAnEmittingBoardLeavesItStoppedAndClosed)
{
    for (uint32_t dutyCycle : {100u, 30u})
    {
        SCOPED_TRACE(dutyCycle);
        {
            // A separate coordinator in its own block, since its destructor is what is tested. It
            // shares the fixture's device, controller and configuration, which live on and can be
            // inspected afterwards. The fixture's own coordinator stays unconnected meanwhile.
            RadarCWCoordinator own(&device, &dataProcessing, &controller, &config);
            ASSERT_TRUE(own.connect(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
            ASSERT_TRUE(applyDutyCycle(dutyCycle));
            ASSERT_TRUE(own.startEmission());
            settle(400); // with a duty cycle, into the first pause
        }
        const qdx_Sim_Board_Stats_t after = stats(kZR4310);
        // With duty cycle 30 the board is usually in a pause here, with one start and one stop, so
        // the destructor must not let a restart through. With 100 it has to supply the stop
        // itself.
        EXPECT_EQ(after.emission_starts, after.emission_stops);
        EXPECT_EQ(after.cw_controllers, 0u);
        EXPECT_EQ(after.open_handles, 0u);
        // The shared objects must be released as well, because the second pass connects through
        // them again.
        EXPECT_FALSE(controller.hasControllerHandle());
        EXPECT_FALSE(device.isConnected());
    }
}
