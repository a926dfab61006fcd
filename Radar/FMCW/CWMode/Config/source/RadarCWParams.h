/*
 * Keeps one set of CW parameters as properties with change signals, so a view can bind to them
 * while the manager copies them between configurations. Values are held as readable numbers and
 * texts, and SDK codes appear only in the records that the copy methods fill or read. Every field
 * has its own signal, guiParamChanged covers them all, and adcParamsChanged singles out the
 * changes that can move the sampling-rate limits. The setters do not validate; the checks belong
 * to the JSON nodes from toJsonNode.
 */
#pragma once
// The CW emission and receive-chain parameters edited in the CW view, with
// their conversions to and from the SDK's configuration records.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include <qdx/device_cw.h>

// A declaration is enough for the return type of toJsonNode; code that destroys the returned
// pointer must include the full class.
class JSONConfigurationObject;

// As a QObject it cannot be copied, so values pass between instances through assign, which keeps
// each object's connections.
class RadarCWParams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float rfCenterFrequency READ rfCenterFrequency WRITE setRfCenterFrequency NOTIFY
                   rfCenterFrequencyChanged)
    Q_PROPERTY(uint dac READ dac WRITE setDac NOTIFY dacChanged)
    Q_PROPERTY(uint dutyCycle READ dutyCycle WRITE setDutyCycle NOTIFY dutyCycleChanged)
    Q_PROPERTY(
        QString testSignalMode READ testSignalMode WRITE setTestSignalMode NOTIFY testSignalModeChanged)
    Q_PROPERTY(float testSignalFrequency READ testSignalFrequency WRITE setTestSignalFrequency NOTIFY
                   testSignalFrequencyChanged)
    Q_PROPERTY(uint rxNumSamples READ rxNumSamples WRITE setRxNumSamples NOTIFY rxNumSamplesChanged)
    Q_PROPERTY(uint samplingRate READ samplingRate WRITE setSamplingRate NOTIFY samplingRateChanged)
    Q_PROPERTY(uint basebandGainHighPass READ basebandGainHighPass WRITE setBasebandGainHighPass NOTIFY
                   basebandGainHighPassChanged)
    Q_PROPERTY(uint basebandHpCutoffFreq READ basebandHpCutoffFreq WRITE setBasebandHpCutoffFreq NOTIFY
                   basebandHpCutoffFreqChanged)
    Q_PROPERTY(uint basebandAafCutoffFreq READ basebandAafCutoffFreq WRITE setBasebandAafCutoffFreq NOTIFY
                   basebandAafCutoffFreqChanged)
    Q_PROPERTY(uint basebandGainAmplifier READ basebandGainAmplifier WRITE setBasebandGainAmplifier NOTIFY
                   basebandGainAmplifierChanged)
    Q_PROPERTY(
        uint adcSamplingTime READ adcSamplingTime WRITE setAdcSamplingTime NOTIFY adcSamplingTimeChanged)
    Q_PROPERTY(QString adcNumOfConversions READ adcNumOfConversions WRITE setAdcNumOfConversions NOTIFY
                   adcNumOfConversionsChanged)
    Q_PROPERTY(QString adcOversamplingFactor READ adcOversamplingFactor WRITE setAdcOversamplingFactor NOTIFY
                   adcOversamplingFactorChanged)
    Q_PROPERTY(bool adcDoubleMSB READ adcDoubleMSB WRITE setAdcDoubleMSB NOTIFY adcDoubleMSBChanged)

