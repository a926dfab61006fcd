// The CW controller against the simulated boards: configuration writes and
// read-backs in their order, the SDK's defaults, sampling-rate limits,
// capture, emission, temperature and Tx power, and SDK failures turned into
// events.

#include "CwControllerFixture.h"

#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include "qdx/error.h"

#include <cctype>
#include <cmath>
#include <string>

using namespace CwTest;

namespace
{
// Expected texts are taken from the SDK itself, so the tests check that the controller passes the
// text on and do not depend on its wording.
QString text(uint32_t code)
{
    return QString::fromUtf8(qdx_error_text(code));
}

// The call trace that setConfig must leave for the values of fillValid. Antenna indexes count from
// 1 in the configuration and from 0 in the SDK: Tx {1} becomes setTx0=on, and Rx {2} becomes
// setRx1=on with setRx0 and setRx2 off.
const QStringList kSetters{"setRf",     "setDac",     "setTx0=on",     "setTestSignal", "setRx0=off",
                           "setRx1=on", "setRx2=off", "setNumSamples", "setAdc",        "setBaseband"};
// The reads follow the same order as the writes. The entries carry no on or off, since the state
// is the answer and not part of the request.
const QStringList kGetters{"getRf",  "getDac", "getTx0",        "getTestSignal", "getRx0",
                           "getRx1", "getRx2", "getNumSamples", "getAdc",        "getBaseband"};

// Common base of the tests below. It describes a chip with three Rx and one Tx antenna, which
// decides how many antenna calls appear in the expected traces.
class RadarCWControllerTest : public ControllerTest
{
protected:
    RadarCWControllerTest()
    {
        info.setNumRxAntennas(3);
        info.setNumTxAntennas(1);
    }

    // Values the board accepts, none of them its default.
    void fillValid(RadarDeviceCWConfig& cfg)
    {
        // A read that silently leaves a default in place must show up as a difference, so a value
        // changed here has to stay both valid and different from the default.
        RadarCWParams& p = *cfg.params();
        p.setRfCenterFrequency(61.25e9f);
        p.setDac(17);
        p.setTestSignalMode(QStringLiteral("Baseband Test"));
        p.setTestSignalFrequency(2500.0f);
        p.setRxNumSamples(128);
        p.setBasebandGainHighPass(30);
        p.setBasebandHpCutoffFreq(45);
        p.setBasebandAafCutoffFreq(1000);
        p.setBasebandGainAmplifier(15);
        p.setAdcSamplingTime(100);
        // Some settings are chosen by their display text rather than by a number. The text must
        // match an entry of the parameter's value table exactly.
        p.setAdcNumOfConversions(QStringLiteral("1 conversion"));
        p.setAdcOversamplingFactor(QStringLiteral("2x"));
        p.setAdcDoubleMSB(true);
        p.setSamplingRate(200000);
        cfg.txAntennas()->setFromIndexes({1});
        cfg.rxAntennas()->setFromIndexes({2});
    }

