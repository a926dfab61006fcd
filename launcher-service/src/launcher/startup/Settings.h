#pragma once

#include <string>

namespace launcher
{

// Values that installations may set; read from the environment at start.
struct Settings
{
    // Installer id of the service's own install record.
    std::string serviceInstallerId = "QuendrixLauncherService2";
    // Installer id of the companion launcher product.
    std::string launcher2InstallerId = "QuendrixMarvantaLauncher";

    // QKV_SERVICE_INSTALLER_ID and QKV_LAUNCHER2_INSTALLER_ID override the
    // defaults when set.
    static Settings fromEnvironment();
};

} // namespace launcher
