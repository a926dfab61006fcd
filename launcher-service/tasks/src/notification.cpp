/*
 * Asks the server whether a notification is available for a tool and, if the reply says so, shows
 * its message as a toast. toolNotificationCall drives the work: it reads the feature ID and suite
 * version from the command line, falls back to getKelvoryVersion for a missing version, sends the
 * GET and hands the body to parseNotificationReply. getKelvoryVersion relies on
 * verifyLauncher2Installation to choose which install record to read first. Failures are logged
 * rather than reported to the caller.
 */
#include "launcher_tasks/notification.h"

#include "launcher/files/Json.h"
#include "launcher_tasks/url.h"
#include "launcher_tasks/uuid_v3.h"

#include <cstdlib>
#include <utility>

namespace launcher_tasks
{
namespace
{

// The size test must come first because the subtraction is unsigned: with a shorter s it would
// wrap to a huge offset and compare would throw.
bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

bool verifyLauncher2Installation(TaskContext& ctx)
{
    if (!ctx.installRecordExists(ctx.service.settings.launcher2InstallerId))
        return false;
    const auto group =
        ctx.installValue(ctx.service.settings.launcher2InstallerId, "Inno Setup: Icon Group", nullptr);
    // Just the end of the group is compared, so a nested group such as "Tools\Marvanta Launcher"
    // passes while "Marvanta Launcher 3" does not.
    return group && endsWith(*group, "Marvanta Launcher");
}

std::string getKelvoryVersion(TaskContext& ctx)
{
    std::string version;
    if (verifyLauncher2Installation(ctx))
    {
        if (auto v = ctx.installValue(ctx.service.settings.launcher2InstallerId, "DisplayVersion", nullptr))
            version = *v;
        else
            ctx.log("Error get to Launcher registry entry.", Error);
    }
    else
    {
        ctx.log("Launcher 2.0 is not installed. Launcher 2.0 version not found.", Warning);
    }
    // Reached both when Launcher 2.0 is absent and when its DisplayVersion is missing or empty.
    // The record under serviceInstallerId is tried next, and "0.0.0" is returned if that yields
    // nothing either.
    if (version.empty())
    {
        if (auto v = ctx.installValue(ctx.service.settings.serviceInstallerId, "DisplayVersion", nullptr))
            version = *v;
        else
            ctx.log("Error get to Launcher registry entry.", Error);
    }
    return version.empty() ? "0.0.0" : version;
}

bool parseNotificationReply(const std::string& text, bool& available, std::string& message)
{
    // Reset first, so a refused reply leaves false and an empty message instead of the caller's
    // old values.
    available = false;
    message.clear();
    const auto doc = launcher::json::parseWhole(text);
    if (!doc || (!doc->is_object() && !doc->is_null()))
        return false;
    // Read into locals: a reply refused at its second field must not leave
    // the first one set.
    launcher::json::RecordReader record(*doc);
    bool readAvailable = false;
    std::string readMessage;
    if (!record.boolean("available", readAvailable) || !record.text("message", readMessage))
        return false;
    available = readAvailable;
    message = std::move(readMessage);
    return true;
}

void toolNotificationCall(TaskContext& ctx)
{
    if (!ctx.hasArgument("-notification"))
    {
        ctx.log("Tool notification parameter not found", Info);
        return;
    }
    std::string featureId, suiteVersion;
    const std::size_t count = ctx.argumentCount();
    for (std::size_t i = 1; i < ctx.service.flags.args.size(); ++i)
    {
        const std::string arg = lowerAscii(ctx.service.flags.args[i]);
        if (arg == "-featureid")
        {
            // The second test keeps args[i + 1] in range when the switch is the last argument.
            if (count < 3 || i + 1 == ctx.service.flags.args.size())
            {
                ctx.log("Insufficient command line argument parameter passed for tool feature ID.", Error);
                return;
            }
            // Taken from the original argument, not from the lowercased arg, so the value keeps
            // its case.
            featureId = ctx.service.flags.args[i + 1];
        }
        else if (arg == "-kelvoryversion")
        {
            if (count < 5 || i + 1 == ctx.service.flags.args.size())
            {
                ctx.log("Kelvory version not passed in command line argument", Error);
                return;
            }
            suiteVersion = ctx.service.flags.args[i + 1];
        }
    }
    if (suiteVersion.empty())
        suiteVersion = getKelvoryVersion(ctx);

    // The identifier goes into a header line: only its canonical form is sent.
    const char* uuidValue = std::getenv("QDX_KELVORY_UUID");
    // A missing or non-canonical value leaves the field empty but keeps its slashes: with version
    // 2.1.0 the agent contains "/2.1.0//64 Bit/windows".
    const std::string uuid = uuidValue && isCanonicalUuid(uuidValue) ? uuidValue : "";
    const std::string url = ctx.service.settings.notificationEndpoint + "/notification/" +
                            urlEncode(featureId) + ".feature.feature.jar/notification.json";
    std::string agent = "Quendrix Kelvory Launcher/" + suiteVersion + "/" + uuid + "/64 Bit/windows";
    // The version can come straight from the command line; a line break in it would split the
    // User-Agent header in two.
    if (!parseUrl(url) || agent.find_first_of("\r\n") != std::string::npos)
    {
        ctx.log("GET request to tool notification failed", Error);
        return;
    }
    HttpResponse reply;
    std::string error;
    if (!ctx.http->get(url, {"User-Agent: " + agent}, reply, &error))
    {
        ctx.log("Request to get notification.json file for tool failed.", Error);
        return;
    }
    if (reply.status == 200)
        ctx.log("Connection success for tool notification.json", Info);
    bool available = false;
    std::string message;
    if (!parseNotificationReply(reply.body, available, message))
    {
        ctx.log("Reading failed the notification.json file of tool from URL.", Error);
        return;
    }
    if (available)
        showToast(ctx, "Tool Notification", message, true);
}

} // namespace launcher_tasks
