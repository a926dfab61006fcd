/*
 * Starts from a default-constructed Settings and lets each QKV_* variable overwrite one field.
 * Both helpers leave their output alone when a variable is unset or empty, so the default
 * survives.
 */
#include "launcher/startup/Settings.h"

#include <cstdlib>

namespace launcher
{
namespace
{

void text(const char* name, std::string& out)
{
    if (const char* v = std::getenv(name); v && *v)
        out = v;
}

template <class Duration> void duration(const char* name, Duration& out)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return;
    // strtoll leaves end at the first character it did not read: "250" gives 250 units, while "3s"
    // stops at the s and is ignored.
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    if (end && *end == '\0' && n >= 0)
        out = Duration(n);
}

} // namespace

Settings Settings::fromEnvironment()
{
    Settings s;
    text("QKV_SERVICE_INSTALLER_ID", s.serviceInstallerId);
    text("QKV_LAUNCHER2_INSTALLER_ID", s.launcher2InstallerId);
    text("QKV_CATALOGUE_URL", s.catalogueUrl);
    text("QKV_NOTIFICATION_URL", s.notificationEndpoint);
    text("QKV_TRUSTED_DOMAIN", s.trustedDomain);
    text("QKV_SIGNON_URL", s.signOnServer);
    text("QKV_ARTIFACT_HOST", s.artifactHost);
    // Goes through a string because text() cannot fill a path.
    std::string folder;
    text("QKV_TRUST_FOLDER", folder);
    if (!folder.empty())
        s.trustFolder = folder;
    text("QKV_CA_BUNDLE", s.caBundle);
    duration("QKV_UPDATE_PAUSE_MS", s.updatePause);
    duration("QKV_HTTP_TIMEOUT_S", s.requestTimeout);
    return s;
}

} // namespace launcher
