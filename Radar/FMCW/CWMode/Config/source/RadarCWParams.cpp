/*
 * Holds the CW parameters as the user sees them and translates them to and from SDK records and
 * JSON. Changes go through setters that ignore equal values and otherwise signal, whether they
 * come from the GUI, from another object, from the board or from a file. Value tables map readable
 * keys to SDK codes on the way out and codes to keys on the way back. Ranges and table membership
 * are checked only by the validators of the JSON nodes, so a setter accepts values that a file may
 * not contain.
 */
#include <Radar/FMCW/CWMode/Config/RadarCWParams.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/FMCW/CWMode/Config/RadarCWValueTables.h>

#include <QDebug>
#include <cmath>
#include <type_traits>

namespace
{
// Every change of a field signals the field, then guiParamChanged; an ADC
// field also signals adcParamsChanged, so the manager can refresh the
// sampling-rate limits.
template <typename T> bool store(T& member, const T& value)
{
    // Ends signal loops: when a listener writes the same value back, nothing is stored and nothing
    // is emitted. Floats are compared exactly here, unlike in operator!=.
    if (member == value)
        return false;
    member = value;
    return true;
}

// Builds a validator for a JSON node: an empty text accepts the value, any other text is the
// reason for refusing it.
template <typename T> std::function<QString(const T&)> nonNegative()
{
    return [](const T& v)
    {
        // Decided at compile time per type; comparing an unsigned value with 0 would be a test
        // that cannot fail.
        if constexpr (std::is_unsigned_v<T>)
        {
            // An unsigned member holds no negative value; the JSON layer
            // already refuses negative numbers for it as a type error.
            Q_UNUSED(v)
            return QString();
        }
        else
        {
            // NaN is refused too, because NaN >= 0 is false.
            return v >= T(0) ? QString() : QStringLiteral("Value must be greater or equal 0");
        }
    };
}

// Builds a validator that accepts exact table keys only; a number between two keys is refused, not
// rounded.
template <typename Key> std::function<QString(const Key&)> keyOf(const RadarCWValueTable<Key>& table)
{
    // The table is captured by reference, so it must outlive the validator and with it the JSON
    // node that holds it.
    return [&table](const Key& v)
    { return table.contains(v) ? QString() : QStringLiteral("Invalid value: %1").arg(v); };
}

// Looks up the SDK code for a key. A missing key only logs the warning and the conversion goes on,
// so callers get no failure to react to.
template <typename Key>
uint32_t codeOrWarn(const RadarCWValueTable<Key>& table, const Key& key, const char* warning)
{
    bool found = false;
    const uint32_t code = table.code(key, &found);
    if (!found)
        qWarning().noquote() << warning;
    return code;
}
} // namespace

// The value is stored before the signals go out, so a listener that reads the property already
// gets the new one. The specific signal precedes guiParamChanged, and both are skipped when
// nothing changed.
#define CW_PARAM_SETTER(setter, type, member, signal)                                                        \
    void RadarCWParams::setter(type value)                                                                   \
    {                                                                                                        \
        if (!store(member, value))                                                                           \
            return;                                                                                          \
        emit signal();                                                                                       \
        emit guiParamChanged();                                                                              \
    }

// adcParamsChanged comes last, after the field's own listeners have run. In the GUI copy it leads
// to RadarCWConfig::onGuiAdcParamsChanged, which may change the sampling rate before this setter
// returns.
#define CW_ADC_PARAM_SETTER(setter, type, member, signal)                                                    \
    void RadarCWParams::setter(type value)                                                                   \
    {                                                                                                        \
        if (!store(member, value))                                                                           \
            return;                                                                                          \
        emit signal();                                                                                       \
        emit guiParamChanged();                                                                              \
        emit adcParamsChanged();                                                                             \
    }

RadarCWParams::RadarCWParams(QObject* parent) : QObject(parent) {}

