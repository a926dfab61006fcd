/*
 * Holds the three frame values and moves them between objects, SDK records and JSON nodes. Every
 * route in goes through the setters, which emit signals only on a real change, so views and the
 * limits recalculation follow whatever the source. Setters compare exactly, while operator!=
 * allows a small tolerance.
 */
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SFrameParams.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SPropertyTypes.h>

#include <Core/JSONConfigurationObject.h>

#include <cmath>

namespace
{
// Differ by more than 0.001 in the unit the user edits; NaN always differs.
bool differ(float a, float b, double unit)
{
    // The negated <= makes NaN count as different, because any comparison with NaN is false. Pulse
    // times of 0.0005 s and 0.000501 s differ by about 1 in microseconds and are unequal; with a
    // unit of 1.0 they would pass as equal.
    return !(std::fabs(static_cast<double>(a) - static_cast<double>(b)) * unit <= 0.001);
}

// The pulse time is edited in microseconds and spans 100 us to a few ms: a
// tolerance of 0.001 s would hide most edits of it.
constexpr double kMicroseconds = 1e6;
} // namespace

ZD52SFrameParams::ZD52SFrameParams(QObject* parent) : QObject(parent)
{
    registerZD52SPropertyTypes();
}

void ZD52SFrameParams::setFrameRepetitionRate(float value)
{
    // Stops an unchanged value from signalling again, which also ends loops between two-way
    // bindings. NaN never equals itself, so setting it always signals.
    if (m_frameRepetitionRate == value)
        return;
    m_frameRepetitionRate = value;
    emit frameRepetitionRateChanged();
    emit guiParamChanged();
}

void ZD52SFrameParams::setNumOfSamples(uint16_t value)
{
    if (m_numOfSamples == value)
        return;
    // Stored before the signals, so a directly connected slot reads the new count.
    m_numOfSamples = value;
    emit numOfSamplesChanged();
    emit guiParamChanged();
}

void ZD52SFrameParams::setPulseRepetitionTime(float value)
{
    if (m_pulseRepetitionTime == value)
        return;
    m_pulseRepetitionTime = value;
    emit pulseRepetitionTimeChanged();
    emit guiParamChanged();
}

void ZD52SFrameParams::assign(const ZD52SFrameParams& other)
{
    setFrameRepetitionRate(other.m_frameRepetitionRate);
    setNumOfSamples(other.m_numOfSamples);
    setPulseRepetitionTime(other.m_pulseRepetitionTime);
}

bool ZD52SFrameParams::operator!=(const ZD52SFrameParams& other) const
{
    return differ(m_frameRepetitionRate, other.m_frameRepetitionRate, 1.0) ||
           differ(m_pulseRepetitionTime, other.m_pulseRepetitionTime, kMicroseconds) ||
           m_numOfSamples != other.m_numOfSamples;
}

void ZD52SFrameParams::copyFrom(const qdx_Velume_Config_t& record)
{
    setFrameRepetitionRate(record.frame_repetition_rate);
    // Slots run between these setters: while the pulse time change is handled, the sample count is
    // still the old one.
    setPulseRepetitionTime(record.pulse_repetition_time);
    setNumOfSamples(record.num_samples);
}

void ZD52SFrameParams::copyTo(qdx_Velume_Config_t& record) const
{
    record.frame_repetition_rate = m_frameRepetitionRate;
    record.pulse_repetition_time = m_pulseRepetitionTime;
    // Fixed here and not read back by copyFrom, so a record with another pulse count does not keep
    // it on a round trip.
    record.num_pulses = 1;
    record.num_samples = m_numOfSamples;
}

std::unique_ptr<JSONConfigurationObject> ZD52SFrameParams::toJsonNode()
{
    using ConfigNodes::value;
    // The callbacks capture this, so the node must not be used after the object is gone. Reading a
    // file through them triggers the same signals as an edit.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("frame_params"));
    node->addChild(value<unsigned short>(
        QStringLiteral("num_of_samples"), [this](const unsigned short& v) { setNumOfSamples(v); },
        [this] { return static_cast<unsigned short>(m_numOfSamples); }));
    node->addChild(value<float>(
        QStringLiteral("frame_repetition_rate"), [this](const float& v) { setFrameRepetitionRate(v); },
        [this] { return m_frameRepetitionRate; }));
    node->addChild(value<float>(
        QStringLiteral("pulse_repetition_time"), [this](const float& v) { setPulseRepetitionTime(v); },
        [this] { return m_pulseRepetitionTime; }));
    return node;
}
