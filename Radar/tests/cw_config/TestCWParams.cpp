// CW parameters, limits and configuration: defaults, change signals, the
// value tables to the SDK's codes and the SDK records they fill.

#include "CwConfigSignalsAndJson.h"

#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/CWMode/Config/RadarCWParams.h>
#include <Radar/FMCW/CWMode/Config/RadarCWParamsLimits.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Copies a record's bytes into 32-bit words so that a test can check field positions without
// naming the fields. N cannot be deduced and is written at the call; the static_assert stops the
// build if a field or padding changes the size. The record must be trivially copyable for memcpy.
template <typename Record, size_t N> std::vector<uint32_t> words(const Record& record)
{
    static_assert(sizeof(Record) == N * sizeof(uint32_t), "record size");
    std::vector<uint32_t> out(N);
    std::memcpy(out.data(), &record, sizeof(Record));
    return out;
}

// A value for every parameter that differs from its default.
const std::vector<std::pair<const char*, QVariant>>& changedValues()
{
    // Each name serves as the property to write and, with "Changed" added, as the signal to
    // expect. The QVariants hold the property's own type (7u, 61.0e9f), so a value read back
    // compares equal without conversion. A new parameter needs a row here to be covered by the
    // tests that loop over the list.
    static const std::vector<std::pair<const char*, QVariant>> values{
        {"rfCenterFrequency", 61.0e9f},
        {"dac", 7u},
        {"dutyCycle", 30u},
        {"testSignalMode", QStringLiteral("Baseband Test")},
        {"testSignalFrequency", 250000.0f},
        {"rxNumSamples", 256u},
        {"samplingRate", 1000000u},
        {"basebandGainHighPass", 30u},
        {"basebandHpCutoffFreq", 80u},
        {"basebandAafCutoffFreq", 1000u},
        {"basebandGainAmplifier", 25u},
        {"adcSamplingTime", 200u},
        {"adcNumOfConversions", QStringLiteral("3 conversions")},
        {"adcOversamplingFactor", QStringLiteral("4x")},
        {"adcDoubleMSB", true},
    };
    return values;
}

// Tells which parameters must also raise adcParamsChanged. The prefix leaves out samplingRate,
// although that value travels in the ADC record too, so changing the rate is expected to raise
// just its own signal and guiParamChanged.
bool isAdcField(const QString& name)
{
    return name.startsWith(QLatin1String("adc"));
}
} // namespace

// Shows the state before a board has supplied anything: frequency and rate are 0, and the limits
// run from 0 to the largest value of their type (4294967295 is 2^32 - 1), so they exclude nothing
// yet.
TEST(RadarCWParams, NewConfigurationHasTheDefaults)
{
    DeviceInfo info;
    RadarDeviceCWConfig config(&info);
    const RadarCWParams& p = *config.params();
    EXPECT_EQ(p.rfCenterFrequency(), 0.0f);
    EXPECT_EQ(p.dac(), 1u);
    EXPECT_EQ(p.dutyCycle(), 100u);
    EXPECT_EQ(p.testSignalMode(), QStringLiteral("Off"));
    EXPECT_EQ(p.testSignalFrequency(), 0.0f);
    EXPECT_EQ(p.rxNumSamples(), 2u);
    EXPECT_EQ(p.samplingRate(), 0u);
    EXPECT_EQ(p.basebandGainHighPass(), 18u);
    EXPECT_EQ(p.basebandHpCutoffFreq(), 20u);
    EXPECT_EQ(p.basebandAafCutoffFreq(), 600u);
    EXPECT_EQ(p.basebandGainAmplifier(), 0u);
    EXPECT_EQ(p.adcSamplingTime(), 50u);
    EXPECT_EQ(p.adcNumOfConversions(), QStringLiteral("No tracking"));
    EXPECT_EQ(p.adcOversamplingFactor(), QStringLiteral("Off"));
    EXPECT_FALSE(p.adcDoubleMSB());

    const RadarCWParamsLimits& l = *config.limits();
    EXPECT_EQ(l.rfCenterFrequencyMin(), 0.0f);
    EXPECT_EQ(l.rfCenterFrequencyMax(), std::numeric_limits<float>::max());
    EXPECT_EQ(l.dacMin(), 0u);
    EXPECT_EQ(l.dacMax(), 4294967295u);
    EXPECT_EQ(l.testSignalFrequencyMin(), 0.0f);
    EXPECT_EQ(l.testSignalFrequencyMax(), std::numeric_limits<float>::max());
    EXPECT_EQ(l.rxNumSamplesMin(), 0u);
    EXPECT_EQ(l.rxNumSamplesMax(), 4294967295u);
    EXPECT_EQ(l.samplingRateMin(), 0u);
    EXPECT_EQ(l.samplingRateMax(), 4294967295u);

    EXPECT_EQ(config.rxAntennas()->getNumberOfEnabled(), 0);
    EXPECT_EQ(config.txAntennas()->getNumberOfEnabled(), 0);
    EXPECT_EQ(config.frequencyDomainAxis()->max(), 0.0f);
    // The configuration keeps the pointer it was given, so the DeviceInfo has to outlive it; here
    // info is declared first.
    EXPECT_EQ(config.deviceInfo(), &info);
}

