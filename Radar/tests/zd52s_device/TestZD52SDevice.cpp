// The Doppler device against the simulated ZD5200 board through the host's
// real SDK facade: open and close, device information, configuration in
// both directions, limits, temperature and the frame fetch with its code
// table.

#include "ZD52STestSupport.h"

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SDeviceConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDevice.h>

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <qdx/error.h>

namespace
{
// Runs the device over an SDK wrapper and a broker that count calls. The tests can thus tell a
// refusal made in the device from one made by the SDK, and a reused frame from a new one.
class ZD52SDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left in the simulator, such as injected errors,
        // unplugged boards or a changed time scale.
        qdx_sim_reset();
        device = std::make_unique<ZD52SDevice>(&sdk, &broker);
        // Watching starts before the first connect, so that events of a failed connect are caught
        // too.
        events.watch(device.get());
    }
    void TearDown() override
    {
        // The device goes before the reset, so that whatever it still holds is given up to the
        // simulator that handed it out.
        device.reset();
        qdx_sim_reset();
    }

    bool connectBoard() { return device->connect(QString::fromLatin1(kDopplerUuid), 1025); }

    // Connected and configured with the board's defaults; frames come ten
    // times faster than real time.
    void connectAndConfigure()
    {
        // A fatal assertion leaves just this helper and not the test that called it, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(connectBoard());
        ASSERT_TRUE(device->getDefaultConfig(config));
        ASSERT_TRUE(device->setConfig(config));
        // At the default 10 frames per second a frame takes 100 ms, and with this scale 10 ms.
        qdx_sim_time_set_scale(10.0);
        // Empties the log, so a test can later demand an exact number of events of its own.
        events.take();
    }

    // Asks the simulator and not the device, so a handle the device has forgotten but not closed
    // would still show up here.
    static qdx_Sim_Board_Stats_t stats()
    {
        qdx_Sim_Board_Stats_t s{};
        qdx_sim_board_stats(kDopplerUuid, &s);
        return s;
    }

    // Expected details come from the same SDK object the device uses, so the tests do not depend
    // on the wording of the texts.
    QString text(uint32_t code) { return QString::fromUtf8(sdk.errorText(code)); }

    // The order of these members matters: broker takes the address of sdk, and the device takes
    // both. Members are destroyed in reverse, so the device goes before the objects it points to.
    CountingQdx sdk;
    CountingBroker broker{&sdk};
    std::unique_ptr<ZD52SDevice> device;
    ZD52SDeviceConfig config;
    EventLog events;
};
} // namespace

TEST_F(ZD52SDeviceTest, ConnectOpensTheBoardAndDisconnectClosesItOnce)
{
    // The signal carries the new state as its argument: at(0).at(0) is the first argument of the
    // first emission.
    QSignalSpy connected(device.get(), &ZD52SDevice::isConnectedChanged);
    ASSERT_TRUE(connectBoard());
    EXPECT_TRUE(device->isConnected());
    EXPECT_EQ(device->uuid(), kDopplerUuid);
    EXPECT_EQ(device->shieldType(), 1025);
    EXPECT_EQ(stats().open_handles, 1u);
    ASSERT_EQ(connected.count(), 1);
    EXPECT_TRUE(connected.at(0).at(0).toBool());

    device->disconnect();
    EXPECT_FALSE(device->isConnected());
    EXPECT_EQ(stats().open_handles, 0u);
    ASSERT_EQ(connected.count(), 2);
    EXPECT_FALSE(connected.at(1).at(0).toBool());

    // Closing a closed device changes nothing and tells nobody.
    device->disconnect();
    EXPECT_EQ(connected.count(), 2);
    // A normal open and close is told by the signal alone; events are kept for failures.
    EXPECT_TRUE(events.take().isEmpty());

    // The board can be opened again.
    EXPECT_TRUE(connectBoard());
    EXPECT_EQ(stats().open_handles, 1u);
}

