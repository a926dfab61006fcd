/*
 * Owns the user settings as a member, so the returned pointer lives as long as this object.
 */
#include <Core/CoreConfiguration.h>

CoreConfiguration::CoreConfiguration(QObject* parent) : QObject(parent), m_userSettings(this) {}

CoreConfiguration::~CoreConfiguration() = default;

CoreUserSettings* CoreConfiguration::userSettings()
{
    return &m_userSettings;
}
