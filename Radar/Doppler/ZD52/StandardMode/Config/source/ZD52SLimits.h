/*
 * Declares a QObject that carries five min/max pairs as Qt properties, so that views can bind to
 * them and follow changes. Getters return the stored fields, setters store and notify, and the two
 * bulk operations fill all ten fields through those setters. The object only holds the bounds;
 * applying them to a setting is up to whoever reads them.
 */
#pragma once
// The Doppler board's limits for the current pulse and frame settings.

#include <QObject>

#include <cstdint>

#include "qdx/device_doppler.h"

// A QObject cannot be copied or assigned with =, which is why values move between instances
// through assign() while each instance keeps its own parent and connections.
class ZD52SLimits : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        uint8_t minTxPowerLevel READ minTxPowerLevel WRITE setMinTxPowerLevel NOTIFY minTxPowerLevelChanged)
    Q_PROPERTY(
        uint8_t maxTxPowerLevel READ maxTxPowerLevel WRITE setMaxTxPowerLevel NOTIFY maxTxPowerLevelChanged)
    Q_PROPERTY(
        uint16_t minAbbGainIndex READ minAbbGainIndex WRITE setMinAbbGainIndex NOTIFY minAbbGainIndexChanged)
    Q_PROPERTY(
        uint16_t maxAbbGainIndex READ maxAbbGainIndex WRITE setMaxAbbGainIndex NOTIFY maxAbbGainIndexChanged)
    Q_PROPERTY(
        uint16_t minNumOfSamples READ minNumOfSamples WRITE setMinNumOfSamples NOTIFY minNumOfSamplesChanged)
    Q_PROPERTY(
        uint16_t maxNumOfSamples READ maxNumOfSamples WRITE setMaxNumOfSamples NOTIFY maxNumOfSamplesChanged)
    Q_PROPERTY(float minPulseRepetitionTimeS READ minPulseRepetitionTimeS WRITE setMinPulseRepetitionTimeS
                   NOTIFY minPulseRepetitionTimeSChanged)
    Q_PROPERTY(float maxPulseRepetitionTimeS READ maxPulseRepetitionTimeS WRITE setMaxPulseRepetitionTimeS
                   NOTIFY maxPulseRepetitionTimeSChanged)
    Q_PROPERTY(float minFrameRepetitionTimeS READ minFrameRepetitionTimeS WRITE setMinFrameRepetitionTimeS
                   NOTIFY minFrameRepetitionTimeSChanged)
    Q_PROPERTY(float maxFrameRepetitionTimeS READ maxFrameRepetitionTimeS WRITE setMaxFrameRepetitionTimeS
                   NOTIFY maxFrameRepetitionTimeSChanged)

public:
    // A non-null parent deletes this object along with itself; explicit keeps a QObject pointer
    // from converting silently into a limits object.
    explicit ZD52SLimits(QObject* parent = nullptr);

    // The getters read without a lock, so they belong on the thread that runs the setters.
    uint8_t minTxPowerLevel() const { return m_minTxPowerLevel; }
    uint8_t maxTxPowerLevel() const { return m_maxTxPowerLevel; }
    uint16_t minAbbGainIndex() const { return m_minAbbGainIndex; }
    uint16_t maxAbbGainIndex() const { return m_maxAbbGainIndex; }
    uint16_t minNumOfSamples() const { return m_minNumOfSamples; }
    uint16_t maxNumOfSamples() const { return m_maxNumOfSamples; }
    float minPulseRepetitionTimeS() const { return m_minPulseRepetitionTimeS; }
    float maxPulseRepetitionTimeS() const { return m_maxPulseRepetitionTimeS; }
    float minFrameRepetitionTimeS() const { return m_minFrameRepetitionTimeS; }
    float maxFrameRepetitionTimeS() const { return m_maxFrameRepetitionTimeS; }

    // A setter accepts whatever its type can hold and does not look at the other bound. Raising
    // [0, 0] to [10, 20] with the minimum first passes through 10 and 0, so a listener may briefly
    // see a minimum above the maximum.
    void setMinTxPowerLevel(uint8_t value);
    void setMaxTxPowerLevel(uint8_t value);
    void setMinAbbGainIndex(uint16_t value);
    void setMaxAbbGainIndex(uint16_t value);
    void setMinNumOfSamples(uint16_t value);
    void setMaxNumOfSamples(uint16_t value);
    void setMinPulseRepetitionTimeS(float value);
    void setMaxPulseRepetitionTimeS(float value);
    void setMinFrameRepetitionTimeS(float value);
    void setMaxFrameRepetitionTimeS(float value);

    // Only fields that differ from other's lead to a signal here; other itself is not changed.
    void assign(const ZD52SLimits& other);
    // The ten fields of an SDK limits record, through the setters so that
    // the sliders bound to them follow.
    void copyFrom(const qdx_Velume_Limits_t& record);

signals:
    // The signals carry no value: a slot calls the getter, which returns the new value by then.
    void minTxPowerLevelChanged();
    void maxTxPowerLevelChanged();
    void minAbbGainIndexChanged();
    void maxAbbGainIndexChanged();
    void minNumOfSamplesChanged();
    void maxNumOfSamplesChanged();
    void minPulseRepetitionTimeSChanged();
    void maxPulseRepetitionTimeSChanged();
    void minFrameRepetitionTimeSChanged();
    void maxFrameRepetitionTimeSChanged();

private:
    // Until the first fill every pair reads as the range [0, 0]. Filling a field with 0 then gives
    // no signal, since nothing changes.
    uint8_t m_minTxPowerLevel = 0;
    uint8_t m_maxTxPowerLevel = 0;
    uint16_t m_minAbbGainIndex = 0;
    uint16_t m_maxAbbGainIndex = 0;
    uint16_t m_minNumOfSamples = 0;
    uint16_t m_maxNumOfSamples = 0;
    float m_minPulseRepetitionTimeS = 0.0f;
    float m_maxPulseRepetitionTimeS = 0.0f;
    float m_minFrameRepetitionTimeS = 0.0f;
    float m_maxFrameRepetitionTimeS = 0.0f;
};
