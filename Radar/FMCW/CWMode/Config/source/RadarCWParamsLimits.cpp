/*
 * Expands one macro into ten setters and copies a whole set of limits through them. Because assign
 * uses the same setters as other callers, a receiver's signals fire just for the bounds that
 * really differ. A setter looks at its own field and does not compare a minimum with its maximum,
 * so keeping a pair in order is up to the caller.
 */
#include <Radar/FMCW/CWMode/Config/RadarCWParamsLimits.h>

RadarCWParamsLimits::RadarCWParamsLimits(QObject* parent) : QObject(parent) {}

// Stores value and emits signal only on a change.
#define CW_LIMIT_SETTER(setter, member, signal)                                                              \
    void RadarCWParamsLimits::setter(decltype(member) value)                                                 \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit signal();                                                                                       \
    }

// decltype(member) gives the parameter the field's own type, float or uint32_t, so it has to match
// the declaration in the header. The comparison is exact, without a tolerance for floats.
CW_LIMIT_SETTER(setRfCenterFrequencyMin, m_rfCenterFrequencyMin, rfCenterFrequencyChanged)
CW_LIMIT_SETTER(setRfCenterFrequencyMax, m_rfCenterFrequencyMax, rfCenterFrequencyChanged)
CW_LIMIT_SETTER(setDacMin, m_dacMin, dacChanged)
CW_LIMIT_SETTER(setDacMax, m_dacMax, dacChanged)
CW_LIMIT_SETTER(setTestSignalFrequencyMin, m_testSignalFrequencyMin, testSignalFrequencyChanged)
CW_LIMIT_SETTER(setTestSignalFrequencyMax, m_testSignalFrequencyMax, testSignalFrequencyChanged)
CW_LIMIT_SETTER(setRxNumSamplesMin, m_rxNumSamplesMin, rxNumSamplesChanged)
CW_LIMIT_SETTER(setRxNumSamplesMax, m_rxNumSamplesMax, rxNumSamplesChanged)
CW_LIMIT_SETTER(setSamplingRateMin, m_samplingRateMin, samplingRateChanged)
CW_LIMIT_SETTER(setSamplingRateMax, m_samplingRateMax, samplingRateChanged)

#undef CW_LIMIT_SETTER

void RadarCWParamsLimits::assign(const RadarCWParamsLimits& other)
{
    // Both bounds of a pair emit the same signal. If both DAC bounds differ, dacChanged fires
    // twice, and the first time a listener sees the new minimum beside the old maximum.
    setRfCenterFrequencyMin(other.m_rfCenterFrequencyMin);
    setRfCenterFrequencyMax(other.m_rfCenterFrequencyMax);
    setDacMin(other.m_dacMin);
    setDacMax(other.m_dacMax);
    setTestSignalFrequencyMin(other.m_testSignalFrequencyMin);
    setTestSignalFrequencyMax(other.m_testSignalFrequencyMax);
    setRxNumSamplesMin(other.m_rxNumSamplesMin);
    setRxNumSamplesMax(other.m_rxNumSamplesMax);
    setSamplingRateMin(other.m_samplingRateMin);
    setSamplingRateMax(other.m_samplingRateMax);
}
