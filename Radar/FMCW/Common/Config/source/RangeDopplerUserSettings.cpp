/*
 * Holds the range-Doppler view settings: the two FFT configurations, the color and amplitude
 * thresholds, the output scale and the antenna pair on display. setNumSamples() fits the FFT and
 * window sizes to the frame shape and remembers that shape for resetToDefault() and
 * checkOptimalSettings(). The antenna updates take numbers counted from 1 but store indexes
 * counted from 0. copyTo() fills the library's configuration structure, and toJsonNode() exposes
 * the settings that are saved, which include neither the frame shape nor the antenna choice.
 */
#include <Radar/FMCW/Common/Config/RangeDopplerUserSettings.h>

#include <QdxParser/QdxParser.h>
#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/Common/Config/PowerOfTwo.h>

#include <Core/JSONConfigurationObject.h>

#include <algorithm>

namespace
{
// Lower bound for the FFT sizes on a reset, and the window size used while no sample or chirp
// count is known.
constexpr uint32_t kDefaultFftSize = 256;

using PowerOfTwo::isPowerOfTwo;
using PowerOfTwo::nextPowerOfTwo;

// A power of two is kept unless the FFT is shorter; any other count rounds
// up to the next power of two.
void adaptFftSize(PpfftConfig& fft, uint32_t count)
{
    // A count of 100 sets the size to 128 even if it was 256 before. A count of 64 leaves 256
    // alone, and 512 raises it to 512.
    if (!isPowerOfTwo(count))
        fft.setSize(nextPowerOfTwo(count));
    else if (fft.size() < count)
        fft.setSize(count);
}

// Antenna numbers 1 and 3 become indexes 0 and 2.
QVector<int> toZeroBased(const QVector<int>& numbers)
{
    QVector<int> indexes;
    indexes.reserve(numbers.size());
    for (int number : numbers)
        indexes.append(number - 1);
    return indexes;
}
} // namespace

RangeDopplerUserSettings::RangeDopplerUserSettings(QObject* parent)
    : QObject(parent), m_outputScaleType(QStringLiteral("SCALE_TYPE_DECIBEL_20LOG"))
{
    // Does not touch the output scale type, which is why the initializer list sets it.
    resetToDefault();
}

void RangeDopplerUserSettings::setCurrentRxIndex(int value)
{
    if (m_currentRxIndex == value)
        return;
    m_currentRxIndex = value;
    emit isCurrentRxIndexChanged();
}

void RangeDopplerUserSettings::setCurrentTxIndex(int value)
{
    if (m_currentTxIndex == value)
        return;
    m_currentTxIndex = value;
    emit isCurrentTxIndexChanged();
}

void RangeDopplerUserSettings::setColorThreshold(int value)
{
    if (m_colorThreshold == value)
        return;
    m_colorThreshold = value;
    emit colorThresholdChanged();
}

void RangeDopplerUserSettings::updateRxActiveIndexes(const QVector<int>& numbers)
{
    m_activeRxIndexes = toZeroBased(numbers);
    // The selection survives while its antenna stays active. Numbers 2 and 3 give indexes 1 and 2,
    // so a current index of 0 moves to 1. An empty list leaves the selection alone.
    if (!m_activeRxIndexes.isEmpty() && !m_activeRxIndexes.contains(m_currentRxIndex))
        setCurrentRxIndex(m_activeRxIndexes.first());
}

void RangeDopplerUserSettings::updateTxActiveIndexes(const QVector<int>& numbers)
{
    m_activeTxIndexes = toZeroBased(numbers);
    if (!m_activeTxIndexes.isEmpty() && !m_activeTxIndexes.contains(m_currentTxIndex))
        setCurrentTxIndex(m_activeTxIndexes.first());
}

// Makes at most one change per call. Receivers come first; a transmitter is switched only when no
// other receiver is active, as with receivers {0} and transmitters {0, 1}. If neither list offers
// an alternative, nothing happens.
void RangeDopplerUserSettings::switchToAnotherAntenna()
{
    for (int index : qAsConst(m_activeRxIndexes))
    {
        if (index != m_currentRxIndex)
        {
            setCurrentRxIndex(index);
            return;
        }
    }
    for (int index : qAsConst(m_activeTxIndexes))
    {
        if (index != m_currentTxIndex)
        {
            setCurrentTxIndex(index);
            return;
        }
    }
}

