// The Doppler configuration objects on their own: the mapping to and from
// the SDK's records, what counts as a difference, the change signals that
// views bind to, and the JSON tree of a configuration file.

#include "ZD52STestSupport.h"

#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SDeviceConfig.h>

#include <Core/JSONConfigurationObject.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Tests the configuration objects without a device: SDK records built here go in through copyFrom
// and come out through copyTo, and each test looks at one side of that path. The rule running
// through them is that a channel stands for a pair of equal Rx and Tx antennas, channel 0 for
// antenna 1 and channel 1 for antenna 2. Comparison, signals and the JSON tree are then checked on
// objects filled from such records. Fields not passed in stay zero, except the number of pulses,
// which is 1.
qdx_Velume_Config_t record(uint32_t channel, uint8_t power, uint16_t gain, float rate, float prt,
                           uint16_t samples)
{
    qdx_Velume_Config_t r{};
    r.channel = channel;
    r.tx_power_level = power;
    r.baseband_gain = gain;
    r.frame_repetition_rate = rate;
    r.pulse_repetition_time = prt;
    r.num_pulses = 1;
    r.num_samples = samples;
    return r;
}
} // namespace

// The record the board reads: what the configuration writes lands at the
// byte offsets the board expects.
TEST(ZD52SConfigModel, RecordLayoutIsTheBoards)
{
    // Checked by the compiler, so a change to the SDK's structure stops the build before any test
    // could read the wrong bytes.
    static_assert(offsetof(qdx_Velume_Config_t, channel) == 0);
    static_assert(offsetof(qdx_Velume_Config_t, tx_power_level) == 4);
    static_assert(offsetof(qdx_Velume_Config_t, baseband_gain) == 6);
    static_assert(offsetof(qdx_Velume_Config_t, frame_repetition_rate) == 32);
    static_assert(offsetof(qdx_Velume_Config_t, pulse_repetition_time) == 36);
    static_assert(offsetof(qdx_Velume_Config_t, num_pulses) == 40);
    static_assert(offsetof(qdx_Velume_Config_t, num_samples) == 44);
    static_assert(sizeof(qdx_Velume_Limits_t) == 28);

    ZD52SDeviceConfig config;
    config.pulseConfigParams()->setChannel(1);
    config.pulseConfigParams()->setTxPowerLevel(7);
    config.pulseConfigParams()->setAbbGain(384);
    config.frameParams()->setFrameRepetitionRate(12.5f);
    config.frameParams()->setPulseRepetitionTime(0.0002f);
    config.frameParams()->setNumOfSamples(512);

    unsigned char bytes[sizeof(qdx_Velume_Config_t)];
    std::memset(bytes, 0, sizeof bytes);
    // Starts zeroed, so a nonzero byte found below was written by copyTo.
    qdx_Velume_Config_t written{};
    ASSERT_TRUE(config.copyTo(written));
    std::memcpy(bytes, &written, sizeof bytes);
    // The second argument only names the type to read; its value is overwritten. at(6, uint16_t{})
    // copies bytes 6 and 7. Using memcpy avoids alignment and aliasing trouble at arbitrary
    // offsets.
    auto at = [&bytes](size_t offset, auto value)
    {
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(at(0, uint32_t{}), 1u);
    EXPECT_EQ(at(4, uint8_t{}), 7);
    // 384 does not fit into one byte, so a gain cut to 8 bits would show here.
    EXPECT_EQ(at(6, uint16_t{}), 384);
    EXPECT_EQ(at(32, float{}), 12.5f);
    EXPECT_EQ(at(36, float{}), 0.0002f);
    // Nothing above sets the number of pulses, so copyTo has to supply the 1 itself.
    EXPECT_EQ(at(40, uint32_t{}), 1u); // one pulse per frame
    EXPECT_EQ(at(44, uint16_t{}), 512);
    // The gain ends before byte 8 and the rate begins at byte 32. The configuration has no values
    // for the bytes between, so they must stay zero.
    for (size_t offset = 8; offset < 32; ++offset)
        EXPECT_EQ(bytes[offset], 0) << offset;
}

TEST(ZD52SConfigModel, RecordsMapBothWays)
{
    struct Case
    {
        const char* name;
        // The antennas enabled before the record is read. They matter because a known channel has
        // to replace them, while an unknown one leaves them alone.
        std::vector<int> rxBefore, txBefore;
        uint32_t channel;
        std::vector<int> rxAfter, txAfter;
    };
    const std::vector<Case> cases{
        {"pair 1", {2}, {2}, 0, {1}, {1}},
        // Antenna 1 enabled before must not keep the board on pair 1.
        {"pair 2 over pair 1", {1}, {1}, 1, {2}, {2}},
        {"pair 1 over both", {1, 2}, {1, 2}, 0, {1}, {1}},
        {"unknown channel keeps the antennas", {2}, {2}, 7, {2}, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZD52SDeviceConfig config;
        config.pulseConfigParams()->rxAntennas()->setFromIndexes(
            QVector<int>(c.rxBefore.begin(), c.rxBefore.end()));
        config.pulseConfigParams()->txAntennas()->setFromIndexes(
            QVector<int>(c.txBefore.begin(), c.txBefore.end()));
        config.copyFrom(record(c.channel, 9, 48, 2.5f, 0.001f, 300));
        EXPECT_EQ(config.pulse().rx().getEnabled(), QVector<int>(c.rxAfter.begin(), c.rxAfter.end()));
        EXPECT_EQ(config.pulse().tx().getEnabled(), QVector<int>(c.txAfter.begin(), c.txAfter.end()));
        // The remaining settings are taken over even when the channel is unknown.
        EXPECT_EQ(config.pulse().txPowerLevel(), 9);
        EXPECT_EQ(config.pulse().abbGain(), 48);
        EXPECT_FLOAT_EQ(config.frame().frameRepetitionRate(), 2.5f);
        EXPECT_FLOAT_EQ(config.frame().pulseRepetitionTime(), 0.001f);
        EXPECT_EQ(config.frame().numOfSamples(), 300);

        // And back: a valid pair writes the record it came from.
        qdx_Velume_Config_t out{};
        ASSERT_TRUE(config.copyTo(out));
        // Channel 7 left antenna 2 enabled in both sets, so writing the record back gives channel
        // 1 and not 7.
        EXPECT_EQ(out.channel, c.channel <= 1 ? c.channel : 1u);
        EXPECT_EQ(out.num_samples, 300);
    }
}

TEST(ZD52SConfigModel, OnlyMatchingAntennaPairsAreWritten)
{
    struct Case
    {
        std::vector<int> rx, tx;
        int channel; // -1: nothing written
    };
    // The expected channel is the lowest antenna found in both lists, less one. {1, 2} with {2}
    // share antenna 2 and give 1; {1, 2} twice share both and give 0; {1} with {2} share none and
    // give -1.
    const std::vector<Case> cases{
        {{1}, {1}, 0},  {{2}, {2}, 1},  {{1, 2}, {1, 2}, 0}, {{1, 2}, {2}, 1},
        {{1}, {2}, -1}, {{2}, {1}, -1}, {{}, {1}, -1},
    };
    for (const Case& c : cases)
    {
        ZD52SPulseConfigParams pulse;
        pulse.rxAntennas()->setFromIndexes(QVector<int>(c.rx.begin(), c.rx.end()));
        pulse.txAntennas()->setFromIndexes(QVector<int>(c.tx.begin(), c.tx.end()));
        pulse.setTxPowerLevel(5);
        // Filled with values the pulse settings would not write, so an untouched field can be told
        // from a written one.
        qdx_Velume_Config_t out = record(77, 66, 55, 0, 0, 0);
        EXPECT_EQ(pulse.channel(), c.channel);
        EXPECT_EQ(pulse.copyTo(out), c.channel >= 0);
        if (c.channel >= 0)
        {
            EXPECT_EQ(out.channel, static_cast<uint32_t>(c.channel));
            EXPECT_EQ(out.tx_power_level, 5);
        }
        else
        {
            // A refused write leaves the whole record alone, so the antennas have to be checked
            // before the first field is written.
            EXPECT_EQ(out.channel, 77u);
            EXPECT_EQ(out.tx_power_level, 66);
            EXPECT_EQ(out.baseband_gain, 55);
        }
    }
}

TEST(ZD52SConfigModel, AntennaSetsKeepOneAntenna)
{
    ZD52SPulseConfigParams pulse;
    RadarAntennas& tx = *pulse.txAntennas();
    // set() counts antennas from 0 while getEnabled() reports them from 1, so index 1 comes back
    // as antenna 2.
    tx.set(1, true);
    EXPECT_EQ(tx.getEnabled(), QVector<int>{2});
    tx.set(0, true); // two antennas: antenna 1 alone
    EXPECT_EQ(tx.getEnabled(), QVector<int>{1});
    tx.set(0, false); // none: antenna 1 alone
    EXPECT_EQ(tx.getEnabled(), QVector<int>{1});

    // The channel switch moves both sets, which set() alone cannot.
    pulse.setChannel(1);
    EXPECT_EQ(pulse.channel(), 1);
    EXPECT_EQ(pulse.rx().getEnabled(), QVector<int>{2});
    // A channel without an antenna pair is ignored and the current one stays.
    pulse.setChannel(5);
    EXPECT_EQ(pulse.channel(), 1);
}

TEST(ZD52SConfigModel, DifferenceCountsOnlyPulseAndFrameSettings)
{
    struct Case
    {
        const char* name;
        std::function<void(ZD52SDeviceConfig&)> edit;
        bool differs;
    };
    // Every ordered comparison with NaN is false, so a plain "difference above tolerance" test
    // would call a NaN rate equal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rate and the pulse time need different tolerances. A pulse time edit of 300 us is only
    // 0.0003 s, which the 0.001 used for the rate would swallow, yet the neighbouring float value
    // must still count as equal.
    const std::vector<Case> cases{
        {"nothing", [](ZD52SDeviceConfig&) {}, false},
        {"rate within 0.001 Hz",
         [](ZD52SDeviceConfig& c) { c.frameParams()->setFrameRepetitionRate(10.0005f); }, false},
        {"rate beyond 0.001 Hz",
         [](ZD52SDeviceConfig& c) { c.frameParams()->setFrameRepetitionRate(10.002f); }, true},
        {"rate NaN", [nan](ZD52SDeviceConfig& c) { c.frameParams()->setFrameRepetitionRate(nan); }, true},
        // The pulse time is edited in microseconds: 500 us to 800 us is an edit.
        {"pulse time by 300 us",
         [](ZD52SDeviceConfig& c) { c.frameParams()->setPulseRepetitionTime(0.0008f); }, true},
        {"pulse time by 1 us",
         [](ZD52SDeviceConfig& c) { c.frameParams()->setPulseRepetitionTime(0.000501f); }, true},
        {"pulse time by float noise",
         [](ZD52SDeviceConfig& c) { c.frameParams()->setPulseRepetitionTime(std::nextafter(0.0005f, 1.0f)); },
         false},
        {"samples", [](ZD52SDeviceConfig& c) { c.frameParams()->setNumOfSamples(129); }, true},
        {"power", [](ZD52SDeviceConfig& c) { c.pulseConfigParams()->setTxPowerLevel(11); }, true},
        {"gain", [](ZD52SDeviceConfig& c) { c.pulseConfigParams()->setAbbGain(24); }, true},
        {"channel", [](ZD52SDeviceConfig& c) { c.pulseConfigParams()->setChannel(1); }, true},
        {"limits", [](ZD52SDeviceConfig& c) { c.limits()->setMaxNumOfSamples(4); }, false},
        {"device info", [](ZD52SDeviceConfig& c) { c.deviceInfo()->setDeviceName("other"); }, false},
        {"axis", [](ZD52SDeviceConfig& c) { c.frequencyDomainAxis()->setMax(3.0f); }, false},
    };
    ZD52SDeviceConfig base;
    // Each case changes at most one of these values, so a wrong result points to a single field.
    base.copyFrom(record(0, 10, 12, 10.0f, 0.0005f, 128));
    for (const Case& c : cases)
    {
        ZD52SDeviceConfig edited;
        edited.assign(base);
        c.edit(edited);
        // Compared both ways round, since the operator has to be symmetric.
        EXPECT_EQ(edited != base, c.differs) << c.name;
        EXPECT_EQ(base != edited, c.differs) << c.name;
    }
}

TEST(ZD52SConfigModel, SettersSignalChangesOnlyAndAssignCopiesEverything)
{
    ZD52SDeviceConfig config;
    ZD52SFrameParams& frame = *config.frameParams();
    QSignalSpy samples(&frame, &ZD52SFrameParams::numOfSamplesChanged);
    QSignalSpy frameEdits(&frame, &ZD52SFrameParams::guiParamChanged);
    QSignalSpy pulseEdits(config.pulseConfigParams(), &ZD52SPulseConfigParams::guiParamChanged);
    QSignalSpy power(config.pulseConfigParams(), &ZD52SPulseConfigParams::txPowerLevelChanged);

    frame.setNumOfSamples(64);
    // Setting the same value again must stay silent, or views bound to it would update for nothing
    // and an edit would be reported where there is none.
    frame.setNumOfSamples(64);
    EXPECT_EQ(samples.count(), 1);
    EXPECT_EQ(frameEdits.count(), 1);
    config.pulseConfigParams()->setTxPowerLevel(4);
    config.pulseConfigParams()->setTxPowerLevel(4);
    EXPECT_EQ(power.count(), 1);
    EXPECT_EQ(pulseEdits.count(), 1);
    // A channel switch is an edit of the pulse settings too.
    config.pulseConfigParams()->setChannel(1);
    // Not an exact count, because the switch moves both antenna sets and may signal more than
    // once.
    EXPECT_GT(pulseEdits.count(), 1);

    // Values read from the board reach views bound to them.
    QSignalSpy rate(&frame, &ZD52SFrameParams::frameRepetitionRateChanged);
    QSignalSpy gain(config.pulseConfigParams(), &ZD52SPulseConfigParams::abbGainChanged);
    // Only the rate and the gain differ from what the object holds; the channel, the power and the
    // 64 samples are the same.
    config.copyFrom(record(1, 4, 6, 3.0f, 0.0005f, 64));
    EXPECT_EQ(rate.count(), 1);
    EXPECT_EQ(gain.count(), 1);
    EXPECT_EQ(samples.count(), 1); // unchanged 64
    qdx_Velume_Limits_t limits{1, 15, 3, 384, 16, 1024, 0, 0.0001f, 0.005f, 0.064f, 1.0f};
    QSignalSpy maxSamples(config.limits(), &ZD52SLimits::maxNumOfSamplesChanged);
    config.limits()->copyFrom(limits);
    // The second copy of the same limits must not signal again, hence the count of 1 below.
    config.limits()->copyFrom(limits);
    EXPECT_EQ(maxSamples.count(), 1);

    config.deviceInfo()->setDeviceName("ZD5200");
    config.frequencyDomainAxis()->setMin(-1.0f);
    config.frequencyDomainAxis()->setMax(1.0f);
    config.frequencyDomainAxis()->setStep(0.5f);
    ZD52SDeviceConfig copy;
    copy.assign(config);
    // The comparison ignores limits, device info and axis, so those are checked one by one after
    // it.
    EXPECT_FALSE(copy != config);
    EXPECT_EQ(copy.limitValues().maxNumOfSamples(), 1024);
    EXPECT_FLOAT_EQ(copy.limitValues().minFrameRepetitionTimeS(), 0.064f);
    EXPECT_EQ(copy.deviceInfo()->deviceName(), "ZD5200");
    EXPECT_FLOAT_EQ(copy.frequencyDomainAxis()->min(), -1.0f);
    EXPECT_FLOAT_EQ(copy.frequencyDomainAxis()->step(), 0.5f);
    EXPECT_EQ(copy.pulse().channel(), 1);

    copy.reset();
    EXPECT_EQ(copy.frame().numOfSamples(), 0);
    EXPECT_EQ(copy.pulse().txPowerLevel(), 0);
    EXPECT_EQ(copy.limitValues().maxNumOfSamples(), 0);
    EXPECT_EQ(copy.deviceInfo()->deviceName(), "N/A");
    EXPECT_FLOAT_EQ(copy.frequencyDomainAxis()->max(), 0.0f);
}

TEST(ZD52SConfigModel, JsonTreeWritesOneDeviceConfigMemberAndReadsBothParts)
{
    ZD52SDeviceConfig config;
    config.copyFrom(record(1, 8, 192, 4.0f, 0.00125f, 256));
    QJsonObject document;
    config.toJsonNode()->writeChildrenToJson(document);

    // The frame and pulse parts share one member, so the part written second has to add to it and
    // not replace it.
    EXPECT_EQ(document.keys(), QStringList{"device_config"});
    const QJsonObject both = document.value("device_config").toObject();
    EXPECT_EQ(both.keys(), (QStringList{"frame_params", "pulse_params"}));
    const QJsonObject frame = both.value("frame_params").toObject();
    EXPECT_EQ(frame.keys(),
              (QStringList{"frame_repetition_rate", "num_of_samples", "pulse_repetition_time"}));
    EXPECT_EQ(frame.value("num_of_samples").toInt(), 256);
    EXPECT_FLOAT_EQ(static_cast<float>(frame.value("pulse_repetition_time").toDouble()), 0.00125f);
    const QJsonObject pulse = both.value("pulse_params").toObject();
    EXPECT_EQ(pulse.keys(), (QStringList{"abb_gain_index", "rx_antennas", "tx_antennas", "tx_power_level"}));
    EXPECT_EQ(pulse.value("rx_antennas").toArray(), QJsonArray{2});
    EXPECT_EQ(pulse.value("abb_gain_index").toInt(), 192);

    // Read back into another configuration; the one-antenna rule does not
    // apply to what a file names.
    QJsonObject edited = document;
    // QJsonObject is copied by value, so the change is put back from the inside out: pulse_params
    // into device_config, then that into the document.
    QJsonObject bothEdited = both;
    QJsonObject pulseEdited = pulse;
    pulseEdited.insert("rx_antennas", QJsonArray{1, 2});
    pulseEdited.insert("tx_antennas", QJsonArray{1, 2});
    bothEdited.insert("pulse_params", pulseEdited);
    edited.insert("device_config", bothEdited);
    ZD52SDeviceConfig read;
    const auto root = read.toJsonNode();
    // An empty string means the document is valid. The tree belongs to the object it was made
    // from, so the read that follows fills that configuration.
    ASSERT_EQ(root->validateChildren(edited, {}), QString());
    root->readChildrenFromJson(edited);
    EXPECT_EQ(read.pulse().rx().getEnabled(), (QVector<int>{1, 2}));
    // Both antennas are enabled in each set, and the lower common pair decides the channel.
    EXPECT_EQ(read.pulse().channel(), 0);
    EXPECT_FALSE(read.frame() != config.frame());
    EXPECT_EQ(read.pulse().abbGain(), 192);

    // Each part is required inside the shared member.
    QJsonObject framesOnly;
    // The shared member is there but holds only one part, so the error has to name the full path
    // of the absent one.
    framesOnly.insert("device_config", QJsonObject{{"frame_params", frame}});
    EXPECT_EQ(root->validateChildren(framesOnly, {}),
              "Mandatory field device_config.pulse_params is missing");
}
