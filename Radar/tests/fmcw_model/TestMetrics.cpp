// Metrics and their limits: setters, antenna rules, SDK records, tolerant
// equality and the JSON forms of configuration files.

#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/Common/Config/MetricRounding.h>
#include <Radar/FMCW/Common/Config/Metrics.h>
#include <Radar/FMCW/Common/Config/MetricsLimits.h>

#include "ModelTestSupport.h"
#include "QtPrinting.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ModelTest::load;
using ModelTest::write;

namespace
{
class RadarMetrics : public ::testing::Test
{
protected:
    // The antenna counts drive the JSON checks: Rx 1 to 3 and only Tx 1 are accepted. They are set
    // in the constructor so that they are in place before a test body runs.
    RadarMetrics()
    {
        info.setNumRxAntennas(3);
        info.setNumTxAntennas(1);
    }

    // The embedded default scene of a ZR4310 board.
    static void fillDefaults(Metrics& m)
    {
        // The fields are positional. In the masks bit 0 stands for antenna 1, so 0b0100 is Rx 3
        // and 0b0001 is Tx 1.
        qdx_Metrics_t record{1000000, 0b0100, 0b0001, 31, 33, 0.3f, 9.6f, 2.45f, 0.0765f, 0.1f, 60.5e9f};
        m.copyFrom(record);
    }

    // Goes through a real Metrics object, so the document always has the structure that
    // toJsonNode() writes and later reads.
    QJsonObject defaultJson()
    {
        Metrics m(&info);
        fillDefaults(m);
        return write(*m.toJsonNode());
    }

    // Metrics objects receive a pointer to this. As a fixture member it outlives the ones created
    // inside a test body.
    DeviceInfo info;
};

// Replaces one value two levels down. Each level is a detached copy, so the scene must go back
// into the device configuration before that goes back into the document.
QJsonObject withSceneValue(QJsonObject json, const QString& key, const QJsonValue& value)
{
    QJsonObject deviceConfig = json.value(QStringLiteral("device_config")).toObject();
    QJsonObject scene = deviceConfig.value(QStringLiteral("fmcw_scene")).toObject();
    scene.insert(key, value);
    deviceConfig.insert(QStringLiteral("fmcw_scene"), scene);
    json.insert(QStringLiteral("device_config"), deviceConfig);
    return json;
}
} // namespace

