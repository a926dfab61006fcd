/*
 * Checks whether newer versions of tools are on offer and tells the user by toast.
 * runCheckUpdateCommand turns command tokens into feature IDs and one update site, then calls
 * checkUpdate for each ID in turn. checkUpdate fetches the catalogue, compares its highest version
 * number with the highest installed one and offers a download when that is due. With verbose off,
 * an unreachable site, an unknown feature and an up-to-date tool raise no toast.
 */
#include "launcher_tasks/update_check.h"

#include "launcher_tasks/catalogue.h"
#include "launcher_tasks/command_packet.h"
#include "launcher_tasks/url.h"

#include <cstdio>
#include <regex>
#include <thread>

namespace launcher_tasks
{

// Returns either IDs with a site or an error with no IDs, so callers must test `error` first. Only
// the first token starting with "https" is considered as the site; later ones are ignored.
UpdateSiteChoice getFeatureIDsAndUpdatesiteURL(const TaskContext& ctx, const std::vector<std::string>& tokens)
{
    UpdateSiteChoice choice;
    const std::regex pattern(ctx.service.settings.featureIdPattern);
    std::string site;
    for (const auto& token : tokens)
    {
        // regex_search matches anywhere in the token, so the configured pattern needs its own
        // anchors if whole tokens are meant.
        if (std::regex_search(token, pattern))
            choice.featureIds.push_back(token);
        if (site.empty() && token.size() >= 5 && token.rfind("https", 0) == 0)
        {
            site = token;
            if (!parseUrl(token))
            {
                std::printf("Invalid URL:%s\n", token.c_str());
                choice.error = "error: invalid update site url";
            }
            else if (!isTrustedUrl(token, ctx.service.settings.trustedDomain))
            {
                std::printf("Untrusted URL:%s\n", token.c_str());
                choice.error = "error: untrusted update site url";
            }
        }
    }
    if (!choice.error.empty())
    {
        // IDs may have been gathered before or after the bad URL; dropping them keeps a caller
        // from acting on half a command.
        choice.featureIds.clear();
        return choice;
    }
    choice.updateSite = site.empty() ? ctx.service.settings.catalogueUrl : site;
    return choice;
}

void runCheckUpdateCommand(TaskContext& ctx, const std::vector<ToolRecord>& details,
                           const std::vector<std::string>& tokens, bool verbose)
{
    const UpdateSiteChoice choice = getFeatureIDsAndUpdatesiteURL(ctx, tokens);
    if (!choice.error.empty())
    {
        std::printf("Untrusted updatesite URL\n");
        showToast(ctx, "ERROR", "Update unsuccessful. Untrusted updatesite URL", true);
        return;
    }
    for (const auto& token : choice.featureIds)
    {
        const ToolToken id = parseToolToken(token);
        checkUpdate(ctx, details, id.featureId, choice.updateSite, verbose);
        // The pause follows each check, the last one included, so n IDs take at least n pauses.
        std::this_thread::sleep_for(ctx.service.settings.updatePause);
    }
}

void checkUpdate(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
                 const std::string& catalogueUrl, bool verbose)
{
    const char* unreachable = "Update unsuccessful. Update Site URL is invalid or unreachable";
    HttpResponse reply;
    std::string error;
    // A false result means the request itself failed; an HTTP error status is handled separately
    // below.
    if (!ctx.http->get(catalogueUrl, {}, reply, &error))
    {
        if (!verbose)
            return;
        showToast(ctx, "ERROR", unreachable, true);
        std::fprintf(stderr, "%s\n", error.c_str());
        ctx.endProcess(1);
        return;
    }
    std::vector<Stagedetails> catalogue;
    // On another status the catalogue stays empty and control goes on to the lookup below. A body
    // that cannot be parsed ends the process even when verbose is off.
    if (reply.status != 200)
    {
        if (verbose)
            showToast(ctx, "ERROR", unreachable, true);
    }
    else if (!parseCatalogue(reply.body, catalogue, &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        ctx.endProcess(1);
        return;
    }

    // Zero stands for "not installed". Several versions of a feature can be installed side by
    // side, so the highest number counts, while the title comes from the last matching record.
    long long installed = 0;
    std::string title;
    for (const auto& record : details)
    {
        if (record.featureId != featureId)
            continue;
        installed = std::max(installed, record.versionNumeric);
        title = record.title;
    }

    const Stagedetails* entry = findCatalogueEntry(catalogue, featureId);
    if (!entry)
    {
        std::printf("Tool's featureId not found for update.\n");
        if (verbose)
            showToast(ctx, featureId, "FeatureId not found for update", true);
        return;
    }
    const LatestDownload latest = pickLatestDownload(*entry);
    // Installed 200 against highest 210 gives an offer, 210 against 210 does not. With nothing
    // installed, a non-empty latestVersion is enough, whatever its number.
    const bool offer = (installed == 0 && !latest.latestVersion.empty()) || installed < latest.highestNumber;
    if (offer && !isTrustedUrl(latest.downloadUrl, ctx.service.settings.trustedDomain))
    {
        // The Download button would hand this URL to the system; only trusted https ones are offered.
        std::printf("Untrusted URL:%s\n", latest.downloadUrl.c_str());
        ctx.log("Update offer withheld for " + featureId + ": untrusted download URL", Error);
        return;
    }
    const std::vector<platform::ToastButton> buttons = {{"Download", latest.downloadUrl}, {"Not Now", ""}};
    // This case must come before the comparison below: zero is also lower than a positive
    // highestNumber, and the user would be told of a newer version of a tool that is not
    // installed.
    if (installed == 0 && !latest.latestVersion.empty())
    {
        std::printf("Tool currently not installed but latest version found: %s\n",
                    latest.latestVersion.c_str());
        showToast(ctx, title,
                  "Tool not installed. Available latest version: " + latest.latestVersion +
                      ". Do you want to download now?",
                  true, buttons);
    }
    else if (installed < latest.highestNumber)
    {
        std::printf("Update is available for feature ID: %s\n", featureId.c_str());
        showToast(ctx, title, "A newer version is available", true, buttons);
    }
    else
    {
        std::printf("Update is not available for feature ID %s\n", featureId.c_str());
        if (verbose)
            showToast(ctx, title, "Update is not available for feature ID", true);
    }
}

} // namespace launcher_tasks
