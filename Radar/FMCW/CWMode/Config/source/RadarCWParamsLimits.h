/*
 * Holds five pairs of bounds as Qt properties, so that QML bindings can follow them when another
 * board brings other limits. A new object starts with open ranges, from zero to the largest value
 * of the type, and the setters replace these one bound at a time. Whole sets are copied with
 * assign, which passes through the setters and so notifies as they do. Values are stored here and
 * not applied to any parameter.
 */
#pragma once
// The ranges the chip allows for the CW parameters; a minimum and its
// maximum share one change signal.

#include <QObject>
#include <cstdint>
#include <limits>

class RadarCWParamsLimits : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float rfCenterFrequencyMin READ rfCenterFrequencyMin WRITE setRfCenterFrequencyMin NOTIFY
                   rfCenterFrequencyChanged)
    Q_PROPERTY(float rfCenterFrequencyMax READ rfCenterFrequencyMax WRITE setRfCenterFrequencyMax NOTIFY
                   rfCenterFrequencyChanged)
    Q_PROPERTY(uint dacMin READ dacMin WRITE setDacMin NOTIFY dacChanged)
    Q_PROPERTY(uint dacMax READ dacMax WRITE setDacMax NOTIFY dacChanged)
    Q_PROPERTY(uint samplingRateMin READ samplingRateMin WRITE setSamplingRateMin NOTIFY samplingRateChanged)
    Q_PROPERTY(uint samplingRateMax READ samplingRateMax WRITE setSamplingRateMax NOTIFY samplingRateChanged)
    Q_PROPERTY(uint rxNumSamplesMin READ rxNumSamplesMin WRITE setRxNumSamplesMin NOTIFY rxNumSamplesChanged)
    Q_PROPERTY(uint rxNumSamplesMax READ rxNumSamplesMax WRITE setRxNumSamplesMax NOTIFY rxNumSamplesChanged)
    Q_PROPERTY(float testSignalFrequencyMin READ testSignalFrequencyMin WRITE setTestSignalFrequencyMin NOTIFY
                   testSignalFrequencyChanged)
    Q_PROPERTY(float testSignalFrequencyMax READ testSignalFrequencyMax WRITE setTestSignalFrequencyMax NOTIFY
                   testSignalFrequencyChanged)

public:
    explicit RadarCWParamsLimits(QObject* parent = nullptr);

    float rfCenterFrequencyMin() const { return m_rfCenterFrequencyMin; }
    float rfCenterFrequencyMax() const { return m_rfCenterFrequencyMax; }
    // The property system names this type uint and the code uint32_t; both are the same unsigned
    // int, so the values pass without conversion.
    uint32_t dacMin() const { return m_dacMin; }
    uint32_t dacMax() const { return m_dacMax; }
    float testSignalFrequencyMin() const { return m_testSignalFrequencyMin; }
    float testSignalFrequencyMax() const { return m_testSignalFrequencyMax; }
    uint32_t rxNumSamplesMin() const { return m_rxNumSamplesMin; }
    uint32_t rxNumSamplesMax() const { return m_rxNumSamplesMax; }
    uint32_t samplingRateMin() const { return m_samplingRateMin; }
    uint32_t samplingRateMax() const { return m_samplingRateMax; }

    // Each setter stores first and emits afterwards, so a slot that reads the getter already sees
    // the new value.
    void setRfCenterFrequencyMin(float value);
    void setRfCenterFrequencyMax(float value);
    void setDacMin(uint32_t value);
    void setDacMax(uint32_t value);
    void setTestSignalFrequencyMin(float value);
    void setTestSignalFrequencyMax(float value);
    void setRxNumSamplesMin(uint32_t value);
    void setRxNumSamplesMax(uint32_t value);
    void setSamplingRateMin(uint32_t value);
    void setSamplingRateMax(uint32_t value);

    // All ten fields through the setters, in declaration order.
    void assign(const RadarCWParamsLimits& other);

signals:
    // The signals carry no value and do not tell which bound moved; a listener has to read both
    // getters of the pair again.
    void rfCenterFrequencyChanged();
    void dacChanged();
    void testSignalFrequencyChanged();
    void rxNumSamplesChanged();
    void samplingRateChanged();

private:
    // A float has 24 significant bits, so near 24 GHz neighbouring values lie 2048 Hz apart. A
    // bound stored here can differ from the SDK's integer by up to half that step.
    float m_rfCenterFrequencyMin = 0.0f;
    // Until a real maximum is set, each finite float passes a check against this value.
    float m_rfCenterFrequencyMax = std::numeric_limits<float>::max();
    uint32_t m_dacMin = 0;
    uint32_t m_dacMax = std::numeric_limits<uint32_t>::max();
    float m_testSignalFrequencyMin = 0.0f;
    float m_testSignalFrequencyMax = std::numeric_limits<float>::max();
    uint32_t m_rxNumSamplesMin = 0;
    // The open upper bound is 4294967295, the largest uint32_t, and not 0, which would read as an
    // empty range.
    uint32_t m_rxNumSamplesMax = std::numeric_limits<uint32_t>::max();
    uint32_t m_samplingRateMin = 0;
    uint32_t m_samplingRateMax = std::numeric_limits<uint32_t>::max();
};