// The sampling rate uses the plain macro although it is part of the ADC record: the limits handler
// itself calls setSamplingRate, and with the ADC variant each clamping would start that handler
// again.
CW_PARAM_SETTER(setRfCenterFrequency, float, m_rfCenterFrequency, rfCenterFrequencyChanged)
CW_PARAM_SETTER(setDac, uint32_t, m_dac, dacChanged)
CW_PARAM_SETTER(setDutyCycle, uint32_t, m_dutyCycle, dutyCycleChanged)
CW_PARAM_SETTER(setTestSignalMode, const QString&, m_testSignalMode, testSignalModeChanged)
CW_PARAM_SETTER(setTestSignalFrequency, float, m_testSignalFrequency, testSignalFrequencyChanged)
CW_PARAM_SETTER(setRxNumSamples, uint32_t, m_rxNumSamples, rxNumSamplesChanged)
CW_PARAM_SETTER(setSamplingRate, uint32_t, m_samplingRate, samplingRateChanged)
CW_PARAM_SETTER(setBasebandGainHighPass, uint32_t, m_basebandGainHighPass, basebandGainHighPassChanged)
CW_PARAM_SETTER(setBasebandHpCutoffFreq, uint32_t, m_basebandHpCutoffFreq, basebandHpCutoffFreqChanged)
CW_PARAM_SETTER(setBasebandAafCutoffFreq, uint32_t, m_basebandAafCutoffFreq, basebandAafCutoffFreqChanged)
CW_PARAM_SETTER(setBasebandGainAmplifier, uint32_t, m_basebandGainAmplifier, basebandGainAmplifierChanged)
CW_ADC_PARAM_SETTER(setAdcSamplingTime, uint32_t, m_adcSamplingTime, adcSamplingTimeChanged)
CW_ADC_PARAM_SETTER(setAdcNumOfConversions, const QString&, m_adcNumOfConversions, adcNumOfConversionsChanged)
CW_ADC_PARAM_SETTER(setAdcOversamplingFactor, const QString&, m_adcOversamplingFactor,
                    adcOversamplingFactorChanged)
CW_ADC_PARAM_SETTER(setAdcDoubleMSB, bool, m_adcDoubleMSB, adcDoubleMSBChanged)

#undef CW_PARAM_SETTER
#undef CW_ADC_PARAM_SETTER

void RadarCWParams::assign(const RadarCWParams& other)
{
    // Fields change one at a time, so listeners called in between see a mix of old and new values.
    // Fields that are already equal stay silent, and assigning an identical object emits nothing.
    setRfCenterFrequency(other.m_rfCenterFrequency);
    setDac(other.m_dac);
    setDutyCycle(other.m_dutyCycle);
    setTestSignalMode(other.m_testSignalMode);
    setTestSignalFrequency(other.m_testSignalFrequency);
    setRxNumSamples(other.m_rxNumSamples);
    setBasebandGainHighPass(other.m_basebandGainHighPass);
    setBasebandHpCutoffFreq(other.m_basebandHpCutoffFreq);
    setBasebandAafCutoffFreq(other.m_basebandAafCutoffFreq);
    setBasebandGainAmplifier(other.m_basebandGainAmplifier);
    // From here on each changed field may move the rate. If the old rate is 5000 and the new ADC
    // settings allow at most 3000, it becomes 3000 for a moment, until the final setter writes the
    // assigned rate.
    setAdcSamplingTime(other.m_adcSamplingTime);
    setAdcNumOfConversions(other.m_adcNumOfConversions);
    setAdcOversamplingFactor(other.m_adcOversamplingFactor);
    setAdcDoubleMSB(other.m_adcDoubleMSB);
    // Last, so that a clamping triggered by the ADC fields above is replaced
    // by the assigned rate.
    setSamplingRate(other.m_samplingRate);
}

bool RadarCWParams::operator!=(const RadarCWParams& other) const
{
    // The tolerance matters for small frequencies only: 100 and 100.0005 count as equal. From
    // 16384 Hz upwards neighbouring floats are already more than 0.001 apart, so there any two
    // distinct values differ.
    const auto differs = [](float a, float b)
    { return std::abs(static_cast<double>(a) - static_cast<double>(b)) > 0.001; };
    return differs(m_rfCenterFrequency, other.m_rfCenterFrequency) ||
           differs(m_testSignalFrequency, other.m_testSignalFrequency) || m_dac != other.m_dac ||
           m_dutyCycle != other.m_dutyCycle || m_testSignalMode != other.m_testSignalMode ||
           m_rxNumSamples != other.m_rxNumSamples || m_samplingRate != other.m_samplingRate ||
           m_basebandGainHighPass != other.m_basebandGainHighPass ||
           m_basebandHpCutoffFreq != other.m_basebandHpCutoffFreq ||
           m_basebandAafCutoffFreq != other.m_basebandAafCutoffFreq ||
           m_basebandGainAmplifier != other.m_basebandGainAmplifier ||
           m_adcSamplingTime != other.m_adcSamplingTime ||
           m_adcNumOfConversions != other.m_adcNumOfConversions ||
           m_adcOversamplingFactor != other.m_adcOversamplingFactor || m_adcDoubleMSB != other.m_adcDoubleMSB;
}