TEST(RadarMetricRounding, FloorsToTenthInSinglePrecision)
{
    struct Case
    {
        float in;
        float out;
    };
    // Ten times the largest float overflows to infinity. Such inputs must come back unchanged,
    // which matters because the default limits span the whole float range.
    const float huge = std::numeric_limits<float>::max();
    // 0.7f lies slightly below 0.7. Multiplied in double precision it gives 6.9999999, which
    // floors to 6 and yields 0.6; in single precision the product rounds to 7 and yields 0.7.
    // Flooring goes downwards for negative values too: -0.25 becomes -2.5, then -3, then -0.3.
    const Case cases[] = {{9.6009607f, 9.6f}, {9.6f, 9.6f},    {0.7f, 0.7f}, {0.6234f, 0.6f},
                          {0.05f, 0.0f},      {-0.25f, -0.3f}, {huge, huge}, {-huge, -huge}};
    for (const Case& c : cases)
        EXPECT_EQ(floorToTenth(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isinf(floorToTenth(std::numeric_limits<float>::infinity())));
}

TEST_F(RadarMetrics, SettersSignalOnlyOnChangeAndMaxRangeIsFloored)
{
    Metrics m(&info);
    QSignalSpy range(&m, &Metrics::maxRangeMChanged);
    QSignalSpy gui(&m, &Metrics::guiParamChanged);

    m.setMaxRangeM(9.6009607f);
    EXPECT_EQ(m.maxRangeM(), 9.6f);
    m.setMaxRangeM(9.6f);
    // 9.63 floors to the stored 9.6. The setter must compare after flooring, or it would signal a
    // change that nobody can see.
    m.setMaxRangeM(9.63f);
    EXPECT_EQ(range.count(), 1);
    EXPECT_EQ(gui.count(), 1);

    // Editable values add guiParamChanged; sample rate and centre frequency do not.
    QSignalSpy rate(&m, &Metrics::sampleRateHzChanged);
    QSignalSpy centre(&m, &Metrics::centerFrequencyHzChanged);
    m.setSampleRateHz(2000000);
    m.setCenterFrequencyHz(60.5e9f);
    m.setCenterFrequencyHz(60.5e9f);
    EXPECT_EQ(rate.count(), 1);
    EXPECT_EQ(centre.count(), 1);
    EXPECT_EQ(gui.count(), 1);

    m.setTxPowerLevel(31);
    m.setIfGainDB(33);
    m.setRangeResolutionM(0.3f);
    m.setMaxSpeedMs(2.45f);
    m.setSpeedResolutionMs(0.07f);
    m.setFrameRepetitionTimeS(0.1f);
    // One from the maximum range and one from each of the six setters above.
    EXPECT_EQ(gui.count(), 7);
}

TEST_F(RadarMetrics, UserTogglesAreCorrectedByTheAntennaRules)
{
    Metrics m(&info);
    QSignalSpy gui(&m, &Metrics::guiParamChanged);

    // set() takes a zero-based index while getEnabled() lists antenna numbers from 1, so index 0
    // is Rx 1.
    m.rx()->set(0, true);
    m.rx()->set(0, false); // the last Rx antenna cannot go: Rx3 takes over
    EXPECT_EQ(m.rx()->getEnabled(), QVector<int>({3}));
    // Rx antennas may be combined, so Rx 2 joins Rx 3; only the Tx side is limited to one by
    // toggling.
    m.rx()->set(1, true);
    EXPECT_EQ(m.rx()->getEnabled(), QVector<int>({2, 3}));

    m.tx()->set(0, true);
    m.tx()->set(1, true); // only the newly chosen Tx stays on
    EXPECT_EQ(m.tx()->getEnabled(), QVector<int>({2}));
    m.tx()->set(1, false); // never without a Tx antenna
    EXPECT_EQ(m.tx()->getEnabled(), QVector<int>({1}));

    // Six toggles give six signals. A toggle that the rules correct must still be reported once,
    // not once for the request and again for the correction.
    EXPECT_EQ(gui.count(), 6); // antenna sets feed the metrics' guiParamChanged
}

TEST_F(RadarMetrics, SdkRecordRoundTripKeepsEveryField)
{
    // 7.34 is not a whole tenth, and the Tx mask has two bits set, so the record tests both
    // flooring and the handling of several Tx antennas.
    const qdx_Metrics_t in{1500000, 0b0101, 0b0011, 17, 28, 0.15f, 7.34f, 3.5f, 0.0625f, 0.2f, 61.0e9f};
    Metrics m(&info);
    m.copyFrom(in);

    EXPECT_EQ(m.sampleRateHz(), 1500000u);
    EXPECT_EQ(m.rx()->getEnabled(), QVector<int>({1, 3}));
    // A copy keeps a two-Tx mask as it is; the toggle rule is for the user.
    EXPECT_EQ(m.tx()->getEnabled(), QVector<int>({1, 2}));
    EXPECT_EQ(m.txPowerLevel(), 17u);
    EXPECT_EQ(m.ifGainDB(), 28u);
    EXPECT_EQ(m.maxRangeM(), 7.3f);

    qdx_Metrics_t out{};
    m.copyTo(out);
    EXPECT_EQ(out.sample_rate_hz, 1500000u);
    EXPECT_EQ(out.rx_mask, 0b0101u);
    EXPECT_EQ(out.tx_mask, 0b0011u);
    EXPECT_EQ(out.tx_power_level, 17u);
    EXPECT_EQ(out.if_gain_db, 28u);
    EXPECT_EQ(out.range_resolution_m, 0.15f);
    // The record gets the floored value back; the original 7.34 is not kept anywhere to restore
    // it.
    EXPECT_EQ(out.max_range_m, 7.3f);
    EXPECT_EQ(out.max_speed_m_s, 3.5f);
    EXPECT_EQ(out.speed_resolution_m_s, 0.0625f);
    EXPECT_EQ(out.frame_repetition_time_s, 0.2f);
    EXPECT_EQ(out.center_frequency_hz, 61.0e9f);

    // Copying the same record again (as every clamp does) changes nothing.
    m.copyFrom(out);
    // Applying the masks through the one-Tx toggle rule would lose a bit here.
    EXPECT_EQ(m.tx()->mask(), 0b0011u);
}

TEST_F(RadarMetrics, AssignCopiesEverythingAndKeepsMultiTxMasks)
{
    Metrics source(&info);
    source.copyFrom({1000000, 0b0110, 0b0011, 31, 33, 0.3f, 9.6f, 2.45f, 0.0765f, 0.1f, 60.5e9f});
    Metrics target(&info);
    // Differs from the source only in the Rx mask, so the assignment has to change that mask while
    // leaving the identical Tx mask and range untouched.
    target.copyFrom({1000000, 0b0100, 0b0011, 31, 33, 0.3f, 9.6f, 2.45f, 0.0765f, 0.1f, 60.5e9f});
    QSignalSpy rangeSpy(&target, &Metrics::maxRangeMChanged);

    target.assign(source);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.rx()->mask(), 0b0110u);
    EXPECT_EQ(target.tx()->mask(), 0b0011u); // an equal two-Tx mask does not collapse to none
    EXPECT_EQ(rangeSpy.count(), 0);

    Metrics zero(&info);
    target.assign(zero);
    // Assigning may leave no Rx antenna at all. The rule that keeps the last one on applies to
    // toggles only.
    EXPECT_EQ(target.rx()->mask(), 0u);
    EXPECT_EQ(target.maxRangeM(), 0.0f);
    EXPECT_EQ(rangeSpy.count(), 1);
}