TEST_F(ZD52SDeviceTest, FailedConnectReportsOnceAndLeavesNoHandle)
{
    // A case either unplugs the board or injects one answer to the open call; zero in injected
    // means nothing is injected.
    struct Case
    {
        const char* name;
        bool unplug;
        uint32_t injected;
        bool sdkText; // details are the SDK's text for the code
    };
    // The last case is an open that reports success but yields no handle. There is no error code
    // to look up then, so the device has to supply a text of its own.
    const std::vector<Case> cases{
        {"no board", true, 0, true},
        {"open refused", false, QDX_ERROR_COMMUNICATION, true},
        {"no handle without error", false, QDX_SIM_EMPTY_RESULT, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The reset also brings back the board that the case before has unplugged.
        qdx_sim_reset();
        if (c.unplug)
            qdx_sim_unplug_all();
        if (c.injected)
            qdx_sim_inject_error(QDX_SIM_OP_VELUME_OPEN, nullptr, c.injected, 1);
        QSignalSpy connected(device.get(), &ZD52SDevice::isConnectedChanged);

        // The device object is the same for all three cases, so this also shows that a failed
        // connect does not spoil the next attempt.
        EXPECT_FALSE(connectBoard());
        EXPECT_FALSE(device->isConnected());
        EXPECT_EQ(connected.count(), 0);
        const QVector<RaisedEvent> raised = events.take();
        ASSERT_EQ(raised.size(), 1);
        EXPECT_EQ(raised[0].code, RadarEventCode::Error);
        EXPECT_EQ(raised[0].message, "Failed to connect to the device");
        // With the board unplugged the code comes from the simulator itself; otherwise it is the
        // injected one.
        const uint32_t code = c.unplug ? QDX_ERROR_DEVICE_NOT_FOUND : c.injected;
        EXPECT_EQ(raised[0].details,
                  c.sdkText ? text(code)
                            : QString("SDK reports no error but returned device handle is invalid"));
        // The board's statistics are asked for just in the cases where there is a board.
        if (!c.unplug)
        {
            EXPECT_EQ(stats().open_handles, 0u);
        }
        // Without a handle nothing reaches the board.
        EXPECT_TRUE(std::isnan(device->getTemperature()));
        // Here false tells the fetch loop to end. Both calls stay silent because the failed
        // connect has already been reported.
        EXPECT_EQ(device->getNextFrame(config).first, false);
        EXPECT_TRUE(events.take().isEmpty());
    }
}

TEST_F(ZD52SDeviceTest, FailedCloseStillReleasesTheBoardAndSignalsOnce)
{
    ASSERT_TRUE(connectBoard());
    QSignalSpy connected(device.get(), &ZD52SDevice::isConnectedChanged);
    // One failing close is enough, since the device must not depend on a second try: the state,
    // the signal and the handle count below are checked right after it.
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_CLOSE, nullptr, QDX_ERROR_COMMUNICATION, 1);

    device->disconnect();
    EXPECT_FALSE(device->isConnected());
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(stats().open_handles, 0u);
    // With no handle left there is nothing to destroy, and that counts as success.
    EXPECT_TRUE(device->destroyDeviceHandle());
}

TEST_F(ZD52SDeviceTest, DeviceInfoTakesTheBoardsValuesAndTheFirstWordAsName)
{
    DeviceInfo info;
    device->updateDeviceInfo(info); // closed: nothing happens
    // "N/A" is what a fresh DeviceInfo holds, so it shows that the call on a closed device wrote
    // nothing.
    EXPECT_EQ(info.deviceName(), "N/A");

    ASSERT_TRUE(connectBoard());
    device->updateDeviceInfo(info);
    EXPECT_EQ(info.deviceName(), "ZD5200");
    EXPECT_EQ(info.minRfFrequencyHz(), 24000000000ull);
    EXPECT_EQ(info.maxRfFrequencyHz(), 24250000000ull);
    EXPECT_EQ(info.numRxAntennas(), 2);
    EXPECT_EQ(info.numTxAntennas(), 2);
    EXPECT_EQ(info.deviceFirmwareName(), "N/A");
    EXPECT_EQ(info.deviceFirmwareNumber(), "N/A");

    // The name ends at the first blank: "Alpha  beta gamma" gives "Alpha", and a leading blank
    // gives an empty name, because blanks are not trimmed first.
    const std::vector<std::pair<QByteArray, QString>> names{
        {"ZD5200", "ZD5200"}, {"Alpha  beta gamma", "Alpha"}, {" leading blank", ""}, {"", ""}};
    for (const auto& [description, name] : names)
    {
        sdk.description = description;
        // A value that no case expects, so an update that skipped an empty name would be noticed.
        info.setDeviceName("before");
        device->updateDeviceInfo(info);
        EXPECT_EQ(info.deviceName(), name) << description.constData();
    }

    // An unreadable record changes nothing.
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_DEVICE_INFO, nullptr, QDX_ERROR_COMMUNICATION, 1);
    info.setDeviceName("kept");
    device->updateDeviceInfo(info);
    EXPECT_EQ(info.deviceName(), "kept");
}