bool RangeDopplerUserSettings::checkOptimalSettings(int rangeFftSize, int dopplerFftSize) const
{
    // Widened to signed 64 bits so that four times a 32-bit count cannot overflow and negative
    // sizes compare correctly.
    const auto range = static_cast<int64_t>(rangeFftSize);
    const auto doppler = static_cast<int64_t>(dopplerFftSize);
    const auto samples = static_cast<int64_t>(m_numSamples);
    const auto chirps = static_cast<int64_t>(m_numChirps);
    // Each FFT may be one to four times as long as its data: 64 samples accept 64 to 256 but not
    // 512.
    return samples <= range && range <= 4 * samples && chirps <= doppler && doppler <= 4 * chirps;
}

void RangeDopplerUserSettings::resetToDefault()
{
    setColorThreshold(-90);

    m_dopplerFft.setNormalizedWindow(true);
    m_dopplerFft.setMeanRemoval(true);
    // 64 chirps give an FFT of 256 with a window of 64; with no chirps known, both are 256.
    m_dopplerFft.setSize(std::max(m_numChirps, kDefaultFftSize));
    m_dopplerFft.setType(QStringLiteral("FFT_TYPE_C2C"));
    WindowConfig* dopplerWindow = m_dopplerFft.window();
    // The Chebyshev window is shaped by its sidelobe attenuation, so it needs a value here; the
    // Blackman-Harris window below has fixed coefficients and gets 0.
    dopplerWindow->setAttenuationDB(100.0f);
    dopplerWindow->setScale(1.0f);
    dopplerWindow->setSize(m_numChirps == 0 ? kDefaultFftSize : m_numChirps);
    dopplerWindow->setType(QStringLiteral("Chebyshev"));

    m_rangeFft.setNormalizedWindow(true);
    m_rangeFft.setMeanRemoval(true);
    m_rangeFft.setSize(std::max(m_numSamples, kDefaultFftSize));
    m_rangeFft.setType(QStringLiteral("FFT_TYPE_R2C"));
    WindowConfig* rangeWindow = m_rangeFft.window();
    rangeWindow->setAttenuationDB(0.0f);
    rangeWindow->setScale(1.0f);
    rangeWindow->setSize(m_numSamples == 0 ? kDefaultFftSize : m_numSamples);
    rangeWindow->setType(QStringLiteral("Blackmann Harris"));

    m_threshold = 1e-6f;
}

void RangeDopplerUserSettings::setNumSamples(uint32_t numSamples, uint32_t numChirps)
{
    m_numSamples = numSamples;
    m_numChirps = numChirps;
    adaptFftSize(m_rangeFft, numSamples);
    adaptFftSize(m_dopplerFft, numChirps);
    // The window follows the data, not the FFT: 100 samples give a window of 100 inside an FFT of
    // 128.
    m_rangeFft.window()->setSize(numSamples);
    m_dopplerFft.window()->setSize(numChirps);
}

void RangeDopplerUserSettings::copyTo(qdx_RDM_Config_t& out) const
{
    out.threshold = m_threshold;
    // Preset so that a defined scale is written even if the parser leaves the variable untouched.
    qdx_Math_Scale_Type_t scale = QDX_MATH_SCALE_TYPE_DECIBEL_20LOG;
    QdxParser::parseOutputScaleType(m_outputScaleType, scale);
    out.output_scale_type = static_cast<uint32_t>(scale);
    m_rangeFft.copyTo(out.range_fft_config);
    m_dopplerFft.copyTo(out.doppler_fft_config);
}

std::unique_ptr<JSONConfigurationObject> RangeDopplerUserSettings::toJsonNode()
{
    using ConfigNodes::value;
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("range_doppler"));
    auto rangeFft = m_rangeFft.toJsonNode();
    // Both nodes come from the same PpfftConfig method, so they are renamed to stay distinct under
    // one parent.
    rangeFft->setName(QStringLiteral("range_fft_config"));
    node->addChild(std::move(rangeFft));
    auto dopplerFft = m_dopplerFft.toJsonNode();
    dopplerFft->setName(QStringLiteral("doppler_fft_config"));
    node->addChild(std::move(dopplerFft));
    node->addChild(value<int>(
        QStringLiteral("color_threshold"), [this](const int& v) { setColorThreshold(v); },
        [this] { return m_colorThreshold; }));
    // Stored directly, without a signal, unlike the color threshold above, whose setter notifies
    // the view.
    node->addChild(value<float>(
        QStringLiteral("threshold"), [this](const float& v) { m_threshold = v; },
        [this] { return m_threshold; }));
    node->addChild(value<QString>(
        QStringLiteral("output_scale_type"), [this](const QString& v) { m_outputScaleType = v; },
        [this] { return m_outputScaleType; },
        [](const QString& v) {
            return QdxParser::isOutputScaleType(v) ? QString() : QStringLiteral("Invalid value: %1").arg(v);
        }));
    return node;
}
