/*
 * Holds the board's lower and upper bounds for five settings as observable properties. Values
 * arrive one at a time through a setter, or all ten from an SDK record or another limits object,
 * and both bulk copies go through the same setters. A setter passes its value to one shared
 * compare-and-store helper and emits its signal only if the helper reports a change. The two
 * bounds of a pair are stored independently and are not compared with each other.
 */
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SLimits.h>

#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SPropertyTypes.h>

ZD52SLimits::ZD52SLimits(QObject* parent) : QObject(parent)
{
    registerZD52SPropertyTypes();
}

namespace
{
// True when the field took a new value.
template <class T> bool store(T& field, T value)
{
    // The comparison is exact, also for floats: 0.001f followed by 0.0010001f counts as a change.
    // Stopping on equal values keeps a two-way binding from signalling in circles.
    if (field == value)
        return false;
    // Written before the caller emits, so a slot that reads the getter already sees the new value.
    field = value;
    return true;
}
} // namespace

void ZD52SLimits::setMinTxPowerLevel(uint8_t value)
{
    // With the field at 0, a first call with 5 stores and signals; a second call with 5 does
    // neither.
    if (store(m_minTxPowerLevel, value))
        emit minTxPowerLevelChanged();
}

void ZD52SLimits::setMaxTxPowerLevel(uint8_t value)
{
    if (store(m_maxTxPowerLevel, value))
        emit maxTxPowerLevelChanged();
}

void ZD52SLimits::setMinAbbGainIndex(uint16_t value)
{
    if (store(m_minAbbGainIndex, value))
        emit minAbbGainIndexChanged();
}

void ZD52SLimits::setMaxAbbGainIndex(uint16_t value)
{
    if (store(m_maxAbbGainIndex, value))
        emit maxAbbGainIndexChanged();
}

void ZD52SLimits::setMinNumOfSamples(uint16_t value)
{
    if (store(m_minNumOfSamples, value))
        emit minNumOfSamplesChanged();
}

void ZD52SLimits::setMaxNumOfSamples(uint16_t value)
{
    if (store(m_maxNumOfSamples, value))
        emit maxNumOfSamplesChanged();
}

void ZD52SLimits::setMinPulseRepetitionTimeS(float value)
{
    if (store(m_minPulseRepetitionTimeS, value))
        emit minPulseRepetitionTimeSChanged();
}

void ZD52SLimits::setMaxPulseRepetitionTimeS(float value)
{
    if (store(m_maxPulseRepetitionTimeS, value))
        emit maxPulseRepetitionTimeSChanged();
}

void ZD52SLimits::setMinFrameRepetitionTimeS(float value)
{
    if (store(m_minFrameRepetitionTimeS, value))
        emit minFrameRepetitionTimeSChanged();
}

void ZD52SLimits::setMaxFrameRepetitionTimeS(float value)
{
    if (store(m_maxFrameRepetitionTimeS, value))
        emit maxFrameRepetitionTimeSChanged();
}

// Signals go out one by one during the copy, so a slot run by an early one can still read old
// values in the fields further down.
void ZD52SLimits::assign(const ZD52SLimits& other)
{
    setMinTxPowerLevel(other.m_minTxPowerLevel);
    setMaxTxPowerLevel(other.m_maxTxPowerLevel);
    setMinAbbGainIndex(other.m_minAbbGainIndex);
    setMaxAbbGainIndex(other.m_maxAbbGainIndex);
    setMinNumOfSamples(other.m_minNumOfSamples);
    setMaxNumOfSamples(other.m_maxNumOfSamples);
    setMinPulseRepetitionTimeS(other.m_minPulseRepetitionTimeS);
    setMaxPulseRepetitionTimeS(other.m_maxPulseRepetitionTimeS);
    setMinFrameRepetitionTimeS(other.m_minFrameRepetitionTimeS);
    setMaxFrameRepetitionTimeS(other.m_maxFrameRepetitionTimeS);
}

void ZD52SLimits::copyFrom(const qdx_Velume_Limits_t& record)
{
    setMinTxPowerLevel(record.tx_power_level_min);
    setMaxTxPowerLevel(record.tx_power_level_max);
    // The record's plain gain bounds land in the AbbGainIndex pair.
    setMinAbbGainIndex(record.gain_min);
    setMaxAbbGainIndex(record.gain_max);
    setMinNumOfSamples(record.num_samples_min);
    setMaxNumOfSamples(record.num_samples_max);
    setMinPulseRepetitionTimeS(record.pulse_repetition_time_min);
    setMaxPulseRepetitionTimeS(record.pulse_repetition_time_max);
    setMinFrameRepetitionTimeS(record.frame_repetition_time_min);
    setMaxFrameRepetitionTimeS(record.frame_repetition_time_max);
}