TEST_F(ZD52SDeviceTest, ConfigurationTravelsToTheBoardAndBack)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(device->getDefaultConfig(config));
    EXPECT_EQ(config.frame().numOfSamples(), 128);
    EXPECT_FLOAT_EQ(config.frame().pulseRepetitionTime(), 0.0005f);
    EXPECT_FLOAT_EQ(config.frame().frameRepetitionRate(), 10.0f);
    EXPECT_EQ(config.pulse().txPowerLevel(), 10);
    EXPECT_EQ(config.pulse().abbGain(), 12);
    // The channel counts from 0, so the default 0 stands for antenna 1 on both sides.
    EXPECT_EQ(config.pulse().channel(), 0);

    // Channel 2 and other numbers, then read back what the board holds.
    config.pulseConfigParams()->setChannel(1);
    config.pulseConfigParams()->setTxPowerLevel(3);
    config.pulseConfigParams()->setAbbGain(96);
    config.frameParams()->setNumOfSamples(256);
    config.frameParams()->setPulseRepetitionTime(0.00025f);
    config.frameParams()->setFrameRepetitionRate(5.0f);
    ASSERT_TRUE(device->setConfig(config));

    // Starts as a fresh object, so being equal to config afterwards can come just from what the
    // board returned.
    ZD52SDeviceConfig readBack;
    ASSERT_TRUE(device->getConfig(readBack));
    EXPECT_FALSE(readBack != config);
    EXPECT_EQ(readBack.pulse().rx().getEnabled(), QVector<int>{2});
    EXPECT_EQ(readBack.pulse().tx().getEnabled(), QVector<int>{2});
    EXPECT_EQ(readBack.pulse().abbGain(), 96);
    EXPECT_TRUE(events.take().isEmpty());
}

TEST_F(ZD52SDeviceTest, RefusedConfigurationsReachTheUserAndNotTheBoard)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(device->getDefaultConfig(config));
    ASSERT_TRUE(device->setConfig(config));
    // The set-up above has already sent a record, so later checks compare with this count and not
    // with zero.
    const int sent = sdk.setConfigCalls;

    // Rx antenna 1 with Tx antenna 2 is no channel of the board.
    ZD52SDeviceConfig mismatched;
    mismatched.assign(config);
    mismatched.pulseConfigParams()->rxAntennas()->setFromIndexes({1});
    mismatched.pulseConfigParams()->txAntennas()->setFromIndexes({2});
    EXPECT_FALSE(device->setConfig(mismatched));
    // The unchanged count proves that the device refused the pair itself, before calling the SDK.
    EXPECT_EQ(sdk.setConfigCalls, sent);
    QVector<RaisedEvent> raised = events.take();
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].message, "Cannot set config for ZDQ");
    EXPECT_EQ(raised[0].details, "Invalid channel settings");

    // Beyond the board's limits: the SDK says why.
    ZD52SDeviceConfig tooLong;
    tooLong.assign(config);
    // 5000 samples exceed the 1024 the board allows, but the channel is valid. This record
    // therefore does go to the SDK and accounts for the one extra call counted at the end.
    tooLong.frameParams()->setNumOfSamples(5000);
    EXPECT_FALSE(device->setConfig(tooLong));
    raised = events.take();
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].code, RadarEventCode::Error);
    EXPECT_EQ(raised[0].details, text(QDX_ERROR_INVALID_CONFIG));

    // The board still runs what it had.
    ZD52SDeviceConfig readBack;
    // The answer comes from the board, so a refused record that was taken over in part would make
    // the comparison fail.
    ASSERT_TRUE(device->getConfig(readBack));
    EXPECT_FALSE(readBack != config);

    // No board: every operation says so instead of calling the SDK.
    device->disconnect();
    EXPECT_FALSE(device->setConfig(config));
    EXPECT_FALSE(device->getConfig(config));
    EXPECT_FALSE(device->getDefaultConfig(config));
    raised = events.take();
    // One event for each of the three calls. The message says which call failed, while the details
    // are the same for all.
    ASSERT_EQ(raised.size(), 3);
    for (const RaisedEvent& event : raised)
        EXPECT_EQ(event.details, "No device connected") << event;
    // Limits are asked for on every edit, also after the board is gone.
    EXPECT_FALSE(device->getLimits(config));
    EXPECT_TRUE(events.take().isEmpty());
    EXPECT_EQ(sdk.setConfigCalls, sent + 1); // only the record within the channel rules
}