    // Configurations are built from a pointer to this object. As a fixture member it outlives
    // those that the tests create as locals.
    DeviceInfo info;
};

TEST_F(RadarCWControllerTest, AnswersForItsFourInterfaces)
{
    // qt_metacast finds an interface by name only if the class declares it to Qt's meta-object
    // system; inheriting from it is not enough.
    for (const char* name :
         {"RadarCWController", "IRadarCWConfigurator", "IRadarTemperatureProvider", "IRadarTxPowerProvider"})
        EXPECT_NE(controller.qt_metacast(name), nullptr) << name;
    // The interface may sit at another address inside the object than the controller itself, so
    // the cast result is compared with the static_cast pointer and not with &controller.
    EXPECT_EQ(qobject_cast<IRadarCWConfigurator*>(&controller),
              static_cast<IRadarCWConfigurator*>(&controller));
}

TEST_F(RadarCWControllerTest, WritesEverySettingInOrderAndReadsBackWhatTheBoardHolds)
{
    RadarDeviceCWConfig written(&info);
    fillValid(written);

    ASSERT_TRUE(controller.setConfig(written));
    // Every antenna of the chip is written, enabled or not.
    EXPECT_EQ(sdk.calls(), kSetters);

    // The trace is emptied so that it holds nothing but the reads when it is compared with
    // kGetters.
    sdk.clearCalls();
    RadarDeviceCWConfig read(&info);
    ASSERT_TRUE(controller.getConfig(read));
    EXPECT_EQ(sdk.calls(), kGetters);
    // The configuration is compared through its own inequality operator. The checks that follow
    // look at single values without relying on that operator.
    EXPECT_FALSE(read != written);
    EXPECT_EQ(read.params()->samplingRate(), 200000u);
    EXPECT_EQ(read.params()->adcOversamplingFactor(), QStringLiteral("2x"));
    EXPECT_EQ(read.rxAntennas()->getEnabled(), QVector<int>{2});
    EXPECT_EQ(events.size(), 0);
}

// One case of the setter and getter tests: the simulated SDK operation that fails and the start of
// the log line expected for it. The tests append the SDK's error text to the message.
struct FailingStep
{
    qdx_Sim_Op_t op;
    const char* message;
};

// GoogleTest finds this overload by its argument type and uses it to print the parameter. Without
// it, a failing case would show the raw bytes of the struct.
void PrintTo(const FailingStep& step, std::ostream* out)
{
    *out << step.message;
}

// "Cannot set RF frequency ..." -> "CannotsetRFfrequency...": letters only.
std::string letters(const char* text)
{
    // GoogleTest allows only letters, digits and underscores in a parameter name, and names must
    // be unique within a suite. Two messages that differ only in spaces or punctuation would
    // therefore collide.
    std::string name;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char may hold.
    for (const char* c = text; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

class FailingSetter : public RadarCWControllerTest, public ::testing::WithParamInterface<FailingStep>
{
};

TEST_P(FailingSetter, IsLoggedAndTheLaterStepsStillRun)
{
    // The capture has to exist before setConfig runs, since the failure shows up only in the log.
    LogCapture log;
    RadarDeviceCWConfig cfg(&info);
    fillValid(cfg);
    qdx_sim_inject_error(GetParam().op, nullptr, QDX_ERROR_DOMAIN, 0);

    EXPECT_FALSE(controller.setConfig(cfg));
    // The full trace is expected although one step failed, so setConfig goes on to the end and
    // reports the failure through its return value.
    EXPECT_EQ(sdk.calls(), kSetters);
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, QString::fromUtf8(GetParam().message) + " " + text(QDX_ERROR_DOMAIN)));
    // A failed write is logged but raises no event, unlike a failed read of the default
    // configuration.
    EXPECT_EQ(events.size(), 0);
}

// Eight operations cover the ten calls of kSetters, because the Rx operation stands for three
// calls, one for each antenna. The lambda turns the message into the case name, so messages must
// stay distinct.
INSTANTIATE_TEST_SUITE_P(
    RadarCWSetters, FailingSetter,
    ::testing::Values(
        FailingStep{QDX_SIM_OP_CW_SET_RF_FREQUENCY, "Cannot set RF frequency into cw controller"},
        FailingStep{QDX_SIM_OP_CW_SET_DAC, "Cannot set DAC value into cw controller"},
        FailingStep{QDX_SIM_OP_CW_SET_TX_ANTENNA, "Cannot set Tx antenna state into cw controller"},
        FailingStep{QDX_SIM_OP_CW_SET_TEST_SIGNAL,
                    "Cannot set Test signal generator config into cw controller"},
        FailingStep{QDX_SIM_OP_CW_SET_RX_ANTENNA, "Cannot set Rx antenna state into cw controller"},
        FailingStep{QDX_SIM_OP_CW_SET_NUM_SAMPLES, "Cannot set Rx number of samples into cw controller"},
        FailingStep{QDX_SIM_OP_CW_SET_ADC_CONFIG, "Cannot set ADC config into cw controller"},
        FailingStep{QDX_SIM_OP_CW_SET_BASEBAND_CONFIG, "Cannot set Baseband config into cw controller"}),
    [](const ::testing::TestParamInfo<FailingStep>& info) { return letters(info.param.message); });

class FailingGetter : public RadarCWControllerTest, public ::testing::WithParamInterface<FailingStep>
{
};

// The value that comes with an error is not taken: the configuration keeps
// what it held for that step and takes every other value.
TEST_P(FailingGetter, IsLoggedAndLeavesOnlyItsOwnValueUnread)
{
    // The board is first loaded with values that differ from a fresh configuration. Only then can
    // the checks tell a value that was read from one that was left alone.
    RadarDeviceCWConfig onBoard(&info);
    fillValid(onBoard);
    ASSERT_TRUE(controller.setConfig(onBoard));
    sdk.clearCalls();

    LogCapture log;
    RadarDeviceCWConfig read(&info);
    // The error is injected after the write, and it targets a get operation, so the board holds
    // the complete configuration when the reads begin.
    qdx_sim_inject_error(GetParam().op, nullptr, QDX_ERROR_DOMAIN, 0);
    EXPECT_FALSE(controller.getConfig(read));
    EXPECT_EQ(sdk.calls(), kGetters);
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, QString::fromUtf8(GetParam().message) + " " + text(QDX_ERROR_DOMAIN)));

    // This configuration is never read into, so it shows what a value looks like when its step
    // failed.
    const RadarDeviceCWConfig fresh(&info);
    const bool rfFailed = GetParam().op == QDX_SIM_OP_CW_GET_RF_FREQUENCY;
    const bool dacFailed = GetParam().op == QDX_SIM_OP_CW_GET_DAC;
    // For the case where the RF read fails, the value must equal the fresh one; in the other seven
    // cases it must equal the 61.25 GHz written to the board. The DAC check works the same way.
    EXPECT_EQ(read.params()->rfCenterFrequency(),
              rfFailed ? fresh.params()->rfCenterFrequency() : onBoard.params()->rfCenterFrequency());
    EXPECT_EQ(read.params()->dac(), dacFailed ? fresh.params()->dac() : onBoard.params()->dac());
    // A fresh configuration has no Rx antenna enabled, so a failed Rx step must leave the mask at
    // 0 instead of taking over the antenna enabled on the board.
    const bool rxFailed = GetParam().op == QDX_SIM_OP_CW_GET_RX_ANTENNA;
    EXPECT_EQ(read.rxAntennas()->mask(), rxFailed ? 0u : onBoard.rxAntennas()->mask());
}

