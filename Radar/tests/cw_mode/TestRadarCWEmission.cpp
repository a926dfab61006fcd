// Emission control of the CW coordinator on a simulated ZR4310: continuous
// emission, the duty cycle of the overheating protector, and configurations
// applied while the board emits.

#include "CwModeTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace CwMode;

namespace
{
// Each test starts with a connected board and empty logs, so counts of SDK calls and signals cover
// just what the test does. The coordinator's own logs, such as txPowerIntervals, are not cleared
// and still hold the entry made by connecting.
class Emission : public CoordinatorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectBoard());
        sdk.clearCalls();
        signalsOf.clear();
    }
    // Waits until the protector's cycle has the SDK in its pause.
    bool waitForPause()
    {
        // The condition is simply that the SDK does not emit, so it is also true before any start.
        // Callers assert a successful start or apply first; otherwise the wait would end at once
        // and prove nothing.
        return waitFor([&] { return !sdkEmits(); }, 5000);
    }
};

// A configuration manager whose GUI apply fails by an exception.
class ThrowingConfig : public RadarCWConfig
{
public:
    using RadarCWConfig::RadarCWConfig;
    // Stands for an apply that leaves by unwinding instead of returning false, so code placed
    // after the call in the coordinator is not reached.
    bool applyGuiConfig() override { throw std::runtime_error("apply failed"); }
};
} // namespace

TEST_F(Emission, IsRefusedSilentlyWithoutAnEnabledTxAntenna)
{
    RadarAntennas* tx = config.guiConfig()->txAntennas();
    for (size_t antenna = 0; antenna < 4; ++antenna)
        tx->set(antenna, false);
    // Unticking the antennas changes the GUI configuration alone; the apply carries it into the
    // device configuration, which the next assertion confirms has none enabled.
    config.applyGuiConfig();
    ASSERT_EQ(config.deviceConfig()->txAntennas()->getNumberOfEnabled(), 0);
    // The apply made SDK calls of its own. They are dropped so that the zero below speaks of
    // startEmission.
    sdk.clearCalls();
    signalsOf.clear();

    EXPECT_FALSE(coordinator.startEmission());
    EXPECT_EQ(sdk.count("start"), 0);
    EXPECT_EQ(signalsOf.emissionChanges, 0);
    EXPECT_TRUE(signalsOf.messages.isEmpty());
    EXPECT_FALSE(coordinator.isEmissionActive());
}

TEST_F(Emission, AtFullDutyCycleRunsWithoutProtectorAndFollowsTheBoard)
{
    ASSERT_EQ(config.deviceConfig()->params()->dutyCycle(), 100u);
    ASSERT_TRUE(coordinator.startEmission());
    EXPECT_EQ(signalsOf.emissionChanges, 1);
    EXPECT_EQ(coordinator.overheatingProtector(), nullptr);
    EXPECT_TRUE(coordinator.hasTxPowerMonitor());
    EXPECT_TRUE(sdkEmits());
    EXPECT_TRUE(coordinator.isEmissionActive());
    // The power reading arrives some time after the start, through the monitor, so it is waited
    // for rather than read at once.
    EXPECT_TRUE(waitFor([&] { return !config.deviceInfo()->deviceTxPower().isEmpty(); }));

    ASSERT_TRUE(coordinator.stopEmission());
    EXPECT_EQ(signalsOf.emissionChanges, 2);
    EXPECT_FALSE(sdkEmits());
    EXPECT_FALSE(coordinator.isEmissionActive());
    EXPECT_FALSE(coordinator.hasTxPowerMonitor());
}

TEST_F(Emission, ADutyCycleKeepsTheEmissionActiveThroughItsPausesUntilStopped)
{
    ASSERT_TRUE(applyDutyCycle(30));
    ASSERT_TRUE(coordinator.startEmission());
    // The protector is made by the start, not by the apply before it. With a period of 1000 and a
    // duty cycle of 30, the board emits for 300 and pauses for 700.
    EXPECT_EQ(coordinator.protectorDutyCycles, (QVector<int>{30}));
    ASSERT_NE(coordinator.overheatingProtector(), nullptr);
    EXPECT_EQ(coordinator.overheatingProtector()->period(), 1000u);

    ASSERT_TRUE(waitForPause());
    // During a pause the SDK is dark while the coordinator still reports an active emission: the
    // two states must not be derived from one another.
    EXPECT_TRUE(coordinator.isEmissionActive());
    signalsOf.clear();

    EXPECT_TRUE(coordinator.stopEmission());
    EXPECT_EQ(signalsOf.emissionChanges, 1);
    EXPECT_EQ(coordinator.overheatingProtector(), nullptr);
    EXPECT_FALSE(coordinator.hasTxPowerMonitor());
    EXPECT_FALSE(coordinator.isEmissionActive());
    // Longer than the pause: nothing switches the board on again.
    const uint32_t starts = stats(kZR4310).emission_starts;
    // 1200 spans more than one whole period of 1000, so a cycle that survived the stop would have
    // switched the board on by then. Comparing the start counter also catches an emission that
    // began and ended within the wait.
    settle(1200);
    EXPECT_FALSE(sdkEmits());
    EXPECT_EQ(stats(kZR4310).emission_starts, starts);
}

