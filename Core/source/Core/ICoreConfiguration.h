#pragma once

#include <Core/CoreExport.h>

class CoreUserSettings;

// The host's configuration as the modules see it.
class SORVAN_CORE_EXPORT ICoreConfiguration
{
public:
    virtual ~ICoreConfiguration();
    virtual CoreUserSettings* userSettings() = 0;
};
