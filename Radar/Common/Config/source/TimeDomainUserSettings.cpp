/*
 * Stores the two y limits of a time-domain chart, signals their changes and binds them to the
 * "time_domain" record of a configuration file.
 */
#include <Radar/Common/Config/TimeDomainUserSettings.h>

#include <Radar/Common/Config/ConfigNodes.h>

TimeDomainUserSettings::TimeDomainUserSettings(float axisYMin, float axisYMax, QObject* parent)
    : QObject(parent), m_axisYMin(axisYMin), m_axisYMax(axisYMax)
{
}

void TimeDomainUserSettings::setAxisYMin(float value)
{
    // Equal values end here, so a property bound in both directions does not signal endlessly.
    if (m_axisYMin == value)
        return;
    m_axisYMin = value;
    emit axisYMinChanged();
}

void TimeDomainUserSettings::setAxisYMax(float value)
{
    if (m_axisYMax == value)
        return;
    m_axisYMax = value;
    emit axisYMaxChanged();
}

std::unique_ptr<IJSONConfigurationNode> TimeDomainUserSettings::toJsonNode()
{
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("time_domain"));
    // The range of -1 to 1 belongs to the file entries; the constructor and the setters take other
    // values too.
    node->addChild(ConfigNodes::value<float>(
        QStringLiteral("axisYMax"), [this](const float& v) { setAxisYMax(v); }, [this] { return m_axisYMax; },
        ConfigNodes::inRange<float>(-1.0f, 1.0f)));
    node->addChild(ConfigNodes::value<float>(
        QStringLiteral("axisYMin"), [this](const float& v) { setAxisYMin(v); }, [this] { return m_axisYMin; },
        ConfigNodes::inRange<float>(-1.0f, 1.0f)));
    return node;
}
