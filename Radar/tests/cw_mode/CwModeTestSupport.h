/*
 * Runs the real CW coordinator, device, controller and configuration against simulated boards, and
 * records what passes at both ends. Calls going down to the SDK are logged by JournalQdx before
 * they are forwarded, and signals coming up from the coordinator are collected by
 * CoordinatorSignals. CoordinatorTest plugs the boards, connects the event signals to the
 * coordinator and takes everything down again. A test typically connects a board, clears the
 * recorders, performs one step and then compares the journal, the signals and the simulator's own
 * counters.
 */
#pragma once
// Shared pieces of the CW mode tests: the host's SDK facade with a journal
// of the calls that open, close and switch a board, recorders of the
// coordinator's signals, and the mode's objects wired as the module wires
// them, over simulated boards.

#include "../QtPrinting.h"
#include "../support/CallJournal.h"
#include "../support/EventLoopWait.h"
#include "../support/SimulatedBoards.h"
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWController.h>
#include <Radar/FMCW/CWMode/RadarCWCoordinator.h>
#include <Radar/FMCW/CWMode/RadarCWDataProcessing.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Broker.h>
#include <QdxKit.h>

#include "qdx/sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace CwMode
{
// The facade with the board-level calls journaled by name; safe from any
// thread (the protector's worker switches the emission).
class JournalQdx : public QdxKit, public RadarTest::CallJournal
{
public:
    // The name is logged before the call is forwarded, here and in the overrides below. A call
    // that the simulator refuses is therefore counted too, which the tests with injected errors
    // rely on.
    QdxCoded<qdx_Device_t*> createDevice(const char* uuid) override
    {
        log(QStringLiteral("open"));
        return QdxKit::createDevice(uuid);
    }
    QdxError destroyDevice(qdx_Device_t* device) override
    {
        log(QStringLiteral("close"));
        return QdxKit::destroyDevice(device);
    }
    QdxCoded<qdx_CW_Controller_t*> cwCreate(qdx_Device_t* device) override
    {
        log(QStringLiteral("cwCreate"));
        return QdxKit::cwCreate(device);
    }
    QdxError cwDestroy(qdx_CW_Controller_t* controller) override
    {
        log(QStringLiteral("cwDestroy"));
        return QdxKit::cwDestroy(controller);
    }
    QdxError cwStartEmission(qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("start"));
        return QdxKit::cwStartEmission(c);
    }
    QdxError cwStopEmission(qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("stop"));
        return QdxKit::cwStopEmission(c);
    }
    // The one parameter write in the journal. Tests take it as the sign that a configuration
    // reached the board.
    QdxError cwSetDac(qdx_CW_Controller_t* c, uint32_t dac) override
    {
        log(QStringLiteral("setDac"));
        return QdxKit::cwSetDac(c, dac);
    }
};

// The arguments of one enqueueUserMessage signal, kept as they arrived.
struct UserMessage
{
    Constants::UserMessageType type;
    QString message;
    QString details;
};

// What the coordinator signalled, in order.
class CoordinatorSignals
{
public:
    // m_context is the receiver of all three connections. As the last member it is destroyed
    // first, which cuts the connections before the containers the lambdas write to are gone.
    explicit CoordinatorSignals(IRadarCWCoordinator* coordinator)
    {
        QObject::connect(coordinator, &IRadarCWCoordinator::isConnectedChanged, &m_context,
                         [this](bool connected) { connectedChanges.append(connected); });
        // Only counted: the signal is taken as a request to read the emission state again, so a
        // test has to ask the coordinator for the state itself.
        QObject::connect(coordinator, &IRadarCWCoordinator::isEmissionActiveChanged, &m_context,
                         [this] { ++emissionChanges; });
        QObject::connect(
            coordinator, &IRadarCWCoordinator::enqueueUserMessage, &m_context,
            [this](Constants::UserMessageType type, const QString& message, const QString& details) {
                messages.append({type, message, details});
            });
    }
    int messagesOf(Constants::UserMessageType type) const
    {
        int n = 0;
        for (const UserMessage& m : messages)
            n += m.type == type ? 1 : 0;
        return n;
    }
    // Called before the step under test, so that exact comparisons do not include the signals of
    // the setup.
    void clear()
    {
        connectedChanges.clear();
        emissionChanges = 0;
        messages.clear();
    }

    QVector<bool> connectedChanges;
    int emissionChanges = 0;
    QVector<UserMessage> messages;

private:
    QObject m_context;
};

using RadarTest::waitFor;

// Processes events for about milliseconds.
inline void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

using RadarTest::stats;

// The coordinator with the intervals and duty cycles its factories were
// asked for.
class RecordingCoordinator : public RadarCWCoordinator
{
public:
    using RadarCWCoordinator::RadarCWCoordinator;