// Written as QML writes them, through the properties.
TEST(RadarCWParams, EveryPropertySignalsOnlyAChange)
{
    for (const auto& [name, value] : changedValues())
    {
        SCOPED_TRACE(name);
        // A fresh object for each round, so the write starts from the default and counts as a
        // change.
        RadarCWParams params;
        SignalRecorder recorder(&params);
        // setProperty returns false for a name that is not a declared property, because it then
        // only adds a dynamic one. Without this check a misspelt name would still read back the
        // value just written.
        ASSERT_TRUE(params.setProperty(name, value));
        EXPECT_EQ(params.property(name), value);

        // The order matters as well as the names. For adcSamplingTime the list is
        // adcSamplingTimeChanged, guiParamChanged, adcParamsChanged; for dac it ends after the
        // second.
        QStringList expected{QString::fromLatin1(name) + QStringLiteral("Changed"),
                             QStringLiteral("guiParamChanged")};
        if (isAdcField(QString::fromLatin1(name)))
            expected.append(QStringLiteral("adcParamsChanged"));
        EXPECT_EQ(recorder.names, expected);

        // The same value written a second time must raise nothing.
        recorder.names.clear();
        params.setProperty(name, value);
        EXPECT_TRUE(recorder.names.isEmpty()) << recorder.names.join(QLatin1Char(',')).toStdString();

        // QML bindings listen to the notify signal declared with the property, so that has to be
        // the parameter's own signal and not the shared guiParamChanged.
        const QMetaProperty property =
            params.metaObject()->property(params.metaObject()->indexOfProperty(name));
        EXPECT_EQ(QString::fromLatin1(property.notifySignal().name()), expected.first());
    }
}

TEST(RadarCWParams, AssignTakesEveryFieldAndComparisonSeesEachOne)
{
    RadarCWParams source;
    for (const auto& [name, value] : changedValues())
        source.setProperty(name, value);
    RadarCWParams copy;
    copy.assign(source);
    EXPECT_FALSE(copy != source);
    // Reads the fields one by one because the comparison above would also pass if both assign and
    // operator!= left out the same field.
    for (const auto& [name, value] : changedValues())
        EXPECT_EQ(copy.property(name), value) << name;

    for (const auto& [name, value] : changedValues())
    {
        SCOPED_TRACE(name);
        RadarCWParams other;
        other.assign(source);
        // Puts a single field back to its default, for example dac from 7 to 1, while the rest
        // still match the source. A field missing from the comparison shows up under its own name.
        other.setProperty(name, RadarCWParams().property(name));
        EXPECT_TRUE(other != source);
    }
}

// The cases sit at 1000 Hz because a float can still show such small steps there: neighbours are
// about 0.00006 apart, so 1000.0005 lies some 8 steps away and 1000.002 about 33. Near 60 GHz the
// steps are 4096 Hz, so two different floats there always differ by more than the tolerance.
TEST(RadarCWParams, FrequenciesCompareWithinAThousandthOfAHertz)
{
    struct Case
    {
        const char* property;
        float a;
        float b;
        bool differs;
    };
    const std::vector<Case> cases{
        {"rfCenterFrequency", 1000.0f, 1000.0005f, false},
        {"rfCenterFrequency", 1000.0f, 1000.002f, true},
        {"testSignalFrequency", 1000.0f, 1000.0005f, false},
        {"testSignalFrequency", 1000.0f, 1000.002f, true},
    };
    for (const Case& c : cases)
    {
        // The two values go into separate new objects, so that the comparison is tested and not a
        // setter's own check for a change.
        RadarCWParams a;
        RadarCWParams b;
        a.setProperty(c.property, c.a);
        b.setProperty(c.property, c.b);
        EXPECT_EQ(a != b, c.differs) << c.property << " " << c.b;
    }
}