TEST_F(ZD52SDeviceTest, EveryFailedConfigurationCallRaisesItsOwnError)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(device->getDefaultConfig(config));
    ASSERT_TRUE(device->setConfig(config));

    struct Case
    {
        // The simulator operation that is made to fail; call has to run into exactly this
        // operation and return true on success.
        qdx_Sim_Op_t op;
        uint32_t code;
        std::function<bool()> call;
        const char* message;
        // False marks the answer that is empty but carries no error code; the event then has no
        // details.
        bool sdkDetails;
    };
    // The lambdas capture target by reference, so the reset in the loop below acts on the object
    // they fill.
    ZD52SDeviceConfig target;
    const std::vector<Case> cases{
        {QDX_SIM_OP_VELUME_SET_CONFIG, QDX_ERROR_DEVICE_BUSY, [&] { return device->setConfig(config); },
         "Cannot set config for ZDQ", true},
        {QDX_SIM_OP_VELUME_GET_CONFIG, QDX_ERROR_DEVICE_BUSY, [&] { return device->getConfig(target); },
         "Cannot get config for ZD52", true},
        {QDX_SIM_OP_VELUME_DEFAULT_CONFIG, QDX_ERROR_DEVICE_BUSY,
         [&] { return device->getDefaultConfig(target); }, "Cannot get default config for ZD52", true},
        {QDX_SIM_OP_VELUME_LIMITS, QDX_ERROR_DEVICE_BUSY, [&] { return device->getLimits(target); },
         "Cannot get limits for ZD52", true},
        {QDX_SIM_OP_VELUME_LIMITS, QDX_SIM_EMPTY_RESULT, [&] { return device->getLimits(target); },
         "Getting limits for ZD52 failed", false},
        {QDX_SIM_OP_VELUME_TEMPERATURE, QDX_ERROR_DEVICE_BUSY,
         [&] { return !std::isnan(device->getTemperature()); }, "Failed to get device temperature", true},
    };
    // A board that answers but refuses: an Error of the call, the board stays open.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Back to zeros, so that any value written by the failing call would be seen. The channel
        // must then be made valid again, because getLimits refuses a bad antenna pair before it
        // reaches the SDK and the injected error would never be met.
        target.reset();
        target.pulseConfigParams()->setChannel(0);
        // The error answers a single call, which is why the same call can succeed further down
        // without being repaired.
        qdx_sim_inject_error(c.op, nullptr, c.code, 1);
        EXPECT_FALSE(c.call());
        const QVector<RaisedEvent> raised = events.take();
        ASSERT_EQ(raised.size(), 1);
        EXPECT_EQ(raised[0].code, RadarEventCode::Error);
        EXPECT_EQ(raised[0].message, c.message);
        EXPECT_EQ(raised[0].details, c.sdkDetails ? text(c.code) : QString());
        // Nothing half-read lands in the configuration.
        EXPECT_EQ(target.frame().numOfSamples(), 0);
        EXPECT_EQ(target.limitValues().maxNumOfSamples(), 0);
        // The next call works again.
        EXPECT_TRUE(c.call());
        EXPECT_TRUE(events.take().isEmpty());
        // Drops an injection that was not used up, so it cannot hit the case that follows.
        qdx_sim_clear_all_errors();
    }
    EXPECT_TRUE(device->isConnected());

    // A board that no longer answers: whichever call finds it gone closes it
    // and reports the communication loss instead of its own Error.
    for (const uint32_t code : {QDX_ERROR_COMMUNICATION, QDX_ERROR_COMMUNICATION_LOST})
    {
        for (const Case& c : cases)
        {
            // The empty answer is no error code of a lost board, so it has no part in this loop.
            if (!c.sdkDetails)
                continue;
            SCOPED_TRACE(c.message);
            // The case before has closed the board, so it is opened again here; the very first
            // pass still finds it open.
            ASSERT_TRUE(device->isConnected() || connectBoard());
            qdx_sim_inject_error(c.op, nullptr, code, 1);
            EXPECT_FALSE(c.call());
            const QVector<RaisedEvent> raised = events.take();
            // Exactly one event: the loss replaces the call's own error and is not added to it.
            ASSERT_EQ(raised.size(), 1);
            EXPECT_EQ(raised[0].code, RadarEventCode::DeviceCommunicationError);
            EXPECT_EQ(raised[0].message, "Communication with device failed");
            EXPECT_EQ(raised[0].details, text(code));
            EXPECT_FALSE(device->isConnected());
            qdx_sim_clear_all_errors();
        }
    }
}