INSTANTIATE_TEST_SUITE_P(
    RadarCWGetters, FailingGetter,
    ::testing::Values(
        FailingStep{QDX_SIM_OP_CW_GET_RF_FREQUENCY, "Cannot get RF frequency from cw controller"},
        FailingStep{QDX_SIM_OP_CW_GET_DAC, "Cannot get DAC value from cw controller"},
        FailingStep{QDX_SIM_OP_CW_GET_TX_ANTENNA, "Cannot get Tx antenna state from cw controller"},
        FailingStep{QDX_SIM_OP_CW_GET_TEST_SIGNAL,
                    "Cannot get Test signal generator config from cw controller"},
        FailingStep{QDX_SIM_OP_CW_GET_RX_ANTENNA, "Cannot get Rx antenna state from cw controller"},
        FailingStep{QDX_SIM_OP_CW_GET_NUM_SAMPLES,
                    "Cannot get Rx antenna number of samples from cw controller"},
        FailingStep{QDX_SIM_OP_CW_GET_ADC_CONFIG, "Cannot get ADC config from cw controller"},
        FailingStep{QDX_SIM_OP_CW_GET_BASEBAND_CONFIG, "Cannot get Baseband config from cw controller"}),
    [](const ::testing::TestParamInfo<FailingStep>& info) { return letters(info.param.message); });