TEST(RadarCWParamsLimits, PairsShareOneSignalAndAssignCopiesAll)
{
    const std::vector<std::pair<const char*, const char*>> pairs{
        {"rfCenterFrequencyMin", "rfCenterFrequencyChanged"},
        {"rfCenterFrequencyMax", "rfCenterFrequencyChanged"},
        {"dacMin", "dacChanged"},
        {"dacMax", "dacChanged"},
        {"samplingRateMin", "samplingRateChanged"},
        {"samplingRateMax", "samplingRateChanged"},
        {"rxNumSamplesMin", "rxNumSamplesChanged"},
        {"rxNumSamplesMax", "rxNumSamplesChanged"},
        {"testSignalFrequencyMin", "testSignalFrequencyChanged"},
        {"testSignalFrequencyMax", "testSignalFrequencyChanged"},
    };
    // The source is kept through the whole loop, so at its end all the limits hold 12345, ready
    // for the assign check.
    RadarCWParamsLimits source;
    for (const auto& [name, signal] : pairs)
    {
        SCOPED_TRACE(name);
        SignalRecorder recorder(&source);
        // 12345 fits a float exactly, so the one value serves the float and the integer limits,
        // and reading it back as a double gives 12345.0 for both.
        ASSERT_TRUE(source.setProperty(name, 12345u));
        EXPECT_EQ(recorder.names, QStringList{QString::fromLatin1(signal)});
        recorder.names.clear();
        source.setProperty(name, 12345u);
        EXPECT_TRUE(recorder.names.isEmpty());
    }
    RadarCWParamsLimits copy;
    copy.assign(source);
    for (const auto& [name, signal] : pairs)
        EXPECT_EQ(copy.property(name).toDouble(), 12345.0) << name;
}

