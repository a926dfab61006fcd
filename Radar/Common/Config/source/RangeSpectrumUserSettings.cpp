/*
 * Keeps the range-spectrum settings in step with the device's sample count and turns them into the
 * SDK's record. Values come in through the property setters, the callbacks of toJsonNode or
 * setNumSamples, and copyTo hands them on. The stored sample count links the methods:
 * resetToDefault and setNumSamples derive sizes from it, and checkOptimalSettings measures an FFT
 * size against it.
 */
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/Common/Config/PowerOfTwo.h>
#include <Radar/Common/Config/SpectrumTypeTables.h>

#include <QDebug>
#include <algorithm>

namespace
{
constexpr uint32_t kDefaultFftSize = 256;
constexpr uint32_t kFallbackScaleType = 20; // SCALE_TYPE_DECIBEL_20LOG

using PowerOfTwo::isPowerOfTwo;
using PowerOfTwo::nextPowerOfTwo;
} // namespace

RangeSpectrumUserSettings::RangeSpectrumUserSettings(QObject* parent) : QObject(parent)
{
    // The sample count is still 0 here, so the FFT and the window both start at 256.
    resetToDefault();
}

void RangeSpectrumUserSettings::setIsLinearFftMagnitude(bool value)
{
    if (m_isLinearFftMagnitude == value)
        return;
    m_isLinearFftMagnitude = value;
    emit isLinearFftMagnitudeChanged();
}

void RangeSpectrumUserSettings::setAxisYMax(float value)
{
    if (m_axisYMax == value)
        return;
    m_axisYMax = value;
    emit axisYMaxChanged();
}

void RangeSpectrumUserSettings::setIsPolygonLineType(bool value)
{
    if (m_isPolygonLineType == value)
        return;
    m_isPolygonLineType = value;
    emit isPolygonLineTypeChanged();
}

void RangeSpectrumUserSettings::resetToDefault()
{
    m_fftConfig.setMeanRemoval(true);
    m_fftConfig.setNormalizedWindow(true);
    // The FFT may be longer than the window: with 64 samples the FFT gets 256 and the window 64.
    m_fftConfig.setSize(std::max(m_numSamples, kDefaultFftSize));
    m_fftConfig.setType(QStringLiteral("FFT_TYPE_R2C"));
    WindowConfig* window = m_fftConfig.window();
    window->setAttenuationDB(0.0f);
    window->setScale(1.0f);
    window->setSize(m_numSamples == 0 ? kDefaultFftSize : m_numSamples);
    window->setType(QStringLiteral("Blackmann Harris"));
    m_outputScaleType = QStringLiteral("SCALE_TYPE_DECIBEL_20LOG");
    m_threshold = 1e-6f;
    setIsPolygonLineType(false);
    // Must agree with the decibel scale text set above, since setNumSamples derives that text from
    // this flag again.
    setIsLinearFftMagnitude(false);
    setAxisYMax(0.0f);
}

bool RangeSpectrumUserSettings::checkOptimalSettings(int fftSize) const
{
    // The 64-bit type keeps 4 x numSamples from wrapping. For 64 samples the sizes 64 to 256 pass;
    // before any configuration, with 0 samples, just 0 does.
    const auto size = static_cast<uint64_t>(static_cast<uint32_t>(fftSize));
    return m_numSamples <= size && size <= 4ull * m_numSamples;
}

void RangeSpectrumUserSettings::setNumSamples(uint32_t numSamples, uint32_t numChirps)
{
    m_numSamples = numSamples;
    m_numChirps = numChirps;
    if (isPowerOfTwo(numSamples))
    {
        // A power-of-two count only ever raises the FFT size, so a larger choice of the user
        // survives: 128 samples leave an FFT of 256 alone, 512 raise it to 512.
        if (m_fftConfig.size() < numSamples)
            m_fftConfig.setSize(numSamples);
    }
    else
    {
        // Any other count replaces the FFT size, even one that was already large enough.
        m_fftConfig.setSize(nextPowerOfTwo(numSamples));
    }
    m_fftConfig.window()->setSize(numSamples);
    // The linear flag reaches the scale text here, not in its setter, so a toggled flag changes
    // what copyTo sends after the next call of this method.
    m_outputScaleType = m_isLinearFftMagnitude ? QStringLiteral("SCALE_TYPE_LINEAR")
                                               : QStringLiteral("SCALE_TYPE_DECIBEL_20LOG");
}

void RangeSpectrumUserSettings::copyTo(qdx_RS_Config_t& out) const
{
    out.threshold = m_threshold;
    const auto& table = SpectrumTypeTables::outputScaleTypes();
    const auto it = table.constFind(m_outputScaleType);
    if (it == table.constEnd())
    {
        qWarning()
            << "Current output scale type from configuration does not fit into any defined type by SDK";
        out.output_scale_type = kFallbackScaleType;
    }
    else
    {
        out.output_scale_type = it.value();
    }
    m_fftConfig.copyTo(out.fft_config);
    out.num_chirps = m_numChirps;
}

std::unique_ptr<IJSONConfigurationNode> RangeSpectrumUserSettings::toJsonNode()
{
    // The callbacks capture this, so the node must not be used after the settings object is gone.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("range_spectrum"));
    node->addChild(m_fftConfig.toJsonNode());
    node->addChild(ConfigNodes::value<QString>(
        QStringLiteral("output_scale_type"), [this](const QString& v) { m_outputScaleType = v; },
        [this] { return m_outputScaleType; },
        [](const QString& v)
        {
            // Checks against the table that copyTo searches, so a text accepted here does not end
            // in the fallback.
            return SpectrumTypeTables::outputScaleTypes().contains(v)
                       ? QString()
                       : QStringLiteral("Invalid value: %1").arg(v);
        }));
    node->addChild(ConfigNodes::value<float>(
        QStringLiteral("threshold"), [this](const float& v) { m_threshold = v; },
        [this] { return m_threshold; }));
    node->addChild(ConfigNodes::value<float>(
        QStringLiteral("axis_y_max"), [this](const float& v) { setAxisYMax(v); },
        [this] { return m_axisYMax; }));
    node->addChild(ConfigNodes::value<bool>(
        QStringLiteral("is_linear_magnitude"), [this](const bool& v) { setIsLinearFftMagnitude(v); },
        [this] { return m_isLinearFftMagnitude; }));
    node->addChild(ConfigNodes::value<bool>(
        QStringLiteral("is_polygon_line_type"), [this](const bool& v) { setIsPolygonLineType(v); },
        [this] { return m_isPolygonLineType; }));
    return node;
}