TEST_F(RadarCWControllerTest, DefaultConfigTakesEveryFieldOfTheSdkRecord)
{
    RadarDeviceCWConfig cfg(&info);
    ASSERT_TRUE(controller.getDefaultConfig(cfg));
    // The expected values come from the record the SDK last handed out, so the test holds for
    // whatever defaults the simulated board has.
    const qdx_CW_Default_Config_t& r = sdk.lastDefault;

    EXPECT_EQ(cfg.txAntennas()->mask(), r.tx_mask);
    EXPECT_EQ(cfg.rxAntennas()->mask(), r.rx_mask);
    EXPECT_EQ(cfg.params()->dutyCycle(), r.duty_cycle);
    EXPECT_EQ(cfg.params()->rxNumSamples(), r.num_samples);
    EXPECT_EQ(cfg.params()->dac(), r.dac);
    // The configuration keeps the frequency as a float, so the record's value is rounded the same
    // way before comparing. Around 61 GHz neighbouring floats are 4096 Hz apart, and an unrounded
    // value would often differ.
    EXPECT_EQ(cfg.params()->rfCenterFrequency(), static_cast<float>(r.rf_frequency_hz));
    EXPECT_EQ(cfg.params()->samplingRate(), r.adc.sample_rate_hz);
    EXPECT_EQ(cfg.params()->testSignalFrequency(), r.test_signal.frequency_hz);

    // The records come back unchanged through the value tables.
    qdx_Device_ADC_Config_t adc{};
    cfg.params()->copyToAdcConfig(adc);
    // The records are compared byte by byte, so a field later added to the struct is covered
    // without a new check. Each setting has to survive the way into the parameters and back out.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&adc), sizeof adc),
              QByteArray(reinterpret_cast<const char*>(&r.adc), sizeof r.adc));
    qdx_Device_Baseband_Config_t baseband{};
    cfg.params()->copyToBasebandConfig(baseband);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&baseband), sizeof baseband),
              QByteArray(reinterpret_cast<const char*>(&r.baseband), sizeof r.baseband));

    const RadarCWParamsLimits& l = *cfg.limits();
    EXPECT_EQ(l.rfCenterFrequencyMin(), static_cast<float>(r.rf_frequency_hz_min));
    EXPECT_EQ(l.rfCenterFrequencyMax(), static_cast<float>(r.rf_frequency_hz_max));
    EXPECT_EQ(l.dacMin(), r.dac_min);
    EXPECT_EQ(l.dacMax(), r.dac_max);
    EXPECT_EQ(l.testSignalFrequencyMin(), r.test_signal_frequency_hz_min);
    EXPECT_EQ(l.testSignalFrequencyMax(), r.test_signal_frequency_hz_max);
    EXPECT_EQ(l.rxNumSamplesMin(), r.num_samples_min);
    EXPECT_EQ(l.rxNumSamplesMax(), r.num_samples_max);
    EXPECT_EQ(l.samplingRateMin(), r.sample_rate_hz_min);
    EXPECT_EQ(l.samplingRateMax(), r.sample_rate_hz_max);
    // A record of real limits, not the zeroed one.
    EXPECT_GT(l.rfCenterFrequencyMax(), l.rfCenterFrequencyMin());
    // All the equalities above would also hold between two empty records, so this check and the
    // one before it make sure that the record was really filled.
    EXPECT_GT(r.rx_mask, 0u);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarCWControllerTest, UnreadableDefaultsRaiseAnError)
{
    RadarDeviceCWConfig cfg(&info);
    qdx_sim_inject_error(QDX_SIM_OP_CW_DEFAULT_CONFIG, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_FALSE(controller.getDefaultConfig(cfg));
    // One failed call gives exactly one event, with the SDK's text as its details.
    EXPECT_EQ(events.events(),
              (QVector<Event>{{RadarEventCode::Error, "Cannot get default configuration from device",
                               text(QDX_ERROR_DOMAIN)}}));
    // The mask is still that of a fresh configuration, so no antennas are taken from the failed
    // answer.
    EXPECT_EQ(cfg.rxAntennas()->mask(), 0u);
}

TEST_F(RadarCWControllerTest, SamplingRateLimitsFollowTheAdcSettingsAndStayUntouchedWithoutAnswer)
{
    qdx_Device_ADC_Config_t adc{1000000, 0, 0, 0, 0};
    // No sampling rate is negative, so -1 serves as a marker: whatever still holds it afterwards
    // was not written by the call.
    float min = -1.0f, max = -1.0f;
    controller.samplingRateLimits(adc, min, max);
    ASSERT_GT(max, 0.0f);
    EXPECT_LE(min, max);

    adc.oversampling = 3; // 8x
    float min8 = -1.0f, max8 = -1.0f;
    controller.samplingRateLimits(adc, min8, max8);
    // With more oversampling each sample needs more conversions, so the highest possible sampling
    // rate must fall.
    EXPECT_LT(max8, max);

    float keptMin = -1.0f, keptMax = -1.0f;
    // The markers are passed in again with one injected failure. Both must keep their value, so a
    // caller can preset them and detect a missing answer.
    qdx_sim_inject_error(QDX_SIM_OP_CW_SAMPLING_RATE_LIMITS, nullptr, QDX_ERROR_DOMAIN, 1);
    controller.samplingRateLimits(adc, keptMin, keptMax);
    EXPECT_EQ(keptMin, -1.0f);
    EXPECT_EQ(keptMax, -1.0f);
    EXPECT_EQ(events.events(), (QVector<Event>{{RadarEventCode::Error, "Failed to get sampling rate limits",
                                                text(QDX_ERROR_DOMAIN)}}));

    events.clear();
    // Without a controller the call returns quietly: the limits stay as they were and, unlike
    // after an SDK failure, no event is raised. The list was cleared first to show this.
    ASSERT_TRUE(controller.destroyControllerHandle());
    controller.samplingRateLimits(adc, keptMin, keptMax);
    EXPECT_EQ(keptMax, -1.0f);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarCWControllerTest, CapturesOneRowOfSamplesPerEnabledRxAntenna)
{
    RadarDeviceCWConfig cfg(&info);
    ASSERT_TRUE(controller.getDefaultConfig(cfg));
    cfg.rxAntennas()->setFromIndexes({1, 3});
    cfg.params()->setRxNumSamples(256);
    // The configuration must be on the board before the capture, because fetchFrame asks the SDK
    // for the number of samples and does not rely on the passed configuration alone.
    ASSERT_TRUE(controller.setConfig(cfg));
    ASSERT_TRUE(controller.startEmission());

    const auto [ok, frame] = controller.fetchFrame(cfg);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(frame);
    // The broker is asked for exactly one frame buffer: 2 enabled Rx antennas, 1 row each and 256
    // samples in the row.
    EXPECT_EQ(broker.frameRequests, (QVector<QVector<uint32_t>>{{2, 1, 256}}));
    // This must be an ASSERT, since the loop below indexes two matrices and must not run on a
    // smaller frame.
    ASSERT_EQ(frame->num_rx, 2);
    for (int m = 0; m < 2; ++m)
    {
        EXPECT_EQ(frame->mat[m].rows, 1u);
        EXPECT_EQ(frame->mat[m].cols, 256u);
        // The samples are normalized, so each one has to lie between -1 and 1.
        for (uint32_t s = 0; s < 256; ++s)
        {
            EXPECT_GE(frame->mat[m].data[s], -1.0f);
            EXPECT_LE(frame->mat[m].data[s], 1.0f);
        }
    }
    EXPECT_EQ(stats(kZR4310).frames_delivered, 1u);
    EXPECT_EQ(events.size(), 0);
}

// One way a capture can fail: the operation, the SDK code it returns and the event expected for
// it.
struct CaptureFailure
{
    qdx_Sim_Op_t op;
    uint32_t code;
    RadarEventCode event;
    const char* message;
    // False when the event is expected with empty details, true when the details must hold the
    // SDK's text for the code.
    bool withDetails;
};

void PrintTo(const CaptureFailure& failure, std::ostream* out)
{
    *out << failure.message;
}

class FailingCapture : public RadarCWControllerTest, public ::testing::WithParamInterface<CaptureFailure>
{
};

TEST_P(FailingCapture, GivesNoFrameAndTheMatchingEvent)
{
    RadarDeviceCWConfig cfg(&info);
    ASSERT_TRUE(controller.getDefaultConfig(cfg));
    ASSERT_TRUE(controller.setConfig(cfg));
    // The error is injected after the configuration has been read and written, so the capture is
    // the first call that can meet it.
    qdx_sim_inject_error(GetParam().op, nullptr, GetParam().code, 1);

    const auto [ok, frame] = controller.fetchFrame(cfg);
    EXPECT_FALSE(ok);
    // The pointer must be empty as well as the flag false, so that a caller never receives a
    // half-filled frame.
    EXPECT_FALSE(frame);
    EXPECT_EQ(events.events(),
              (QVector<Event>{{GetParam().event, GetParam().message,
                               GetParam().withDetails ? text(GetParam().code) : QString()}}));
}

// The first two cases fail in the same operation and differ only in the code, which shows that the
// code decides between a communication event and a general error. The third fails earlier, while
// the sample count is read.
INSTANTIATE_TEST_SUITE_P(
    RadarCWCapture, FailingCapture,
    ::testing::Values(CaptureFailure{QDX_SIM_OP_CW_CAPTURE_FRAME, QDX_ERROR_COMMUNICATION_LOST,
                                     RadarEventCode::DeviceCommunicationError,
                                     "Device communication error while fetching frame", false},
                      CaptureFailure{QDX_SIM_OP_CW_CAPTURE_FRAME, QDX_ERROR_DOMAIN, RadarEventCode::Error,
                                     "Failed to get frame for CW mode", true},
                      CaptureFailure{QDX_SIM_OP_CW_GET_NUM_SAMPLES, QDX_ERROR_DOMAIN, RadarEventCode::Error,
                                     "Failed to get num of samples per antenna for CW mode", true}),
    [](const ::testing::TestParamInfo<CaptureFailure>& info) { return letters(info.param.message); });

TEST_F(RadarCWControllerTest, EmissionIsSwitchedOnlyWhenTheSdkStateDiffers)
{
    // Stopping an idle controller counts as success, because the wanted state is already there,
    // and no stop call is sent to the SDK.
    EXPECT_TRUE(controller.stopEmission());
    EXPECT_EQ(sdk.count("stop"), 0);

    EXPECT_TRUE(controller.startEmission());
    EXPECT_TRUE(controller.startEmission());
    // Two requests lead to one SDK call, since the second finds the emission already running. The
    // board's own counter below confirms it from the other side.
    EXPECT_EQ(sdk.count("start"), 1);
    EXPECT_TRUE(controller.isEmissionActive());
    EXPECT_EQ(stats(kZR4310).emission_starts, 1u);

    EXPECT_TRUE(controller.stopEmission());
    EXPECT_TRUE(controller.stopEmission());
    EXPECT_EQ(sdk.count("stop"), 1);
    EXPECT_FALSE(controller.isEmissionActive());
    EXPECT_EQ(stats(kZR4310).emission_stops, 1u);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarCWControllerTest, RefusedSwitchesRaiseErrors)
{
    qdx_sim_inject_error(QDX_SIM_OP_CW_START_EMISSION, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_FALSE(controller.startEmission());
    // The injected error was good for one call, so this second attempt succeeds. It also provides
    // the running emission that the refused stop needs.
    ASSERT_TRUE(controller.startEmission());

    qdx_sim_inject_error(QDX_SIM_OP_CW_STOP_EMISSION, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_FALSE(controller.stopEmission());
    // A refused stop leaves the emission running, and the controller must go on reporting it as
    // active.
    EXPECT_TRUE(controller.isEmissionActive());

    // The details are a fixed text here and not the SDK's text for the code, as they are for
    // capture and temperature errors.
    EXPECT_EQ(
        events.events(),
        (QVector<Event>{
            {RadarEventCode::Error, "Failed to start CW emission from cw controller", "SDK reports error"},
            {RadarEventCode::Error, "Failed to stop CW emission from cw controller", "SDK reports error"}}));
}

// A failed status query must not pass for "not emitting": the stop is sent
// anyway, and nothing is started on an unknown state.
TEST_F(RadarCWControllerTest, UnknownEmissionStateStillStopsButNeverStarts)
{
    const Event queryFailed{RadarEventCode::Error, "Failed to get status of CW emission from cw controller",
                            "SDK reports error"};
    ASSERT_TRUE(controller.startEmission());
    sdk.clearCalls();

    // Only one status query fails, and stopEmission uses it up. The later isEmissionActive
    // therefore gets a real answer and shows that the stop reached the board.
    qdx_sim_inject_error(QDX_SIM_OP_CW_IS_EMISSION_ACTIVE, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_TRUE(controller.stopEmission());
    EXPECT_EQ(sdk.count("stop"), 1);
    EXPECT_FALSE(controller.isEmissionActive());

    qdx_sim_inject_error(QDX_SIM_OP_CW_IS_EMISSION_ACTIVE, nullptr, QDX_ERROR_DOMAIN, 1);
    // The emission is off at this point, but the controller cannot know that, so it refuses to
    // start and sends nothing.
    EXPECT_FALSE(controller.startEmission());
    EXPECT_EQ(sdk.count("start"), 0);

    qdx_sim_inject_error(QDX_SIM_OP_CW_IS_EMISSION_ACTIVE, nullptr, QDX_ERROR_DOMAIN, 1);
    // An unknown state is returned as false, the same value as for no emission. Only the event
    // tells the two apart.
    EXPECT_FALSE(controller.isEmissionActive());
    // Each of the three failed queries raises its event once, including the one after which the
    // stop itself succeeded.
    EXPECT_EQ(events.events(), (QVector<Event>{queryFailed, queryFailed, queryFailed}));
}

TEST_F(RadarCWControllerTest, WithoutAControllerNothingReachesTheSdk)
{
    ASSERT_TRUE(controller.destroyControllerHandle());
    EXPECT_FALSE(controller.hasControllerHandle());
    // Destroying a controller that no longer exists counts as success, so cleanup code may call
    // this twice.
    EXPECT_TRUE(controller.destroyControllerHandle());
    // The trace is emptied after the destroy calls, so the empty list expected below covers only
    // the calls made without a controller.
    sdk.clearCalls();
    LogCapture log;
    RadarDeviceCWConfig cfg(&info);

    EXPECT_FALSE(controller.isEmissionActive());
    EXPECT_FALSE(controller.startEmission());
    // Without a controller even a stop fails, whereas an idle controller answers the same request
    // with true.
    EXPECT_FALSE(controller.stopEmission());
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_TRUE(std::isnan(controller.getTxPower(0)));
    EXPECT_FALSE(controller.fetchFrame(cfg).first);
    EXPECT_EQ(sdk.calls(), QStringList());
    // A missing controller is reported in the log only. No event is raised for any of these calls.
    EXPECT_EQ(events.size(), 0);
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, "Cannot get status of CW emission from cw controller. Handle is empty"));
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, "Cannot to start CW emission from cw controller. Handle is empty"));
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, "Cannot to stop CW emission from cw controller. Handle is empty"));
}