// Every table both ways through the SDK records, and what a value outside a
// table turns into.
TEST(RadarCWParams, ValueTablesMapToTheSdkCodesAndBack)
{
    // The members are zeroed, so a code that a conversion does not write stays 0.
    struct Records
    {
        qdx_Device_ADC_Config_t adc{};
        qdx_Device_Baseband_Config_t baseband{};
        qdx_Device_Test_Signal_Generator_t testSignal{};
    };
    // One row per value table. The code accessor returns a reference, so the same lambda reads the
    // code after a conversion and plants one before the way back. The outside value must not
    // appear among the entries, and the warning is the full text expected for it.
    struct Table
    {
        const char* property;
        std::vector<std::pair<QVariant, uint32_t>> entries;
        std::function<uint32_t&(Records&)> code;
        QVariant outside;
        QString warning;
    };
    const QString warning =
        QStringLiteral("Current %1 value from configuration does not fit into any value defined by SDK");
    // The codes follow the order of the entries, so 200 as the third sampling time has code 2. The
    // outside value for testSignalMode is "off" in lower case, which shows that names are matched
    // with case.
    const std::vector<Table> tables{
        {"adcSamplingTime",
         {{50u, 0}, {100u, 1}, {200u, 2}, {400u, 3}},
         [](Records& r) -> uint32_t& { return r.adc.sample_time; },
         75u,
         warning.arg("sampling time")},
        {"adcNumOfConversions",
         {{"No tracking", 0}, {"1 conversion", 1}, {"3 conversions", 2}, {"7 conversions", 3}},
         [](Records& r) -> uint32_t& { return r.adc.tracking; },
         "2 conversions",
         warning.arg("adc tracking")},
        {"adcOversamplingFactor",
         {{"Off", 0}, {"2x", 1}, {"4x", 2}, {"8x", 3}},
         [](Records& r) -> uint32_t& { return r.adc.oversampling; },
         "16x",
         warning.arg("oversampling")},
        {"basebandGainHighPass",
         {{18u, 0}, {30u, 1}},
         [](Records& r) -> uint32_t& { return r.baseband.hp_gain; },
         24u,
         warning.arg("gain high pass")},
        {"basebandHpCutoffFreq",
         {{20u, 0}, {45u, 1}, {70u, 2}, {80u, 3}, {160u, 4}},
         [](Records& r) -> uint32_t& { return r.baseband.hp_cutoff; },
         100u,
         warning.arg("high pass cutoff")},
        {"basebandAafCutoffFreq",
         {{600u, 0}, {1000u, 1}},
         [](Records& r) -> uint32_t& { return r.baseband.aaf_cutoff; },
         800u,
         warning.arg("aaf cutoff")},
        {"basebandGainAmplifier",
         {{0u, 0}, {5u, 1}, {10u, 2}, {15u, 3}, {20u, 4}, {25u, 5}, {30u, 6}},
         [](Records& r) -> uint32_t& { return r.baseband.vga_gain; },
         7u,
         warning.arg("gain amplifier")},
        {"testSignalMode",
         {{"Off", 0},
          {"Baseband Test", 1},
          {"Toggle TX Enable", 2},
          {"Toggle DAC Value", 3},
          {"RX Self Test", 4}},
         [](Records& r) -> uint32_t& { return r.testSignal.mode; },
         "off",
         warning.arg("mode")},
    };
    // Fills all three records whichever table is under test. The other fields keep their defaults,
    // which are all in their tables, so a warning can only come from the property that was set.
    const auto toRecords = [](const RadarCWParams& params)
    {
        Records r;
        params.copyToAdcConfig(r.adc);
        params.copyToBasebandConfig(r.baseband);
        params.copyToTestSignalGenerator(r.testSignal);
        return r;
    };
    const auto fromRecords = [](RadarCWParams& params, const Records& r)
    {
        params.copyFromAdcConfig(r.adc);
        params.copyFromBasebandConfig(r.baseband);
        params.copyFromTestSignalGenerator(r.testSignal);
    };

    for (const Table& table : tables)
    {
        SCOPED_TRACE(table.property);
        for (const auto& [value, code] : table.entries)
        {
            RadarCWParams params;
            params.setProperty(table.property, value);
            // Capturing starts after the property is set, so the warnings seen are those of the
            // conversion.
            WarningCapture capture;
            Records records = toRecords(params);
            EXPECT_EQ(table.code(records), code) << value.toString().toStdString();
            EXPECT_TRUE(capture.warnings().isEmpty());

            // Start the way back from a different value, so the code decides.
            Records back{};
            // Plants the code through the accessor; the other codes stay 0, which is the first
            // entry of each table.
            table.code(back) = code;
            RadarCWParams restored;
            restored.setProperty(table.property, table.outside);
            fromRecords(restored, back);
            EXPECT_EQ(restored.property(table.property).toString(), value.toString());
        }

        RadarCWParams params;
        // A value outside the table gives code 0, the code of the first entry: 75 fills the record
        // just as 50 would, and the warning is what tells them apart. The list must hold exactly
        // one message.
        params.setProperty(table.property, table.outside);
        WarningCapture capture;
        Records records = toRecords(params);
        EXPECT_EQ(table.code(records), 0u);
        EXPECT_EQ(capture.warnings(), QStringList{table.warning});

        Records unknown{};
        // 99 is beyond the end of all these tables. An unknown code does not leave the old value
        // in place: text properties become empty and numeric ones 0. Apart from
        // basebandGainAmplifier, 0 is not a value in the numeric tables, so it would draw a
        // warning if converted again.
        table.code(unknown) = 99;
        RadarCWParams restored;
        fromRecords(restored, unknown);
        const QVariant read = restored.property(table.property);
        if (read.type() == QVariant::String)
        {
            EXPECT_EQ(read.toString(), QString());
        }
        else
        {
            EXPECT_EQ(read.toUInt(), 0u);
        }
    }
}