TEST_F(ZD52SDeviceTest, LimitsFollowTheSettingsAndReachBoundViews)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(device->getDefaultConfig(config));
    ASSERT_TRUE(device->getLimits(config));
    // A reference into config, so the values checked further down are those of the latest
    // getLimits call.
    const ZD52SLimits& limits = config.limitValues();
    EXPECT_EQ(limits.minTxPowerLevel(), 1);
    EXPECT_EQ(limits.maxTxPowerLevel(), 15);
    EXPECT_EQ(limits.minAbbGainIndex(), 3);
    EXPECT_EQ(limits.maxAbbGainIndex(), 384);
    EXPECT_EQ(limits.minNumOfSamples(), 16);
    EXPECT_EQ(limits.maxNumOfSamples(), 1024);
    EXPECT_FLOAT_EQ(limits.minPulseRepetitionTimeS(), 0.0001f);
    EXPECT_FLOAT_EQ(limits.maxPulseRepetitionTimeS(), 0.005f);
    // 128 x 0.0005 s = 0.064 s. The tolerance leaves room for a rounding of about a millisecond.
    EXPECT_NEAR(limits.minFrameRepetitionTimeS(), 0.064f, 0.0011f); // 128 pulses of 0.5 ms
    EXPECT_FLOAT_EQ(limits.maxFrameRepetitionTimeS(), 1.0f);

    // More samples allow a shorter pulse time only; the sliders bound to the
    // limits see the change.
    QSignalSpy maxPulse(config.limits(), &ZD52SLimits::maxPulseRepetitionTimeSChanged);
    QSignalSpy minFrame(config.limits(), &ZD52SLimits::minFrameRepetitionTimeSChanged);
    QSignalSpy maxSamples(config.limits(), &ZD52SLimits::maxNumOfSamplesChanged);
    // The longest frame of 1 s is shared by 1000 pulses, which leaves 0.001 s for each. With 128
    // pulses the share was about 0.0078 s, so the fixed limit of 0.005 s applied. The shortest
    // frame grows to 1000 x 0.0005 s = 0.5 s.
    config.frameParams()->setNumOfSamples(1000);
    ASSERT_TRUE(device->getLimits(config));
    EXPECT_FLOAT_EQ(limits.maxPulseRepetitionTimeS(), 0.001f);
    EXPECT_NEAR(limits.minFrameRepetitionTimeS(), 0.5f, 0.0011f);
    EXPECT_EQ(maxPulse.count(), 1);
    EXPECT_EQ(minFrame.count(), 1);
    // Writing the same value again must not signal, or bound controls would update on every query.
    EXPECT_EQ(maxSamples.count(), 0);

    // Limits do not need a valid channel on the board's side, but the record
    // is refused here before it is sent.
    const int asked = sdk.limitsCalls;
    config.pulseConfigParams()->rxAntennas()->setFromIndexes({2});
    config.pulseConfigParams()->txAntennas()->setFromIndexes({1});
    EXPECT_FALSE(device->getLimits(config));
    EXPECT_EQ(sdk.limitsCalls, asked);
    const QVector<RaisedEvent> raised = events.take();
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].message, "Cannot get limits for ZD52");
    EXPECT_EQ(raised[0].details, "Invalid channel settings");
}