TEST_F(RadarMetrics, EqualityToleratesSmallFloatDifferencesOnly)
{
    struct Case
    {
        const char* what;
        void (*change)(Metrics&);
        bool equal;
    };
    // The cases bracket the float tolerance: differences of 0.0005 and 0.0009 are equal, 0.002 is
    // not. NaN must never count as equal, so the comparison has to fail when the difference is not
    // a number. Integers and antenna sets are compared exactly; a sample rate off by 1 differs.
    const Case cases[] = {
        {"frame period 0.1005", [](Metrics& m) { m.setFrameRepetitionTimeS(0.1005f); }, true},
        {"frame period 0.102", [](Metrics& m) { m.setFrameRepetitionTimeS(0.102f); }, false},
        {"max speed +0.0009", [](Metrics& m) { m.setMaxSpeedMs(2.4509f); }, true},
        {"speed resolution NaN", [](Metrics& m) { m.setSpeedResolutionMs(std::nanf("")); }, false},
        {"range resolution +0.002", [](Metrics& m) { m.setRangeResolutionM(0.302f); }, false},
        {"IF gain", [](Metrics& m) { m.setIfGainDB(34); }, false},
        {"Tx power", [](Metrics& m) { m.setTxPowerLevel(30); }, false},
        {"sample rate", [](Metrics& m) { m.setSampleRateHz(999999); }, false},
        {"Rx set", [](Metrics& m) { m.rx()->setFromIndexes({1}); }, false},
        {"Tx set",
         [](Metrics& m) {
             m.tx()->setFromIndexes({1, 2});
         },
         false},
        {"centre frequency", [](Metrics& m) { m.setCenterFrequencyHz(61.0e9f); }, false},
    };
    for (const Case& c : cases)
    {
        Metrics a(&info);
        Metrics b(&info);
        fillDefaults(a);
        fillDefaults(b);
        // Only one side is changed after both got the same defaults, so the result depends on that
        // single field.
        c.change(b);
        EXPECT_EQ(a == b, c.equal) << c.what;
        EXPECT_EQ(a != b, !c.equal) << c.what;
    }
}

TEST_F(RadarMetrics, JsonRoundTripUsesTheFileKeys)
{
    const QJsonObject json = defaultJson();
    const QJsonObject scene =
        json.value(QStringLiteral("device_config")).toObject().value(QStringLiteral("fmcw_scene")).toObject();
    EXPECT_EQ(json.keys(), QStringList({QStringLiteral("device_config")}));
    EXPECT_EQ(scene.keys(),
              QStringList({"center_frequency_Hz", "frame_repetition_time_s", "if_gain_dB", "max_range_m",
                           "max_speed_m_s", "range_resolution_m", "rx_antennas", "sample_rate_Hz",
                           "speed_resolution_m_s", "tx_antennas", "tx_power_level"}));
    // Files list antenna numbers instead of the mask: 0b0100 is written as 3.
    EXPECT_EQ(scene.value(QStringLiteral("rx_antennas")).toArray(), QJsonArray({3}));
    EXPECT_EQ(scene.value(QStringLiteral("sample_rate_Hz")).toInt(), 1000000);

    Metrics loaded(&info);
    // Files may hold an unrounded range. Loading has to floor it as the setter does, so 9.60096
    // ends up as 9.6 and the object equals the defaults.
    ASSERT_EQ(load(loaded.toJsonNode(), withSceneValue(json, "max_range_m", 9.600960731506348)), QString());
    Metrics expected(&info);
    fillDefaults(expected);
    EXPECT_TRUE(loaded == expected);
    EXPECT_EQ(loaded.maxRangeM(), 9.6f);
    EXPECT_EQ(loaded.rx()->mask(), 0b0100u);
}