// Fills the record from the stored values; a field not assigned here keeps what the caller had in
// it, which is why onGuiAdcParamsChanged starts from a zeroed record.
void RadarCWParams::copyToAdcConfig(qdx_Device_ADC_Config_t& adc) const
{
    using namespace RadarCWValueTables;
    adc.sample_rate_hz = m_samplingRate;
    // The SDK field is a number; copyFromAdcConfig turns it back by testing for nonzero.
    adc.double_msb_time = m_adcDoubleMSB ? 1u : 0u;
    // The member holds the text shown to the user, and the SDK gets the code listed for it.
    adc.tracking = codeOrWarn(
        conversions(), m_adcNumOfConversions,
        "Current adc tracking value from configuration does not fit into any value defined by SDK");
    adc.sample_time = codeOrWarn(
        samplingTime(), m_adcSamplingTime,
        "Current sampling time value from configuration does not fit into any value defined by SDK");
    adc.oversampling = codeOrWarn(
        oversampling(), m_adcOversamplingFactor,
        "Current oversampling value from configuration does not fit into any value defined by SDK");
}

void RadarCWParams::copyToBasebandConfig(qdx_Device_Baseband_Config_t& baseband) const
{
    using namespace RadarCWValueTables;
    // All four values are table keys, not codes; each warning names the setting that had no match,
    // as the record alone would not show it.
    baseband.vga_gain = codeOrWarn(
        amplifierGain(), m_basebandGainAmplifier,
        "Current gain amplifier value from configuration does not fit into any value defined by SDK");
    baseband.hp_gain = codeOrWarn(
        highPassGain(), m_basebandGainHighPass,
        "Current gain high pass value from configuration does not fit into any value defined by SDK");
    baseband.hp_cutoff = codeOrWarn(
        highPassCutoff(), m_basebandHpCutoffFreq,
        "Current high pass cutoff value from configuration does not fit into any value defined by SDK");
    baseband.aaf_cutoff =
        codeOrWarn(antiAliasCutoff(), m_basebandAafCutoffFreq,
                   "Current aaf cutoff value from configuration does not fit into any value defined by SDK");
}

void RadarCWParams::copyToTestSignalGenerator(qdx_Device_Test_Signal_Generator_t& testSignal) const
{
    testSignal.mode =
        codeOrWarn(RadarCWValueTables::testSignalMode(), m_testSignalMode,
                   "Current mode value from configuration does not fit into any value defined by SDK");
    // The frequency has no table and is passed on unchanged, whatever the mode is.
    testSignal.frequency_hz = m_testSignalFrequency;
}

void RadarCWParams::copyFromAdcConfig(const qdx_Device_ADC_Config_t& adc)
{
    using namespace RadarCWValueTables;
    setSamplingRate(adc.sample_rate_hz);
    // Any nonzero value reads as true and is written back as 1, so a 2 from the board would not
    // survive a round trip.
    setAdcDoubleMSB(adc.double_msb_time != 0);
    setAdcNumOfConversions(conversions().key(adc.tracking));
    setAdcSamplingTime(samplingTime().key(adc.sample_time));
    setAdcOversamplingFactor(oversampling().key(adc.oversampling));
}

void RadarCWParams::copyFromBasebandConfig(const qdx_Device_Baseband_Config_t& baseband)
{
    using namespace RadarCWValueTables;
    // These setters do not raise adcParamsChanged, so reading the baseband record leaves the
    // sampling-rate limits alone.
    setBasebandAafCutoffFreq(antiAliasCutoff().key(baseband.aaf_cutoff));
    setBasebandHpCutoffFreq(highPassCutoff().key(baseband.hp_cutoff));
    setBasebandGainAmplifier(amplifierGain().key(baseband.vga_gain));
    setBasebandGainHighPass(highPassGain().key(baseband.hp_gain));
}

void RadarCWParams::copyFromTestSignalGenerator(const qdx_Device_Test_Signal_Generator_t& testSignal)
{
    // The mode is stored as its table text, which is also the form that goes into the
    // configuration file.
    setTestSignalMode(RadarCWValueTables::testSignalMode().key(testSignal.mode));
    setTestSignalFrequency(testSignal.frequency_hz);
}