TEST_F(ZD52SDeviceTest, TemperatureIsReadFromAnOpenBoardOnly)
{
    // Monitors find the provider on the device object.
    EXPECT_EQ(qobject_cast<IRadarTemperatureProvider*>(device.get()),
              static_cast<IRadarTemperatureProvider*>(device.get()));
    // NaN stands for "no reading" and lets the caller tell a closed board from a real temperature.
    // No event goes with it.
    EXPECT_TRUE(std::isnan(device->getTemperature()));
    ASSERT_TRUE(connectBoard());
    // The simulated value is not fixed, so a plausible range is checked.
    const float celsius = device->getTemperature();
    EXPECT_GE(celsius, 20.0f);
    EXPECT_LE(celsius, 50.0f);
    EXPECT_TRUE(events.take().isEmpty());
}

TEST_F(ZD52SDeviceTest, FetchedFramesHoldOnePulseOfTheConfiguredSamples)
{
    ASSERT_NO_FATAL_FAILURE(connectAndConfigure());
    // The pair holds whether the loop should go on and the frame itself; the two are separate
    // answers, as a loop may go on without a frame.
    const auto [goOn, frame] = device->getNextFrame(config);
    EXPECT_TRUE(goOn);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->num_pulses, 1);
    // One pulse is one row, and its 128 columns are the default number of samples.
    EXPECT_EQ(frame->mat[0].rows, 1u);
    EXPECT_EQ(frame->mat[0].cols, 128u);
    // Sums magnitudes, because samples of opposite sign would cancel in a plain sum.
    float energy = 0.0f;
    for (uint32_t n = 0; n < frame->mat[0].cols; ++n)
        energy += std::fabs(frame->mat[0].data[n].re) + std::fabs(frame->mat[0].data[n].im);
    EXPECT_GT(energy, 0.0f); // the scene's echoes, not an empty buffer
    EXPECT_TRUE(events.take().isEmpty());
}

