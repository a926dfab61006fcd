#pragma once
// Addresses and limits of the one-shot tasks. Installations (and tests) set
// them through QKV_* environment variables; the defaults are the suite's.
#include <chrono>
#include <filesystem>
#include <string>

namespace launcher_tasks
{

struct TaskSettings
{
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

    static TaskSettings fromEnvironment();
};

} // namespace launcher_tasks
