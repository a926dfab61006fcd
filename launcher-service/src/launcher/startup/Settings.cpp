#include "launcher/startup/Settings.h"

#include <cstdlib>

namespace launcher
{

Settings Settings::fromEnvironment()
{
    Settings s;
    if (const char* v = std::getenv("QKV_SERVICE_INSTALLER_ID"); v && *v)
        s.serviceInstallerId = v;
    if (const char* v = std::getenv("QKV_LAUNCHER2_INSTALLER_ID"); v && *v)
        s.launcher2InstallerId = v;
    return s;
}

} // namespace launcher