TEST_F(ZD52SDeviceTest, FetchCodesDecideWhetherTheLoopGoesOn)
{
    struct Case
    {
        uint32_t code;
        // Whether the caller should fetch again. This is not the same as staysConnected: a timeout
        // ends the loop but leaves the board open.
        bool goOn;
        RadarEventCode event;
        const char* message;
        bool staysConnected;
    };
    // QDX_ERROR_COMMUNICATION is treated differently here than in the configuration calls: a fetch
    // that meets it reports an acquisition error and keeps the board, while
    // QDX_ERROR_COMMUNICATION_LOST closes it.
    const std::vector<Case> cases{
        {QDX_ERROR_FIFO_OVERFLOW, true, RadarEventCode::FifoOverflow, "Fetching next frame failed", true},
        {QDX_ERROR_COMMUNICATION_LOST, false, RadarEventCode::DeviceCommunicationError,
         "Communication with device failed", false},
        {QDX_ERROR_FRAME_TIMEOUT, false, RadarEventCode::AcquisitionError,
         "Cannot fetch data from Radar. Please restart acquisition and try again", true},
        {QDX_ERROR_COMMUNICATION, false, RadarEventCode::AcquisitionError,
         "Cannot fetch data from Radar. Please restart acquisition and try again", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new device for each case, since a lost board ends the old one's connection. The old
        // device goes before the simulator is reset, and the log has to watch the new object.
        device.reset();
        qdx_sim_reset();
        device = std::make_unique<ZD52SDevice>(&sdk, &broker);
        events.watch(device.get());
        ASSERT_NO_FATAL_FAILURE(connectAndConfigure());
        // Made after connecting, so the connect itself is not counted: a lost board gives one
        // emission, the others none.
        QSignalSpy connected(device.get(), &ZD52SDevice::isConnectedChanged);

        qdx_sim_inject_error(QDX_SIM_OP_VELUME_NEXT_FRAME, nullptr, c.code, 1);
        const auto [goOn, frame] = device->getNextFrame(config);
        EXPECT_EQ(goOn, c.goOn);
        // After an overflow goOn is true and the frame is still null, so a caller has to test the
        // frame as well as the flag.
        EXPECT_EQ(frame, nullptr);
        const QVector<RaisedEvent> raised = events.take();
        ASSERT_EQ(raised.size(), 1);
        EXPECT_EQ(raised[0].code, c.event);
        EXPECT_EQ(raised[0].message, c.message);
        EXPECT_EQ(raised[0].details, text(c.code));
        EXPECT_EQ(device->isConnected(), c.staysConnected);
        EXPECT_EQ(stats().open_handles, c.staysConnected ? 1u : 0u);
        EXPECT_EQ(connected.count(), c.staysConnected ? 0 : 1);

        // After an overflow the next frame arrives; a lost board gives nothing
        // more and raises nothing more.
        const auto next = device->getNextFrame(config);
        if (c.goOn)
        {
            EXPECT_NE(next.second, nullptr);
        }
        // The loss was reported by the first fetch. A loop that fetches once more must get false
        // and no second event.
        if (!c.staysConnected)
        {
            EXPECT_FALSE(next.first);
            EXPECT_TRUE(events.take().isEmpty());
        }
    }
}

TEST_F(ZD52SDeviceTest, FetchOnAStoppingThreadDoesNotTouchTheBoard)
{
    ASSERT_NO_FATAL_FAILURE(connectAndConfigure());
    // The counts so far; the fetch below must add neither an SDK call nor a frame made by the
    // broker.
    const int calls = sdk.nextFrameCalls;
    const int made = broker.framesMade;
    // Starts as true, so the false checked below must come from the call.
    std::pair<bool, std::shared_ptr<const qdx_Velume_Frame_C_t>> result{true, nullptr};
    std::unique_ptr<QThread> thread(QThread::create(
        [&]
        {
            // The flag belongs to the thread that runs the fetch, so it is set from inside, where
            // the thread is certain to be running.
            QThread::currentThread()->requestInterruption();
            result = device->getNextFrame(config);
        }));
    thread->start();
    // The wait is bounded so that a hanging fetch fails the test. It also has to come before
    // result is read, as the other thread writes it.
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_FALSE(result.first);
    EXPECT_EQ(result.second, nullptr);
    EXPECT_EQ(sdk.nextFrameCalls, calls);
    EXPECT_EQ(broker.framesMade, made);
    EXPECT_TRUE(events.take().isEmpty());
}

TEST_F(ZD52SDeviceTest, FramesAreReusedOnlyOnceNobodyHoldsThem)
{
    ASSERT_NO_FATAL_FAILURE(connectAndConfigure());

    // A steady loop that drops each frame before the next fetch makes one.
    const qdx_Velume_Frame_C_t* first = nullptr;
    for (int i = 0; i < 6; ++i)
    {
        const auto [goOn, frame] = device->getNextFrame(config);
        ASSERT_TRUE(goOn);
        ASSERT_NE(frame, nullptr);
        if (!first)
            first = frame.get();
        // The frame of the pass before was released at the end of the loop body, so the same
        // buffer has to come back.
        EXPECT_EQ(frame.get(), first);
    }
    EXPECT_EQ(broker.framesMade, 1);

    // A frame still shown is never written again.
    auto held = device->getNextFrame(config).second;
    ASSERT_NE(held, nullptr);
    // A copy of the samples and not a second reference, so that a later write into the held frame
    // can be detected.
    std::vector<qdx_Complex_t> shown(held->mat[0].data, held->mat[0].data + held->mat[0].cols);
    auto next = device->getNextFrame(config).second;
    ASSERT_NE(next, nullptr);
    // held still owns the first buffer, so this fetch has to use another one.
    EXPECT_NE(next.get(), held.get());
    for (size_t n = 0; n < shown.size(); ++n)
    {
        ASSERT_EQ(held->mat[0].data[n].re, shown[n].re);
        ASSERT_EQ(held->mat[0].data[n].im, shown[n].im);
    }

    // A new sample count gets frames of its size.
    config.frameParams()->setNumOfSamples(64);
    ASSERT_TRUE(device->setConfig(config));
    // Both old frames are released first and are free for reuse. The 64 columns then show that a
    // free frame of 128 samples is not handed out for the new size.
    held.reset();
    next.reset();
    const auto resized = device->getNextFrame(config).second;
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->mat[0].cols, 64u);
}

