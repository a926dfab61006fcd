/*
 * Stores the chirp and frame values and tells listeners when one changes. Each setter compares,
 * stores and then emits, so a slot already reads the new value. Both assign() and the callbacks of
 * the JSON node go through these setters, which gives copying and loading the same signals as a
 * direct call. The setters check no ranges; the only check in this code is the one on the MIMO
 * mode in the JSON node.
 */
#include <Radar/FMCW/Common/Config/RadarDeviceParameters.h>

#include <Radar/Common/Config/ConfigNodes.h>

#include <Core/JSONConfigurationObject.h>

RadarDeviceParameters::RadarDeviceParameters(QObject* parent) : QObject(parent) {}

void RadarDeviceParameters::setNumSamplesPerChirp(uint32_t value)
{
    // Without this test a copy of identical parameters would notify every bound view again.
    if (m_numSamplesPerChirp == value)
        return;
    m_numSamplesPerChirp = value;
    emit numSamplesPerChirpChanged();
}

void RadarDeviceParameters::setNumChirpsPerFrame(uint32_t value)
{
    if (m_numChirpsPerFrame == value)
        return;
    m_numChirpsPerFrame = value;
    emit numChirpsPerFrameChanged();
}

void RadarDeviceParameters::setFrameRepetitionTimeS(float value)
{
    // Exact float comparison, so even a change in the last bit is stored and announced. NaN never
    // equals itself and would emit on each call.
    if (m_frameRepetitionTimeS == value)
        return;
    m_frameRepetitionTimeS = value;
    emit frameRepetitionTimeSChanged();
}

void RadarDeviceParameters::setLowerFrequencyHz(uint64_t value)
{
    // Hertz values need 64 bits: 60 GHz is 60000000000, while 32 unsigned bits end at 4294967295.
    if (m_lowerFrequencyHz == value)
        return;
    m_lowerFrequencyHz = value;
    emit lowerFrequencyHzChanged();
}

void RadarDeviceParameters::setUpperFrequencyHz(uint64_t value)
{
    if (m_upperFrequencyHz == value)
        return;
    m_upperFrequencyHz = value;
    emit upperFrequencyHzChanged();
}

void RadarDeviceParameters::setChirpRepetitionTimeS(float value)
{
    if (m_chirpRepetitionTimeS == value)
        return;
    m_chirpRepetitionTimeS = value;
    emit chirpRepetitionTimeSChanged();
}

void RadarDeviceParameters::setPulseRepetitionTimeS(float value)
{
    if (m_pulseRepetitionTimeS == value)
        return;
    m_pulseRepetitionTimeS = value;
    emit pulseRepetitionTimeSChanged();
}

void RadarDeviceParameters::setMimoMode(const QString& value)
{
    if (m_mimoMode == value)
        return;
    m_mimoMode = value;
    emit mimoModeChanged();
}

void RadarDeviceParameters::setChirpTime(float value)
{
    if (m_chirpTime == value)
        return;
    m_chirpTime = value;
    emit chirpTimeChanged();
}

// Emits one signal per value that differs, in the order below, so a slot that reads several values
// during the copy can see old and new ones mixed. A listener needing a consistent set should wait
// until the call returns.
void RadarDeviceParameters::assign(const RadarDeviceParameters& other)
{
    setNumSamplesPerChirp(other.m_numSamplesPerChirp);
    setNumChirpsPerFrame(other.m_numChirpsPerFrame);
    setFrameRepetitionTimeS(other.m_frameRepetitionTimeS);
    setLowerFrequencyHz(other.m_lowerFrequencyHz);
    setUpperFrequencyHz(other.m_upperFrequencyHz);
    setChirpRepetitionTimeS(other.m_chirpRepetitionTimeS);
    setPulseRepetitionTimeS(other.m_pulseRepetitionTimeS);
    setMimoMode(other.m_mimoMode);
    setChirpTime(other.m_chirpTime);
}

std::unique_ptr<JSONConfigurationObject> RadarDeviceParameters::toJsonNode()
{
    using ConfigNodes::value;
    // The callbacks added below capture this object, so the node must not be used after it is
    // destroyed.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("radar_device_parameters"));
    node->addChild(value<unsigned int>(
        QStringLiteral("num_samples_per_chirp"), [this](const unsigned int& v) { setNumSamplesPerChirp(v); },
        [this] { return m_numSamplesPerChirp; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("num_chirps_per_frame"), [this](const unsigned int& v) { setNumChirpsPerFrame(v); },
        [this] { return m_numChirpsPerFrame; }));
    node->addChild(value<float>(
        QStringLiteral("frame_repetition_time_s"), [this](const float& v) { setFrameRepetitionTimeS(v); },
        [this] { return m_frameRepetitionTimeS; }));
    // Kept as an integer throughout, because a float near 60 GHz can only step in units of 4096
    // Hz.
    node->addChild(value<uint64_t>(
        QStringLiteral("lower_frequency_hz"), [this](const uint64_t& v) { setLowerFrequencyHz(v); },
        [this] { return m_lowerFrequencyHz; }));
    node->addChild(value<uint64_t>(
        QStringLiteral("upper_frequency_hz"), [this](const uint64_t& v) { setUpperFrequencyHz(v); },
        [this] { return m_upperFrequencyHz; }));
    node->addChild(value<float>(
        QStringLiteral("chirp_repetition_time_s"), [this](const float& v) { setChirpRepetitionTimeS(v); },
        [this] { return m_chirpRepetitionTimeS; }));
    node->addChild(value<float>(
        QStringLiteral("pulse_repetition_time_s"), [this](const float& v) { setPulseRepetitionTimeS(v); },
        [this] { return m_pulseRepetitionTimeS; }));
    // The fourth argument is the validator: an empty result accepts the text, and anything else is
    // the error message. Only the exact lower-case words pass, and setMimoMode() itself does not
    // repeat the check.
    node->addChild(value<QString>(
        QStringLiteral("mimo_mode"), [this](const QString& v) { setMimoMode(v); },
        [this] { return m_mimoMode; },
        [](const QString& v)
        {
            // The conditional binds more loosely than the two comparisons joined by ||, so either
            // word selects the empty result.
            return v == QLatin1String("off") || v == QLatin1String("tdm") ? QString()
                                                                          : QStringLiteral("Invalid value");
        }));
    node->addChild(value<float>(
        QStringLiteral("chirp_time"), [this](const float& v) { setChirpTime(v); },
        [this] { return m_chirpTime; }));
    return node;
}
