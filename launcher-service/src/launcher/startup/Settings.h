#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace launcher
{

// Values that installations (and tests) may set through QKV_* environment
// variables, read once at start; the defaults are the suite's.
struct Settings
{
    // Installer id of the service's own install record.
    std::string serviceInstallerId = "QuendrixLauncherService2";
    // Installer id of the companion launcher product.
    std::string launcher2InstallerId = "QuendrixMarvantaLauncher";

    // Addresses and limits of the one-shot tasks.
    std::string catalogueUrl = "https://kelvory.quendrix.com/api/v1/tools/"; // QKV_CATALOGUE_URL
    std::string notificationEndpoint = "https://kelvory.quendrix.com";       // QKV_NOTIFICATION_URL
    std::string trustedDomain = "quendrix.com";                              // QKV_TRUSTED_DOMAIN
    std::string featureIdPattern = "^(com\\.qdx\\.|com\\.quendrix\\.)";
    std::string signOnServer = "https://sso.quendrix.com"; // QKV_SIGNON_URL
    std::string artifactHost = "artifactory.quendrix.com"; // QKV_ARTIFACT_HOST
    std::string clientId = "kelvory";
    std::string redirectUri = "http://localhost:45210/quendrix-kelvory/oidc/callback";
    std::string scope = "openid profile email";
    int callbackPort = 45210;
    // Public keys that installers must be signed with; root-owned.
    std::filesystem::path trustFolder = "/etc/Quendrix_Technologies_AG/code-signing"; // QKV_TRUST_FOLDER
    std::string caBundle;                                                             // QKV_CA_BUNDLE
    std::chrono::milliseconds updatePause{3000};                                      // QKV_UPDATE_PAUSE_MS
    std::chrono::seconds requestTimeout{60};                                          // QKV_HTTP_TIMEOUT_S

    // QKV_SERVICE_INSTALLER_ID, QKV_LAUNCHER2_INSTALLER_ID and the variables
    // named above override the defaults when set (durations when they are
    // whole numbers of at least 0).
    static Settings fromEnvironment();
};

} // namespace launcher