    QVector<int> temperatureIntervals;
    QVector<int> txPowerIntervals;
    QVector<int> protectorDutyCycles;

protected:
    std::unique_ptr<IRadarTemperatureMonitor> createTemperatureMonitor(IRadarTemperatureProvider* provider,
                                                                       int intervalMs) override
    {
        temperatureIntervals.append(intervalMs);
        return RadarCWCoordinator::createTemperatureMonitor(provider, intervalMs);
    }
    std::unique_ptr<IRadarTxPowerMonitor> createTxPowerMonitor(IRadarTxPowerProvider* provider,
                                                               int intervalMs) override
    {
        txPowerIntervals.append(intervalMs);
        return RadarCWCoordinator::createTxPowerMonitor(provider, intervalMs);
    }
    std::unique_ptr<RadarCWOverheatingProtector> createOverheatingProtector(uint8_t dutyCycle,
                                                                            int periodMs) override
    {
        protectorDutyCycles.append(dutyCycle);
        return RadarCWCoordinator::createOverheatingProtector(dutyCycle, periodMs);
    }
};

// The mode's objects over our own boards, wired as the module wires them.
class CoordinatorTest : public ::testing::Test
{
protected:
    // These ids serve both as the uuid given to connect() and as the key for the simulator's
    // statistics and injected errors.
    static constexpr const char* kZR4310 = "cwm-zr4310";
    static constexpr const char* kZR4311P = "cwm-zr4311p";
    static constexpr const char* kZR4330 = "cwm-zr4330";

    CoordinatorTest()
    {
        RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kZR4310},
                             {QDX_SHIELD_TYPE_ZR4311P, kZR4311P},
                             {QDX_SHIELD_TYPE_ZR4330, kZR4330}});
        // Without these four connections an error raised by the device, controller, configuration
        // or data processing would never reach the coordinator. Tests also use them in reverse, by
        // emitting triggerEvent on the controller to play an event.
        QObject::connect(&device, &RadarDevice::triggerEvent, &coordinator,
                         &RadarCWCoordinator::onRadarEvent);
        QObject::connect(&controller, &RadarCWController::triggerEvent, &coordinator,
                         &RadarCWCoordinator::onRadarEvent);
        QObject::connect(&config, &RadarCWConfig::triggerEvent, &coordinator,
                         &RadarCWCoordinator::onRadarEvent);
        QObject::connect(&dataProcessing, &RadarCWDataProcessing::triggerEvent, &coordinator,
                         &RadarCWCoordinator::onRadarEvent);
        QObject::connect(&config, &RadarCWConfig::deviceConfigUpdated, &coordinator,
                         &RadarCWCoordinator::onDeviceConfigUpdated);
    }
    ~CoordinatorTest() override
    {
        // Injected errors belong to the simulator and outlive the test. They are cleared first, so
        // the disconnect below can close the board and the next test starts without them.
        qdx_sim_clear_all_errors();
        coordinator.disconnect();
        // Monitors removed while an event was handled go on the next loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Compares the text and not the pointers. An id that is neither of the other two counts as a
    // ZR4310.
    static int shieldOf(const char* uuid)
    {
        if (QByteArray(uuid) == kZR4311P)
            return QDX_SHIELD_TYPE_ZR4311P;
        return QByteArray(uuid) == kZR4330 ? QDX_SHIELD_TYPE_ZR4330 : QDX_SHIELD_TYPE_ZR4310;
    }
    bool connectBoard(const char* uuid = kZR4310)
    {
        return coordinator.connect(QString::fromLatin1(uuid), shieldOf(uuid));
    }
    // The duty cycle into the GUI configuration and onto the board.
    bool applyDutyCycle(uint32_t percent)
    {
        config.guiConfig()->params()->setDutyCycle(percent);
        return config.applyGuiConfig();
    }
    // Asks the controller and bypasses the coordinator, so a test can check one against the other.
    bool sdkEmits() { return controller.isEmissionActive(); }

    // The order of the members matters: each object takes the addresses of earlier ones, and
    // destruction runs backwards. The recorder goes first, then the coordinator, and the SDK
    // facade last, after everything that may still call it.
    JournalQdx sdk;
    Broker broker{&sdk};
    RangeSpectrumUserSettings rangeSpectrum;
    RadarCWController controller{&sdk, &broker};
    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDevice device{&sdk, &broker, &utils};
    RadarCWConfig config{&controller, &rangeSpectrum};
    RadarCWDataProcessing dataProcessing{&broker, &controller, &config};
    RecordingCoordinator coordinator{&device, &dataProcessing, &controller, &config};
    CoordinatorSignals signalsOf{&coordinator};
};
} // namespace CwMode