TEST_F(Emission, StartingTwiceRenewsProtectorAndTxPowerMonitor)
{
    ASSERT_TRUE(applyDutyCycle(40));
    ASSERT_TRUE(coordinator.startEmission());
    ASSERT_TRUE(waitForPause());
    ASSERT_TRUE(coordinator.startEmission());
    EXPECT_EQ(coordinator.protectorDutyCycles, (QVector<int>{40, 40}));
    // Two starts give two entries, and the one from connecting was never cleared: three in all.
    EXPECT_EQ(coordinator.txPowerIntervals.size(), 2 + 1); // one from connect
    EXPECT_NE(coordinator.overheatingProtector(), nullptr);
    EXPECT_EQ(signalsOf.emissionChanges, 2);
    // A start during a pause emits at once.
    EXPECT_TRUE(sdkEmits());
}

TEST_F(Emission, AConfigurationAppliedWhileEmittingRedecidesTheDutyCycle)
{
    ASSERT_TRUE(coordinator.startEmission());
    ASSERT_EQ(coordinator.overheatingProtector(), nullptr);

    // Through the configuration manager alone.
    ASSERT_TRUE(applyDutyCycle(50));
    ASSERT_NE(coordinator.overheatingProtector(), nullptr);
    EXPECT_EQ(coordinator.overheatingProtector()->dutyCycle(), 50);

    // Applied during a pause, the new duty cycle still takes over.
    ASSERT_TRUE(waitForPause());
    // The SDK is dark at this moment. Deciding by its state would take the emission for ended and
    // leave the new duty cycle without a protector.
    ASSERT_TRUE(applyDutyCycle(60));
    ASSERT_NE(coordinator.overheatingProtector(), nullptr);
    EXPECT_EQ(coordinator.overheatingProtector()->dutyCycle(), 60);
    EXPECT_TRUE(sdkEmits());

    // Back to full emission from a pause: no protector, and the board emits.
    ASSERT_TRUE(waitForPause());
    // The pause ended by this apply has no later cycle to switch the board on again, so the apply
    // itself has to restart the emission.
    ASSERT_TRUE(applyDutyCycle(100));
    EXPECT_EQ(coordinator.overheatingProtector(), nullptr);
    EXPECT_TRUE(sdkEmits());
    // 1100 is longer than the period of 1000, so a protector left running would have gone through
    // a pause.
    settle(1100);
    EXPECT_TRUE(sdkEmits());
    EXPECT_TRUE(coordinator.isEmissionActive());
}

TEST_F(Emission, AConfigurationAppliedWithoutEmissionStartsNothing)
{
    ASSERT_TRUE(applyDutyCycle(30));
    EXPECT_EQ(coordinator.overheatingProtector(), nullptr);
    EXPECT_EQ(sdk.count("start"), 0);
    EXPECT_FALSE(coordinator.isEmissionActive());
}

TEST_F(Emission, CoordinatorAppliesWithTheEmissionPausedAndRestartsWithTheNewDutyCycle)
{
    ASSERT_TRUE(coordinator.startEmission());
    sdk.clearCalls();
    config.guiConfig()->params()->setDutyCycle(25);

    ASSERT_TRUE(coordinator.applyGuiConfig());
    const QStringList calls = sdk.calls();
    // All three calls must be present before their order is compared: indexOf gives -1 for a
    // missing entry, and a missing "stop" would pass as earlier than "setDac".
    ASSERT_TRUE(calls.contains("stop") && calls.contains("setDac") && calls.contains("start"))
        << calls.join(' ').toStdString();
    EXPECT_LT(calls.indexOf("stop"), calls.indexOf("setDac"));
    // First stop before first setDac, last start after last setDac: together they place the
    // register writes between the two.
    EXPECT_GT(calls.lastIndexOf("start"), calls.lastIndexOf("setDac"));
    ASSERT_NE(coordinator.overheatingProtector(), nullptr);
    EXPECT_EQ(coordinator.overheatingProtector()->dutyCycle(), 25);
    EXPECT_TRUE(coordinator.isEmissionActive());

    // The defaults bring full emission back, still emitting.
    ASSERT_TRUE(coordinator.applyDefaultConfig());
    EXPECT_EQ(config.deviceConfig()->params()->dutyCycle(), 100u);
    EXPECT_EQ(coordinator.overheatingProtector(), nullptr);
    EXPECT_TRUE(sdkEmits());

    // Without emission nothing is started.
    ASSERT_TRUE(coordinator.stopEmission());
    sdk.clearCalls();
    ASSERT_TRUE(coordinator.applyGuiConfig());
    EXPECT_EQ(sdk.count("start"), 0);
    EXPECT_FALSE(sdkEmits());
}

TEST_F(Emission, AnApplyLeavingByAnExceptionStillRestartsTheEmission)
{
    ThrowingConfig throwing(&controller, &rangeSpectrum);
    // This manager was not there when the board was connected, so antenna counts and device
    // configuration are copied from the one that was. Without an enabled Tx antenna startEmission
    // would refuse and the test would not reach the apply.
    throwing.deviceInfo()->setNumRxAntennas(config.deviceInfo()->numRxAntennas());
    throwing.deviceInfo()->setNumTxAntennas(config.deviceInfo()->numTxAntennas());
    throwing.deviceConfig()->assign(*config.deviceConfig());
    ASSERT_GE(throwing.deviceConfig()->txAntennas()->getNumberOfEnabled(), 1);
    RadarCWCoordinator own(&device, &dataProcessing, &controller, &throwing);
    ASSERT_TRUE(own.startEmission());
    // The exception must reach the caller and the emission must be running again by then.
    EXPECT_THROW(own.applyGuiConfig(), std::runtime_error);
    EXPECT_TRUE(sdkEmits());
    EXPECT_TRUE(own.stopEmission());
}
