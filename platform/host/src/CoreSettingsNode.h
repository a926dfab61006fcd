#pragma once

#include <memory>

class CoreUserSettings;
class JSONConfigurationObject;

// The host's own part of the user-settings document: the object "core".
std::unique_ptr<JSONConfigurationObject> coreSettingsNode(CoreUserSettings& settings);