TEST_F(RadarMetrics, JsonValidatorsRefuseBadValuesWithTheirTexts)
{
    struct Case
    {
        const char* key;
        QJsonValue value;
        const char* error;
    };
    const QString prefix = QStringLiteral("Field device_config.fmcw_scene.%1 validation error: %2");
    // The antenna cases follow from the fixture's counts: Rx 4 exceeds three, Tx 2 exceeds one,
    // and 0 is refused because numbering starts at 1.
    const Case cases[] = {
        {"tx_power_level", 0, "Value 0 not in expected range: [1 - 100]"},
        {"if_gain_dB", 101, "Value 101 not in expected range: [1 - 100]"},
        {"sample_rate_Hz", 0, "Value 0 not in expected range: [1 - 2000000000]"},
        {"range_resolution_m", 0.00005, "Value 5e-05 not in expected range: [0.0001 - 100]"},
        {"max_speed_m_s", 100.5, "Value 100.5 not in expected range: [0.0001 - 100]"},
        {"frame_repetition_time_s", 0, "Value 0 not in expected range: [0.0001 - 100]"},
        {"center_frequency_Hz", 0, "Value must be greater than 0"},
        {"rx_antennas", QJsonArray(), "Array is empty"},
        {"rx_antennas", QJsonArray({1, 4}), "Invalid RX antenna index: 4"},
        {"rx_antennas", QJsonArray{0}, "Invalid RX antenna index: 0"},
        {"tx_antennas", QJsonArray({2}), "Invalid TX antenna index: 2"},
    };
    for (const Case& c : cases)
    {
        Metrics m(&info);
        fillDefaults(m);
        // 5 differs from the 31 in the file, so a load that assigned members before checking all
        // of them would be noticed.
        m.setTxPowerLevel(5);
        const QString error = load(m.toJsonNode(), withSceneValue(defaultJson(), c.key, c.value));
        EXPECT_EQ(error, prefix.arg(c.key, c.error)) << c.key;
        EXPECT_EQ(m.txPowerLevel(), 5u) << "a refused file assigns nothing";
    }
}

TEST(RadarMetricsLimits, DefaultsCopyFromAndFlooredMaxRange)
{
    MetricsLimits limits;
    EXPECT_EQ(limits.sampleRateHzMin(), 0u);
    EXPECT_EQ(limits.ifGainDbMax(), 4294967295u);
    EXPECT_EQ(limits.maxRangeMMin(), std::numeric_limits<float>::lowest());
    // Flooring must leave the extreme default as it is; an overflow would turn it into minus
    // infinity.
    EXPECT_EQ(limits.unroundedMaxRangeMMin(), std::numeric_limits<float>::lowest());
    EXPECT_EQ(limits.frameRepetitionTimeSMax(), std::numeric_limits<float>::max());

    QSignalSpy range(&limits, &MetricsLimits::maxRangeMLimitChanged);
    QSignalSpy speed(&limits, &MetricsLimits::maxSpeedMsLimitChanged);
    QSignalSpy resolution(&limits, &MetricsLimits::speedResolutionMsLimitChanged);
    // The integers 1 to 10 are all different, so a swapped minimum and maximum or a crossed field
    // shows at once. Both range limits have a second decimal, to show that each is floored.
    const qdx_Metrics_Limits_t in{1,       2,      3,    4,    5,     6,    7,    8,    9,     10,
                                  0.6234f, 19.27f, 0.1f, 0.5f, 0.01f, 0.5f, 0.2f, 5.0f, 0.05f, 2.0f};
    limits.copyFrom(in);
    EXPECT_EQ(limits.sampleRateHzMin(), 1u);
    EXPECT_EQ(limits.sampleRateHzMax(), 2u);
    EXPECT_EQ(limits.rxMaskMin(), 3u);
    EXPECT_EQ(limits.rxMaskMax(), 4u);
    EXPECT_EQ(limits.txMaskMin(), 5u);
    EXPECT_EQ(limits.txMaskMax(), 6u);
    EXPECT_EQ(limits.txPowerLevelMin(), 7u);
    EXPECT_EQ(limits.txPowerLevelMax(), 8u);
    EXPECT_EQ(limits.ifGainDbMin(), 9u);
    EXPECT_EQ(limits.ifGainDbMax(), 10u);
    EXPECT_EQ(limits.maxRangeMMin(), 0.6f);
    // The exact minimum is kept next to the floored one. 0.6 lies below the real limit of 0.6234,
    // so code that needs the true bound has to ask for this value.
    EXPECT_EQ(limits.unroundedMaxRangeMMin(), 0.6234f);
    EXPECT_EQ(limits.maxRangeMMax(), 19.2f);
    EXPECT_EQ(limits.rangeResolutionMMin(), 0.1f);
    EXPECT_EQ(limits.rangeResolutionMMax(), 0.5f);
    EXPECT_EQ(limits.speedResolutionMsMin(), 0.01f);
    EXPECT_EQ(limits.speedResolutionMsMax(), 0.5f);
    EXPECT_EQ(limits.maxSpeedMsMin(), 0.2f);
    EXPECT_EQ(limits.maxSpeedMsMax(), 5.0f);
    EXPECT_EQ(limits.frameRepetitionTimeSMin(), 0.05f);
    EXPECT_EQ(limits.frameRepetitionTimeSMax(), 2.0f);
    EXPECT_EQ(range.count(), 2); // one signal per changed value of the pair
    EXPECT_EQ(speed.count(), 2);
    EXPECT_EQ(resolution.count(), 2);

    // The same record again must be silent although 0.6234 is exposed as 0.6; the comparison must
    // not mistake the rounding for a change.
    limits.copyFrom(in);
    EXPECT_EQ(range.count(), 2);
}

