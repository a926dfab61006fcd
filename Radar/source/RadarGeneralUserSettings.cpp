/*
 * Builds the JSON tree of the shared radar settings from the two member objects and hands its
 * ownership to the caller.
 */
#include <Radar/RadarGeneralUserSettings.h>

#include <Core/JSONConfigurationObject.h>

RadarGeneralUserSettings::RadarGeneralUserSettings(QObject* parent)
    : QObject(parent), m_timeDomain(0.0f, 1.0f)
{
}

std::unique_ptr<JSONConfigurationObject> RadarGeneralUserSettings::userSettings()
{
    auto common = std::make_unique<JSONConfigurationObject>(QStringLiteral("common"));
    common->addChild(m_rangeSpectrum.toJsonNode());
    common->addChild(m_timeDomain.toJsonNode());
    auto radar = std::make_unique<JSONConfigurationObject>(QStringLiteral("radar"));
    // Moved in last, since common is empty afterwards.
    radar->addChild(std::move(common));
    return radar;
}
