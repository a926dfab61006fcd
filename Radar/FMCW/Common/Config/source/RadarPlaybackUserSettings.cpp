/*
 * Keeps the replay speed, offers the list of selectable speeds to QML and maps the speed to a
 * "playback" JSON object. That object is optional: when the document lacks it, validation passes
 * and reading changes nothing. The list of speeds is checked in the JSON validator, not in the
 * setter.
 */
#include <Radar/FMCW/Common/Config/RadarPlaybackUserSettings.h>

#include <Radar/Common/Config/ConfigNodes.h>

#include <Core/JSONConfigurationObject.h>

#include <QJsonObject>

namespace
{
// Settings documents saved before the speed was kept lack the member; they
// stay valid and keep the default speed.
class OptionalObject : public JSONConfigurationObject
{
public:
    using JSONConfigurationObject::JSONConfigurationObject;
    void readFromJson(const QJsonObject& parent) override
    {
        // Skipping the read leaves the current speed as it is, which is 1 on an object whose speed
        // was not changed before.
        if (parent.contains(name()))
            JSONConfigurationObject::readFromJson(parent);
    }
    QString validateJson(const QJsonObject& parent, QStringList path) const override
    {
        // An empty text means no error. A member that is present gets the full base-class
        // validation.
        return parent.contains(name()) ? JSONConfigurationObject::validateJson(parent, path) : QString();
    }
};
} // namespace

RadarPlaybackUserSettings::RadarPlaybackUserSettings(QObject* parent) : QObject(parent) {}

void RadarPlaybackUserSettings::setPlaybackSpeed(int value)
{
    if (m_playbackSpeed == value)
        return;
    m_playbackSpeed = value;
    emit playbackSpeedChanged();
}

QVariantList RadarPlaybackUserSettings::speedList()
{
    QVariantList list;
    for (int speed : speeds())
        list.append(speed);
    return list;
}

std::unique_ptr<JSONConfigurationObject> RadarPlaybackUserSettings::toJsonNode()
{
    std::unique_ptr<JSONConfigurationObject> node =
        std::make_unique<OptionalObject>(QStringLiteral("playback"));
    // A speed of 4 passes, while 3 is refused with "Invalid value: 3".
    node->addChild(ConfigNodes::value<int>(
        QStringLiteral("playback_speed"), [this](const int& v) { setPlaybackSpeed(v); },
        [this] { return m_playbackSpeed; },
        [](const int& v)
        { return speeds().contains(v) ? QString() : QStringLiteral("Invalid value: %1").arg(v); }));
    return node;
}
