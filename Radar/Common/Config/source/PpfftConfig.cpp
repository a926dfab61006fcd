/*
 * Holds the FFT settings of one stage and carries them two ways: toJsonNode ties them to a
 * configuration file, copyTo fills the SDK record. The setters take any value and signal only real
 * changes; limits are checked by the JSON nodes alone. The type is kept as text and is translated
 * through SpectrumTypeTables when the record is filled.
 */
#include <Radar/Common/Config/PpfftConfig.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/Common/Config/SpectrumTypeTables.h>

#include <QDebug>

namespace
{
// FFT lengths the program stores: the options offer up to 4096 and a
// configuration's sample count rounds up to the next power of two.
constexpr uint32_t kMinFftSize = 2;
// The next power of two lies strictly above the count, so 4096 samples already need 8192.
constexpr uint32_t kMaxFftSize = 8192;
constexpr uint32_t kFallbackFftType = 1; // FFT_TYPE_R2C
} // namespace

PpfftConfig::PpfftConfig(QObject* parent) : QObject(parent) {}

void PpfftConfig::setType(const QString& value)
{
    if (m_type == value)
        return;
    m_type = value;
    emit typeChanged();
}

void PpfftConfig::setSize(uint32_t value)
{
    if (m_size == value)
        return;
    m_size = value;
    emit sizeChanged();
}

void PpfftConfig::setMeanRemoval(bool value)
{
    if (m_meanRemoval == value)
        return;
    m_meanRemoval = value;
    emit meanRemovalEnabledChanged();
}

void PpfftConfig::setNormalizedWindow(bool value)
{
    if (m_normalizedWindow == value)
        return;
    m_normalizedWindow = value;
    emit isNormalizedWindowChanged();
}

void PpfftConfig::copyTo(qdx_PPFFT_Config_t& out) const
{
    const auto& table = SpectrumTypeTables::fftTypes();
    const auto it = table.constFind(m_type);
    // setType does not check its text, so an unknown or still empty type can get here; the record
    // then receives the fallback and a warning is logged.
    if (it == table.constEnd())
    {
        qWarning() << "Current fft type from configuration does not fit into any defined type by SDK";
        out.fft_type = kFallbackFftType;
    }
    else
    {
        out.fft_type = it.value();
    }
    out.fft_size = m_size;
    out.mean_removal = m_meanRemoval ? 1 : 0;
    m_window.copyTo(out.window);
    out.is_normalized_window = m_normalizedWindow ? 1 : 0;
}

// The nodes call back into this object through the captured this, so it has to outlive the
// returned tree.
std::unique_ptr<JSONConfigurationObject> PpfftConfig::toJsonNode()
{
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("fft_config"));
    node->addChild(m_window.toJsonNode());
    node->addChild(ConfigNodes::value<bool>(
        QStringLiteral("is_normalized_window"), [this](const bool& v) { setNormalizedWindow(v); },
        [this] { return m_normalizedWindow; }));
    node->addChild(ConfigNodes::value<bool>(
        QStringLiteral("mean_removal_enabled"), [this](const bool& v) { setMeanRemoval(v); },
        [this] { return m_meanRemoval; }));
    // The range applies to values from JSON: 1 or 8193 yields an error text, while setSize would
    // store either.
    node->addChild(ConfigNodes::value<unsigned int>(
        QStringLiteral("size"), [this](const unsigned int& v) { setSize(v); }, [this] { return m_size; },
        ConfigNodes::inRange<unsigned int>(kMinFftSize, kMaxFftSize)));
    node->addChild(ConfigNodes::value<QString>(
        QStringLiteral("type"), [this](const QString& v) { setType(v); }, [this] { return m_type; },
        [](const QString& v)
        {
            return SpectrumTypeTables::fftTypes().contains(v) ? QString()
                                                              : QStringLiteral("Invalid type: %1").arg(v);
        }));
    return node;
}