TEST(RadarMetricsLimits, JsonRoundTripWritesTheFlooredMinimum)
{
    MetricsLimits source;
    source.copyFrom(
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.6234f, 19.2f, 0.1f, 0.5f, 0.01f, 0.5f, 0.2f, 5.0f, 0.05f, 2.0f});
    const QJsonObject json = write(*source.toJsonNode());
    const QJsonObject members = json.value(QStringLiteral("metrics_limits")).toObject();
    // Ten metrics with a minimum and a maximum each.
    EXPECT_EQ(members.size(), 20);
    for (const char* key : {"sample_rate_hz_min",
                            "sample_rate_hz_max",
                            "rx_mask_min",
                            "rx_mask_max",
                            "tx_mask_min",
                            "tx_mask_max",
                            "tx_power_level_min",
                            "tx_power_level_max",
                            "if_gain_db_min",
                            "if_gain_db_max",
                            "max_range_m_min",
                            "max_range_m_max",
                            "range_resolution_m_min",
                            "range_resolution_m_max",
                            "speed_resolution_ms_min",
                            "speed_resolution_ms_max",
                            "max_speed_ms_min",
                            "max_speed_ms_max",
                            "frame_repetition_time_s_min",
                            "frame_repetition_time_s_max"})
        EXPECT_TRUE(members.contains(QLatin1String(key))) << key;
    // Narrowed to float before comparing, because 0.6f widened to a double is not the double 0.6.
    EXPECT_EQ(static_cast<float>(members.value(QStringLiteral("max_range_m_min")).toDouble()), 0.6f);
    EXPECT_EQ(members.value(QStringLiteral("if_gain_db_max")).toInt(), 10);

    MetricsLimits loaded;
    ASSERT_EQ(load(loaded.toJsonNode(), json), QString());
    EXPECT_EQ(loaded.maxRangeMMin(), 0.6f);
    // The file carries only the floored minimum, so after loading the exact 0.6234 is gone and
    // both getters return 0.6.
    EXPECT_EQ(loaded.unroundedMaxRangeMMin(), 0.6f);
    EXPECT_EQ(loaded.speedResolutionMsMin(), 0.01f);
    EXPECT_EQ(loaded.frameRepetitionTimeSMax(), 2.0f);
    EXPECT_EQ(loaded.txMaskMax(), 6u);

    // The defaults (the whole float range) survive a file as well.
    MetricsLimits defaults;
    MetricsLimits reloaded;
    // Moves one limit away from its default, so the load below has something to overwrite and
    // cannot pass by doing nothing.
    reloaded.setMaxSpeedMsMin(1.0f);
    // The extreme floats are written as JSON doubles and must narrow back to the same finite
    // values, without a range check refusing them.
    ASSERT_EQ(load(reloaded.toJsonNode(), write(*defaults.toJsonNode())), QString());
    EXPECT_EQ(reloaded.maxSpeedMsMin(), std::numeric_limits<float>::lowest());
}