TEST_F(RadarCWControllerTest, ThirdCommunicationFailureInARowOfTemperatureReadsIsReported)
{
    const Event lost{RadarEventCode::DeviceCommunicationError,
                     "Device communication error while fetching temperature",
                     text(QDX_ERROR_COMMUNICATION_LOST)};
    // The count is kept for the process; a good reading starts it afresh.
    ASSERT_FALSE(std::isnan(controller.getTemperature()));

    // Two lost readings bring the count to 2, one short of a report. The good reading that follows
    // sets it back to 0, so no event appears.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, nullptr, QDX_ERROR_COMMUNICATION_LOST, 2);
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_FALSE(std::isnan(controller.getTemperature()));
    EXPECT_EQ(events.size(), 0);

    // Other failures neither count nor restart the count.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, nullptr, QDX_ERROR_COMMUNICATION_LOST, 2);
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    // The count stands at 2 again when a different error arrives. That error is not reported here
    // and leaves the count at 2.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_EQ(events.size(), 0);
    // The first of these four failures is the third in the count and raises the event. The other
    // three run from 1 to 3 and raise the second one, so 1 + 3 = 4 injections are needed.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, nullptr, QDX_ERROR_COMMUNICATION_LOST, 4);
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_EQ(events.events(), QVector<Event>{lost});

    // After the report the count starts again at zero.
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    EXPECT_EQ(events.size(), 1);
    EXPECT_TRUE(std::isnan(controller.getTemperature()));
    // The second report leaves the count at zero, so no remainder is carried over into a later
    // test of the same process.
    EXPECT_EQ(events.events(), (QVector<Event>{lost, lost}));
}