// Builds a tree that works both ways: each node has a getter for writing a document and a setter
// for reading one, both working on this object. Values read from a file therefore signal just like
// edits in the GUI.
std::unique_ptr<JSONConfigurationObject> RadarCWParams::toJsonNode()
{
    using namespace RadarCWValueTables;
    using ConfigNodes::value;

    auto scene = std::make_unique<JSONConfigurationObject>(QStringLiteral("cw_scene"));
    // The test v > 0 refuses zero, negative numbers and NaN.
    scene->addChild(value<float>(
        QStringLiteral("center_frequency_Hz"), [this](const float& v) { setRfCenterFrequency(v); },
        [this] { return m_rfCenterFrequency; },
        [](const float& v)
        { return v > 0.0f ? QString() : QStringLiteral("Value must be greater than 0"); }));
    scene->addChild(value<unsigned int>(
        QStringLiteral("dac"), [this](const unsigned int& v) { setDac(v); }, [this] { return m_dac; },
        nonNegative<unsigned int>()));
    // The bounds are enforced on file input only; setDutyCycle(150) would be stored as it is.
    scene->addChild(value<unsigned int>(
        QStringLiteral("duty_cycle"), [this](const unsigned int& v) { setDutyCycle(v); },
        [this] { return m_dutyCycle; }, ConfigNodes::inRange<unsigned int>(0u, 100u)));
    // No validator is given, so the node places no restriction of its own on the count.
    scene->addChild(value<unsigned int>(
        QStringLiteral("rx_num_samples"), [this](const unsigned int& v) { setRxNumSamples(v); },
        [this] { return m_rxNumSamples; }));

    auto testSignal = std::make_unique<JSONConfigurationObject>(QStringLiteral("test_signal"));
    testSignal->addChild(value<QString>(
        QStringLiteral("mode"), [this](const QString& v) { setTestSignalMode(v); },
        [this] { return m_testSignalMode; }, keyOf(RadarCWValueTables::testSignalMode())));
    testSignal->addChild(value<float>(
        QStringLiteral("frequency"), [this](const float& v) { setTestSignalFrequency(v); },
        [this] { return m_testSignalFrequency; }, nonNegative<float>()));
    // The local pointer is empty after the move, so children have to be added to the group before
    // this step.
    scene->addChild(std::move(testSignal));

    auto baseband = std::make_unique<JSONConfigurationObject>(QStringLiteral("baseband"));
    // File values in this group must be keys of the same tables copyToBasebandConfig uses, so an
    // accepted file always finds its codes there.
    baseband->addChild(value<unsigned int>(
        QStringLiteral("gain_hp"), [this](const unsigned int& v) { setBasebandGainHighPass(v); },
        [this] { return m_basebandGainHighPass; }, keyOf(highPassGain())));
    baseband->addChild(value<unsigned int>(
        QStringLiteral("cutoff_frequency"), [this](const unsigned int& v) { setBasebandHpCutoffFreq(v); },
        [this] { return m_basebandHpCutoffFreq; }, keyOf(highPassCutoff())));
    baseband->addChild(value<unsigned int>(
        QStringLiteral("aaf_cutoff_frequency"),
        [this](const unsigned int& v) { setBasebandAafCutoffFreq(v); },
        [this] { return m_basebandAafCutoffFreq; }, keyOf(antiAliasCutoff())));
    baseband->addChild(value<unsigned int>(
        QStringLiteral("gain_amplifier"), [this](const unsigned int& v) { setBasebandGainAmplifier(v); },
        [this] { return m_basebandGainAmplifier; }, keyOf(amplifierGain())));
    scene->addChild(std::move(baseband));

    auto adc = std::make_unique<JSONConfigurationObject>(QStringLiteral("adc"));
    // Each setter in this group that changes its value raises adcParamsChanged, so loading into
    // the GUI copy may refresh the limits several times.
    adc->addChild(value<unsigned int>(
        QStringLiteral("sampling_time"), [this](const unsigned int& v) { setAdcSamplingTime(v); },
        [this] { return m_adcSamplingTime; }, keyOf(samplingTime())));
    adc->addChild(value<QString>(
        QStringLiteral("num_of_conversions"), [this](const QString& v) { setAdcNumOfConversions(v); },
        [this] { return m_adcNumOfConversions; }, keyOf(conversions())));
    adc->addChild(value<QString>(
        QStringLiteral("oversampling_factor"), [this](const QString& v) { setAdcOversamplingFactor(v); },
        [this] { return m_adcOversamplingFactor; }, keyOf(oversampling())));
    // Needs no validator, as both values are valid.
    adc->addChild(value<bool>(
        QStringLiteral("double_msb"), [this](const bool& v) { setAdcDoubleMSB(v); },
        [this] { return m_adcDoubleMSB; }));
    scene->addChild(std::move(adc));

    // Added after the adc group, whose setters can lead to clamping; a reader that visits the
    // children in order sets the rate last, as assign does.
    scene->addChild(value<unsigned int>(
        QStringLiteral("sampling_rate"), [this](const unsigned int& v) { setSamplingRate(v); },
        [this] { return m_samplingRate; }, nonNegative<unsigned int>()));
    return scene;
}