// Field order as laid out by the radar kit's records.
TEST(RadarCWParams, RecordsCarryTheValuesInTheSdkLayout)
{
    RadarCWParams params;
    params.setSamplingRate(1500000);
    params.setAdcNumOfConversions(QStringLiteral("7 conversions"));
    params.setAdcSamplingTime(100);
    params.setAdcDoubleMSB(true);
    params.setAdcOversamplingFactor(QStringLiteral("2x"));
    params.setBasebandGainAmplifier(30);
    params.setBasebandGainHighPass(30);
    params.setBasebandHpCutoffFreq(45);
    params.setBasebandAafCutoffFreq(1000);
    params.setTestSignalMode(QStringLiteral("RX Self Test"));
    params.setTestSignalFrequency(125000.5f);

    qdx_Device_ADC_Config_t adc{};
    params.copyToAdcConfig(adc);
    // The rate goes in as it is, "7 conversions" as code 3, and 100, "2x" and the flag as 1 each.
    // The extra parentheses keep the commas of the template arguments and braces from splitting
    // the macro's arguments.
    EXPECT_EQ((words<qdx_Device_ADC_Config_t, 5>(adc)), (std::vector<uint32_t>{1500000, 3, 1, 1, 1}));
    qdx_Device_Baseband_Config_t baseband{};
    params.copyToBasebandConfig(baseband);
    // A gain of 30 is the seventh entry of its table and so code 6; 30, 45 and 1000 are second
    // entries and give 1.
    EXPECT_EQ((words<qdx_Device_Baseband_Config_t, 4>(baseband)), (std::vector<uint32_t>{6, 1, 1, 1}));
    qdx_Device_Test_Signal_Generator_t testSignal{};
    params.copyToTestSignalGenerator(testSignal);
    const std::vector<uint32_t> testWords = words<qdx_Device_Test_Signal_Generator_t, 2>(testSignal);
    EXPECT_EQ(testWords[0], 4u);
    float frequency = 0.0f;
    // The second word holds the bits of a float, so it is copied back into one and not converted
    // as a number. 125000.5 is exact in a float, which allows the equality check.
    std::memcpy(&frequency, &testWords[1], sizeof frequency);
    EXPECT_EQ(frequency, 125000.5f);

    RadarCWParams back;
    qdx_Device_ADC_Config_t msb{};
    // The rate has no value table, so it comes back unchanged.
    msb.sample_rate_hz = 2000000;
    msb.double_msb_time = 5; // any non-zero flag is on
    back.copyFromAdcConfig(msb);
    EXPECT_TRUE(back.adcDoubleMSB());
    EXPECT_EQ(back.samplingRate(), 2000000u);
    back.copyFromTestSignalGenerator(testSignal);
    EXPECT_EQ(back.testSignalFrequency(), 125000.5f);
    back.copyFromBasebandConfig(baseband);
    EXPECT_EQ(back.basebandGainAmplifier(), 30u);
    EXPECT_EQ(back.basebandHpCutoffFreq(), 45u);
}

TEST(RadarDeviceCWConfig, AssignResetAndComparison)
{
    DeviceInfo info;
    DeviceInfo otherInfo;
    // Built on a different DeviceInfo from the configuration it is assigned to, so that the test
    // can tell whether assign takes that pointer over. It must not: config still points to info
    // afterwards, and after the reset too.
    RadarDeviceCWConfig source(&otherInfo);
    source.params()->setDac(42);
    source.limits()->setDacMax(99);
    // Bit n - 1 stands for antenna n, so 0b101 enables antennas 1 and 3.
    source.rxAntennas()->setMask(0b101);
    source.txAntennas()->setMask(0b1);
    source.frequencyDomainAxis()->setMin(-1.0f);
    source.frequencyDomainAxis()->setMax(500.0f);
    source.frequencyDomainAxis()->setStep(0.5f);

    RadarDeviceCWConfig config(&info);
    EXPECT_TRUE(config != source);
    config.assign(source);
    EXPECT_FALSE(config != source);
    EXPECT_EQ(config.params()->dac(), 42u);
    EXPECT_EQ(config.limits()->dacMax(), 99u);
    EXPECT_EQ(config.rxAntennas()->getEnabled(), (QVector<int>{1, 3}));
    EXPECT_EQ(config.txAntennas()->getEnabled(), (QVector<int>{1}));
    EXPECT_EQ(config.frequencyDomainAxis()->min(), -1.0f);
    EXPECT_EQ(config.frequencyDomainAxis()->max(), 500.0f);
    EXPECT_EQ(config.frequencyDomainAxis()->step(), 0.5f);
    EXPECT_EQ(config.deviceInfo(), &info);

    // Limits and axis are not part of the comparison; antennas are.
    config.limits()->setDacMax(5);
    config.frequencyDomainAxis()->setMax(1.0f);
    EXPECT_FALSE(config != source);
    config.txAntennas()->setMask(0b10);
    EXPECT_TRUE(config != source);
    // Restores the TX mask first, so that the next difference can only come from the RX mask.
    config.txAntennas()->setMask(0b1);
    config.rxAntennas()->setMask(0b1);
    EXPECT_TRUE(config != source);

    config.reset();
    // The comparison does not look at limits or axis, so those are checked separately below to
    // show that the reset covers them.
    EXPECT_FALSE(config != RadarDeviceCWConfig(&info));
    EXPECT_EQ(config.limits()->dacMax(), 4294967295u);
    EXPECT_EQ(config.rxAntennas()->mask(), 0u);
    EXPECT_EQ(config.frequencyDomainAxis()->step(), 0.0f);
    EXPECT_EQ(config.deviceInfo(), &info);
}
