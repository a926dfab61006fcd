// The overheating protector's duty cycle on a simulated board, checked by
// counting the emission switches, never by timing.

#include "CwControllerFixture.h"

#include <Radar/FMCW/CWMode/RadarCWOverheatingProtector.h>

#include "qdx/error.h"

#include <memory>
#include <string>

using namespace CwTest;

namespace
{
// The worker logs this when its thread did not end within its stop bound.
const QString kAbandoned = QStringLiteral("did not return within");

using RadarCWOverheatingProtectorTest = ControllerTest;

TEST_F(RadarCWOverheatingProtectorTest, SwitchesTheEmissionOffAndOnAgainEveryPeriod)
{
    LogCapture log;
    ASSERT_TRUE(controller.startEmission());
    RadarCWOverheatingProtector protector(&controller, 50);
    protector.setPeriod(20);
    EXPECT_EQ(protector.period(), 20u);
    protector.start();
    ASSERT_TRUE(waitFor([&] { return stats(kZR4310).emission_stops >= 4; }));
    protector.stop();

    EXPECT_FALSE(protector.isRunning());
    const qdx_Sim_Board_Stats_t s = stats(kZR4310);
    // Each cycle stops and then restarts; the stop may land between the two.
    const uint32_t restarts = s.emission_starts - 1;
    EXPECT_TRUE(restarts == s.emission_stops || restarts + 1 == s.emission_stops)
        << restarts << " restarts, " << s.emission_stops << " stops";
    // Nothing switches once the protector has stopped.
    const QStringList calls = sdk.calls();
    QCoreApplication::processEvents();
    QThread::msleep(60);
    EXPECT_EQ(sdk.calls(), calls);
    EXPECT_EQ(events.size(), 0);
    EXPECT_FALSE(log.contains(QtWarningMsg, kAbandoned));
}

// The share of each period the board emits, from the simulated board's own
// emission time. A wait never ends early, so each phase lasts at least its
// share; a loaded machine only lengthens both, which the loose bound on the
// ratio allows.
TEST_F(RadarCWOverheatingProtectorTest, EmitsForItsDutyCycleShareOfEachPeriod)
{
    qdx_sim_time_set_scale(1.0);
    constexpr uint64_t kPeriodMs = 300;
    constexpr uint32_t kCycles = 4;
    for (const uint8_t dutyCycle : {30, 70})
    {
        SCOPED_TRACE(int(dutyCycle));
        const qdx_Sim_Board_Stats_t before = stats(kZR4310);
        const double start = qdx_sim_time_now_s();
        ASSERT_TRUE(controller.startEmission());
        RadarCWOverheatingProtector protector(&controller, dutyCycle);
        protector.setPeriod(kPeriodMs);
        protector.start();
        // Ends right after the last of kCycles on-phases.
        ASSERT_TRUE(
            waitFor([&] { return stats(kZR4310).emission_stops >= before.emission_stops + kCycles; }, 30000));
        // The on-time counts when a phase ends: these are whole phases only.
        const qdx_Sim_Board_Stats_t after = stats(kZR4310);
        const double end = qdx_sim_time_now_s();
        protector.stop();
        ASSERT_TRUE(controller.stopEmission());

        const uint32_t onPhases = after.emission_stops - before.emission_stops;
        ASSERT_GE(onPhases, kCycles);
        const double onTime = after.emission_on_time_s - before.emission_on_time_s;
        const double period = kPeriodMs / 1000.0;
        const double share = dutyCycle / 100.0;
        const double meanOn = onTime / onPhases;
        // Between the phases, and the moment of the off-phase now running.
        const double meanOff = (end - start - onTime) / (onPhases - 1);
        EXPECT_GE(meanOn, 0.9 * share * period) << meanOn;
        EXPECT_GE(meanOff, 0.9 * (1.0 - share) * period) << meanOff;
        EXPECT_NEAR(meanOn / (meanOn + meanOff), share, 0.15) << meanOn << " on, " << meanOff << " off";
    }
}

struct Phase
{
    uint8_t dutyCycle;
    bool emittingAfterStop;
    bool byDestructor;
};

void PrintTo(const Phase& phase, std::ostream* out)
{
    *out << "duty " << int(phase.dutyCycle) << (phase.byDestructor ? ", destroyed" : ", stopped");
}

class StoppedInPhase : public RadarCWOverheatingProtectorTest, public ::testing::WithParamInterface<Phase>
{
};

// A stop wakes the long wait at once and switches nothing: the emission
// stays in its phase, and an off phase is never followed by a restart.
TEST_P(StoppedInPhase, EndsPromptlyWithoutRestartingTheEmission)
{
    LogCapture log;
    ASSERT_TRUE(controller.startEmission());
    auto protector = std::make_unique<RadarCWOverheatingProtector>(&controller, GetParam().dutyCycle);
    protector->setPeriod(600000);
    protector->start();
    if (!GetParam().emittingAfterStop)
    {
        ASSERT_TRUE(waitFor([&] { return stats(kZR4310).emission_stops == 1; }));
    }

    if (GetParam().byDestructor)
        protector.reset();
    else
        protector->stop();

    EXPECT_EQ(controller.isEmissionActive(), GetParam().emittingAfterStop);
    EXPECT_EQ(stats(kZR4310).emission_starts, 1u);
    EXPECT_EQ(sdk.count("start"), 1);
    EXPECT_FALSE(log.contains(QtWarningMsg, kAbandoned));
    if (protector)
    {
        EXPECT_FALSE(protector->isRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(RadarCWProtector, StoppedInPhase,
                         ::testing::Values(Phase{0, false, false}, Phase{0, false, true},
                                           Phase{100, true, false}, Phase{30, true, true}),
                         [](const ::testing::TestParamInfo<Phase>& info)
                         {
                             return "Duty" + std::to_string(info.param.dutyCycle) +
                                    (info.param.byDestructor ? "Destroyed" : "Stopped");
                         });

struct FailingSwitch
{
    qdx_Sim_Op_t op;
    const char* call;
    const char* message;
};

void PrintTo(const FailingSwitch& failing, std::ostream* out)
{
    *out << failing.call;
}

class FailingSwitchInCycle : public RadarCWOverheatingProtectorTest,
                             public ::testing::WithParamInterface<FailingSwitch>
{
};

TEST_P(FailingSwitchInCycle, EndsTheCycle)
{
    ASSERT_TRUE(controller.startEmission());
    sdk.clearCalls();
    qdx_sim_inject_error(GetParam().op, nullptr, QDX_ERROR_DOMAIN, 0);
    RadarCWOverheatingProtector protector(&controller, 50);
    protector.setPeriod(10);
    protector.start();

    ASSERT_TRUE(waitFor([&] { return events.size() >= 1; }));
    // Many periods later the failed switch is still the only attempt.
    QThread::msleep(100);
    EXPECT_EQ(sdk.count(GetParam().call), 1);
    EXPECT_EQ(events.events(), (QVector<Event>{{RadarEventCode::Error, GetParam().message,
                                                QStringLiteral("SDK reports error")}}));
    protector.stop();
}

INSTANTIATE_TEST_SUITE_P(RadarCWProtector, FailingSwitchInCycle,
                         ::testing::Values(FailingSwitch{QDX_SIM_OP_CW_STOP_EMISSION, "stop",
                                                         "Failed to stop CW emission from cw controller"},
                                           FailingSwitch{QDX_SIM_OP_CW_START_EMISSION, "start",
                                                         "Failed to start CW emission from cw controller"}),
                         [](const ::testing::TestParamInfo<FailingSwitch>& info)
                         { return std::string(info.param.call); });

TEST_F(RadarCWOverheatingProtectorTest, StartAgainReplacesTheRunningCycle)
{
    LogCapture log;
    ASSERT_TRUE(controller.startEmission());
    RadarCWOverheatingProtector protector(&controller, 50);
    protector.setPeriod(600000);
    protector.start();
    protector.setPeriod(20);
    protector.start();
    ASSERT_TRUE(waitFor([&] { return stats(kZR4310).emission_stops >= 2; }));
    protector.stop();
    EXPECT_FALSE(log.contains(QtWarningMsg, kAbandoned));
}
} // namespace