TEST_F(RadarCWControllerTest, TemperatureWithoutSensorIsReportedAndOtherFailuresLogged)
{
    LogCapture log;
    // Both codes lead to the same event and differ only in the details. They are reported on the
    // first reading, without the count of three that lost communication needs.
    for (uint32_t code : {QDX_ERROR_TEMPERATURE_NOT_SUPPORTED, QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED})
    {
        qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, nullptr, code, 1);
        EXPECT_TRUE(std::isnan(controller.getTemperature()));
    }
    // A general failure gives the caller the same NaN but goes to the log, so the event list below
    // holds just the two entries from the loop.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TEMPERATURE, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_TRUE(std::isnan(controller.getTemperature()));

    EXPECT_EQ(
        events.events(),
        (QVector<Event>{{RadarEventCode::TemperatureNotSupported, "Temperature monitoring is not supported",
                         text(QDX_ERROR_TEMPERATURE_NOT_SUPPORTED)},
                        {RadarEventCode::TemperatureNotSupported, "Temperature monitoring is not supported",
                         text(QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED)}}));
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, "Failed to get cw controller temperature: " + text(QDX_ERROR_DOMAIN)));
}

TEST_F(RadarCWControllerTest, TxPowerIsReadOnlyWhileEmitting)
{
    LogCapture log;
    EXPECT_TRUE(std::isnan(controller.getTxPower(0)));
    // The NaN comes from the controller itself: while nothing is emitted, the SDK is not asked for
    // the power at all.
    EXPECT_EQ(sdk.count("txPower"), 0);

    ASSERT_TRUE(controller.startEmission());
    EXPECT_FALSE(std::isnan(controller.getTxPower(0)));
    EXPECT_EQ(sdk.count("txPower"), 1);

    // The failures are injected while the emission runs, because otherwise the call would return
    // before it reached the SDK.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TX_POWER, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_TRUE(std::isnan(controller.getTxPower(0)));
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, "Failed to get cw controller Tx power: " + text(QDX_ERROR_DOMAIN)));
    EXPECT_EQ(events.size(), 0);

    // Lost communication is reported on the first failed power reading, while temperature readings
    // wait for the third in a row.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TX_POWER, nullptr, QDX_ERROR_COMMUNICATION_LOST, 1);
    EXPECT_TRUE(std::isnan(controller.getTxPower(0)));
    EXPECT_EQ(events.events(), (QVector<Event>{{RadarEventCode::DeviceCommunicationError,
                                                "Device communication error while fetching TX Power",
                                                text(QDX_ERROR_COMMUNICATION_LOST)}}));
}

