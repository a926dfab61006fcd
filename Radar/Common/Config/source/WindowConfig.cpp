/*
 * Holds the window parameters of an FFT stage and converts them for the SDK. The type is kept as
 * text, which the setter stores unchecked; the file validator and copyTo both consult the window
 * table, the first to refuse unknown names and the second to get the number. Loading runs through
 * the setters, so bound views follow a loaded file.
 */
#include <Radar/Common/Config/WindowConfig.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/Common/Config/SpectrumTypeTables.h>

#include <QDebug>

namespace
{
// Window lengths the program stores: 0 before any configuration, the sample
// count of a configuration afterwards.
constexpr uint32_t kMaxWindowSize = 8192;
// Must stay equal to the number of "Blackman" in SpectrumTypeTables::windowTypes().
constexpr uint32_t kFallbackWindowType = 4; // Blackman
} // namespace

WindowConfig::WindowConfig(QObject* parent) : QObject(parent) {}

void WindowConfig::setType(const QString& value)
{
    if (m_type == value)
        return;
    m_type = value;
    emit typeChanged();
}

void WindowConfig::setSize(uint32_t value)
{
    if (m_size == value)
        return;
    m_size = value;
    emit sizeChanged();
}

void WindowConfig::setAttenuationDB(float value)
{
    if (m_attenuationDB == value)
        return;
    m_attenuationDB = value;
    emit attenuationDBChanged();
}

void WindowConfig::setScale(float value)
{
    if (m_scale == value)
        return;
    m_scale = value;
    emit scaleChanged();
}

void WindowConfig::copyTo(qdx_Window_Config_t& out) const
{
    const auto& table = SpectrumTypeTables::windowTypes();
    // The type has no text until setType is called, so a freshly built object takes the fallback
    // branch.
    const auto it = table.constFind(m_type);
    if (it == table.constEnd())
    {
        qWarning() << "Current window type from configuration does not fit into any defined type by SDK";
        out.type = kFallbackWindowType;
    }
    else
    {
        out.type = it.value();
    }
    out.size = m_size;
    out.attenuation_db = m_attenuationDB;
    out.scale = m_scale;
}

std::unique_ptr<IJSONConfigurationNode> WindowConfig::toJsonNode()
{
    // The callbacks capture this, so the node must not be used once this object is gone.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("window_config"));
    node->addChild(ConfigNodes::value<float>(
        QStringLiteral("attenuation_db"), [this](const float& v) { setAttenuationDB(v); },
        [this] { return m_attenuationDB; }));
    node->addChild(ConfigNodes::value<float>(
        QStringLiteral("scale"), [this](const float& v) { setScale(v); }, [this] { return m_scale; }));
    // The limit of 8192 guards sizes from a file; setSize itself has none. Zero is allowed because
    // it is the size before any configuration.
    node->addChild(ConfigNodes::value<unsigned int>(
        QStringLiteral("size"), [this](const unsigned int& v) { setSize(v); }, [this] { return m_size; },
        ConfigNodes::inRange<unsigned int>(0u, kMaxWindowSize)));
    node->addChild(ConfigNodes::value<QString>(
        QStringLiteral("type"), [this](const QString& v) { setType(v); }, [this] { return m_type; },
        [](const QString& v)
        {
            // Uses the same exact, case-sensitive lookup as copyTo, so "hamming" is refused while
            // "Hamming" passes.
            return SpectrumTypeTables::windowTypes().contains(v) ? QString()
                                                                 : QStringLiteral("Invalid value: %1").arg(v);
        }));
    return node;
}