public:
    explicit RadarCWParams(QObject* parent = nullptr);

    float rfCenterFrequency() const { return m_rfCenterFrequency; }
    uint32_t dac() const { return m_dac; }
    uint32_t dutyCycle() const { return m_dutyCycle; }
    // The text is a key of the test signal table, not an SDK code.
    QString testSignalMode() const { return m_testSignalMode; }
    float testSignalFrequency() const { return m_testSignalFrequency; }
    uint32_t rxNumSamples() const { return m_rxNumSamples; }
    uint32_t samplingRate() const { return m_samplingRate; }
    uint32_t basebandGainHighPass() const { return m_basebandGainHighPass; }
    uint32_t basebandHpCutoffFreq() const { return m_basebandHpCutoffFreq; }
    uint32_t basebandAafCutoffFreq() const { return m_basebandAafCutoffFreq; }
    uint32_t basebandGainAmplifier() const { return m_basebandGainAmplifier; }
    uint32_t adcSamplingTime() const { return m_adcSamplingTime; }
    QString adcNumOfConversions() const { return m_adcNumOfConversions; }
    QString adcOversamplingFactor() const { return m_adcOversamplingFactor; }
    bool adcDoubleMSB() const { return m_adcDoubleMSB; }

    // Each setter stores and signals only a change; no range is checked.
    void setRfCenterFrequency(float value);
    void setDac(uint32_t value);
    void setDutyCycle(uint32_t value);
    // Any text is stored; one that is not in the table shows up only later, as a warning in
    // copyToTestSignalGenerator.
    void setTestSignalMode(const QString& value);
    void setTestSignalFrequency(float value);
    void setRxNumSamples(uint32_t value);
    // Does not raise adcParamsChanged, which lets the limits handler call it without starting
    // itself again.
    void setSamplingRate(uint32_t value);
    void setBasebandGainHighPass(uint32_t value);
    void setBasebandHpCutoffFreq(uint32_t value);
    void setBasebandAafCutoffFreq(uint32_t value);
    void setBasebandGainAmplifier(uint32_t value);
    // This setter and the three after it also raise adcParamsChanged, so a connected manager may
    // adjust the sampling rate before the call returns.
    void setAdcSamplingTime(uint32_t value);
    void setAdcNumOfConversions(const QString& value);
    void setAdcOversamplingFactor(const QString& value);
    void setAdcDoubleMSB(bool value);

    // Through the setters, the sampling rate last.
    void assign(const RadarCWParams& other);
    // The two frequencies count as different only beyond 0.001 Hz.
    bool operator!=(const RadarCWParams& other) const;

    // A value missing from its table is sent as code 0 with a warning.
    void copyToAdcConfig(qdx_Device_ADC_Config_t& adc) const;
    void copyToBasebandConfig(qdx_Device_Baseband_Config_t& baseband) const;
    // Looks up only the mode; the frequency is copied as it is.
    void copyToTestSignalGenerator(qdx_Device_Test_Signal_Generator_t& testSignal) const;
    // Through the setters; a code missing from its table gives 0 or the
    // empty text.
    void copyFromAdcConfig(const qdx_Device_ADC_Config_t& adc);
    void copyFromBasebandConfig(const qdx_Device_Baseband_Config_t& baseband);
    // Sets the mode before the frequency, so a listener to the mode may still read the old
    // frequency.
    void copyFromTestSignalGenerator(const qdx_Device_Test_Signal_Generator_t& testSignal);

    // The object "cw_scene" with the parameters' members, bound to this
    // object; it must not outlive it.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    // The field signals carry no value; receivers read the property, which is already updated when
    // the signal arrives.
    void rfCenterFrequencyChanged();
    void dacChanged();
    void dutyCycleChanged();
    void testSignalModeChanged();
    void testSignalFrequencyChanged();
    void rxNumSamplesChanged();
    void samplingRateChanged();
    void basebandGainHighPassChanged();
    void basebandHpCutoffFreqChanged();
    void basebandAafCutoffFreqChanged();
    void basebandGainAmplifierChanged();
    void adcSamplingTimeChanged();
    void adcNumOfConversionsChanged();
    void adcOversamplingFactorChanged();
    void adcDoubleMSBChanged();
    // After every change of any field.
    void guiParamChanged();
    // After a change of an ADC field, following guiParamChanged.
    void adcParamsChanged();

private:
    // In Hz. Between about 17.2 and 34.4 GHz a float moves in steps of 2048 Hz, so closer
    // frequencies become the same stored value.
    float m_rfCenterFrequency = 0.0f;
    uint32_t m_dac = 1;
    // Starts at the upper bound that the JSON validator is given.
    uint32_t m_dutyCycle = 100;
    // The initial text should be a table key, because codeOrWarn matches the exact text; the same
    // goes for the other text fields.
    QString m_testSignalMode = QStringLiteral("Off");
    float m_testSignalFrequency = 0.0f;
    // Also drives the range spectrum: RadarCWConfig::updateDerivedData passes this count on.
    uint32_t m_rxNumSamples = 2;
    // In Hz. The 0 lasts until a rate is set or until the limits handler raises it to a minimum
    // above 0.
    uint32_t m_samplingRate = 0;
    // The numeric settings from here to m_adcSamplingTime are table keys as well, so an initial
    // value changed to a number outside its table would be sent as code 0.
    uint32_t m_basebandGainHighPass = 18;
    uint32_t m_basebandHpCutoffFreq = 20;
    uint32_t m_basebandAafCutoffFreq = 600;
    uint32_t m_basebandGainAmplifier = 0;
    uint32_t m_adcSamplingTime = 50;
    QString m_adcNumOfConversions = QStringLiteral("No tracking");
    QString m_adcOversamplingFactor = QStringLiteral("Off");
    bool m_adcDoubleMSB = false;
};