TEST_F(RadarCWControllerTest, ControllerCreationFailuresAreErrorsAndLeaveNoController)
{
    // The fixture starts with a controller already created. It is destroyed first so that the
    // counter starts at 0 and the failed attempts have nothing to fall back on.
    ASSERT_TRUE(controller.destroyControllerHandle());
    EXPECT_EQ(stats(kZR4310).cw_controllers, 0u);

    qdx_sim_inject_error(QDX_SIM_OP_CW_CREATE, nullptr, QDX_ERROR_DOMAIN, 1);
    EXPECT_FALSE(controller.createControllerHandle(device));
    // Here the SDK reports success but returns an empty handle. The controller must treat this as
    // a failure too, and it raises an event with its own text.
    qdx_sim_inject_error(QDX_SIM_OP_CW_CREATE, nullptr, QDX_SIM_EMPTY_RESULT, 1);
    EXPECT_FALSE(controller.createControllerHandle(device));
    EXPECT_FALSE(controller.hasControllerHandle());
    EXPECT_EQ(events.events(), (QVector<Event>{{RadarEventCode::Error, "Failed to init to the cw controller",
                                                text(QDX_ERROR_DOMAIN)},
                                               {RadarEventCode::Error, "Failed to init the cw controller",
                                                "SDK reports no error but returned handle is invalid"}}));

    // A second create replaces the first controller instead of losing it.
    ASSERT_TRUE(controller.createControllerHandle(device));
    ASSERT_TRUE(controller.createControllerHandle(device));
    // The board counts its living controllers: 1 means that the second create released the first
    // handle, while 2 would mean a leaked one.
    EXPECT_EQ(stats(kZR4310).cw_controllers, 1u);

    LogCapture log;
    qdx_sim_inject_error(QDX_SIM_OP_CW_DESTROY, nullptr, QDX_ERROR_DOMAIN, 1);
    // The call reports the failure, yet the handle is given up all the same, so the controller
    // does not keep using it. The message goes to the debug log and raises no event.
    EXPECT_FALSE(controller.destroyControllerHandle());
    EXPECT_FALSE(controller.hasControllerHandle());
    EXPECT_TRUE(log.contains(QtDebugMsg, "Failed to gracefully destroy cw controller"));
}