TEST_F(ZD52SDeviceTest, FetchingWhileTheGuiThreadConfiguresStaysConsistent)
{
    ASSERT_NO_FATAL_FAILURE(connectAndConfigure());
    // Both are atomic because the worker writes them while the test's own thread may still be
    // running its loop.
    std::atomic<int> frames{0};
    std::atomic<bool> failed{false};
    std::unique_ptr<QThread> thread(QThread::create(
        [&]
        {
            for (int i = 0; i < 20; ++i)
            {
                // The worker reads config and the loop below changes edited, a separate copy, so
                // the device is what the two threads share.
                const auto [goOn, frame] = device->getNextFrame(config);
                if (!goOn)
                {
                    failed = true;
                    return;
                }
                // goOn without a frame is allowed, so those passes are simply not counted.
                if (frame)
                    ++frames;
            }
        }));
    thread->start();
    ZD52SDeviceConfig edited;
    edited.assign(config);
    // Ends early when the worker is done, as later settings would no longer meet a running fetch.
    for (int i = 0; i < 20 && !thread->isFinished(); ++i)
    {
        // Alternates between 128 for even and 64 for odd passes, so the frame size keeps changing
        // while frames are being fetched.
        edited.frameParams()->setNumOfSamples(static_cast<uint16_t>(i % 2 ? 64 : 128));
        EXPECT_TRUE(device->setConfig(edited));
        EXPECT_TRUE(device->getLimits(edited));
        EXPECT_FALSE(std::isnan(device->getTemperature()));
    }
    // The results are read after the worker has ended. If it does not end in time, the fatal
    // assertion leaves the test here.
    ASSERT_TRUE(thread->wait(30000));
    EXPECT_FALSE(failed);
    // How many passes bring a frame depends on timing, so the test asks just for more than none.
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(events.take().isEmpty());
}

TEST_F(ZD52SDeviceTest, StopAcquisitionClosesTheBoardWhenItFails)
{
    device->stopAcquisition(); // closed: nothing
    ASSERT_NO_FATAL_FAILURE(connectAndConfigure());
    device->stopAcquisition();
    // A stop that succeeds leaves the board open; it ends the acquisition and not the connection.
    EXPECT_TRUE(device->isConnected());
    EXPECT_TRUE(events.take().isEmpty());
    // The next fetch starts the board again.
    EXPECT_NE(device->getNextFrame(config).second, nullptr);

    QSignalSpy connected(device.get(), &ZD52SDevice::isConnectedChanged);
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_STOP_ACQUISITION, nullptr, QDX_ERROR_COMMUNICATION, 1);
    // Returns nothing, so the caller learns of the failure through the signal and the event. The
    // message is the stop's own and not the general one about lost communication.
    device->stopAcquisition();
    EXPECT_FALSE(device->isConnected());
    EXPECT_EQ(stats().open_handles, 0u);
    EXPECT_EQ(connected.count(), 1);
    const QVector<RaisedEvent> raised = events.take();
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].code, RadarEventCode::DeviceCommunicationError);
    EXPECT_EQ(raised[0].message, "Failed to stop acquisition");
    EXPECT_EQ(raised[0].details, text(QDX_ERROR_COMMUNICATION));
}