// Events raised while the mutex is held reach receivers only after it is
// released, so a receiver may use the controller from another thread.
TEST_F(RadarCWControllerTest, EventsAreDeliveredWithTheControllerUnlocked)
{
    // The probe thread writes this flag and the test thread reads it. The successful wait on the
    // probe comes between the two, so the plain bool needs no lock.
    bool otherThreadGotIn = false;
    // Sender and receiver live in this thread, so the connection is direct and the lambda runs
    // inside getTxPower. The result is therefore ready as soon as that call returns.
    QObject::connect(&controller, &RadarCWController::triggerEvent, &controller,
                     [&]
                     {
                         // The temperature reading needs the controller's mutex. If the event were
                         // sent with the mutex held, the probe would wait for this thread and this
                         // thread for the probe, until the 10 second limit ends it.
                         QThread* probe = QThread::create(
                             [&] { otherThreadGotIn = !std::isnan(controller.getTemperature()); });
                         probe->start();
                         // A probe still blocked on the mutex is left behind rather than destroyed.
                         if (probe->wait(10000))
                             delete probe;
                         else
                             otherThreadGotIn = false;
                     });
    ASSERT_TRUE(controller.startEmission());
    // A lost power reading raises its event at the first failure, so one injected error is enough
    // to run the receiver. It concerns the power operation only, so the probe's temperature
    // reading still succeeds.
    qdx_sim_inject_error(QDX_SIM_OP_CW_TX_POWER, nullptr, QDX_ERROR_COMMUNICATION_LOST, 1);
    EXPECT_TRUE(std::isnan(controller.getTxPower(0)));
    EXPECT_TRUE(otherThreadGotIn);
}
} // namespace
