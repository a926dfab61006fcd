/*
 * Finds a tool's installer in a catalogue, downloads it, checks its signature and runs it.
 * downloadTool resolves the id and version to a URL, or opens the tool if that version is already
 * installed. downloadToolURL then checks the URL, obtains a token where one is needed, prepares a
 * private folder and fetches installer and signature. verifyAndRun comes last and starts the
 * installer only after the check has passed. Failures are reported by toast, log or console, as
 * the functions return nothing.
 */
#include "launcher_tasks/download.h"

#include "launcher_platform/CodeSignature.h"
#include "launcher_tasks/catalogue.h"
#include "launcher_tasks/sign_on.h"
#include "launcher_tasks/tool_launch.h"
#include "launcher_tasks/url.h"

#include "launcher/files/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher_tasks
{
namespace
{

namespace fs = std::filesystem;

const char* kSetupFailed = "Not able to launch the tool setup installation wizard.";

// The download folder must be a folder of this user that nobody else can write,
// so that the verified installer is the one that runs.
bool preparePrivateFolder(const fs::path& folder, std::string* error)
{
    // The tool-details folder above it is the service's own too: explicit
    // modes, whatever the umask.
    launcher::makeFolders(folder, nullptr, 0700);
    struct stat st
    {
    };
    // The result of makeFolders is not looked at; this call finds out whether the folder is there.
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test below.
    if (::lstat(folder.c_str(), &st) != 0)
    {
        if (error)
            *error = "cannot create " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    {
        if (error)
            *error = folder.string() + " is not a folder of this user";
        return false;
    }
    // The mask 077 picks the group and other bits: 0755 leaves 055 and is narrowed to 0700, while
    // 0700 gives 0 and needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    {
        if (error)
            *error = "cannot restrict " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Limits progress output to one line a second. The time of the last line is kept in the object, so
// a whole download has to use the same one; downloadToolURL's lambda captures it by reference.
class ProgressPrinter
{
public:
    void operator()(std::int64_t received, std::int64_t expected)
    {
        const auto now = std::chrono::steady_clock::now();
        // The clock starts at construction, so a download that ends within a second prints
        // nothing. steady_clock is not moved by changes of the system time.
        if (now - last_ < std::chrono::seconds(1))
            return;
        last_ = now;
        // An expected size of 0 means unknown. It prints as 0 percent and avoids a division by
        // zero.
        const double percent =
            expected > 0 ? 100.0 * static_cast<double>(received) / static_cast<double>(expected) : 0.0;
        std::printf("%02f%% complete\n", percent);
        std::fflush(stdout);
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// A URL that does not parse, or an empty host setting, counts as not internal, so downloadToolURL
// then asks for a token.
bool isArtifactHost(const TaskContext& ctx, const std::string& url)
{
    const auto parsed = parseUrl(url);
    return parsed && !ctx.service.settings.artifactHost.empty() &&
           parsed->host == lowerAscii(ctx.service.settings.artifactHost);
}

// Shared ending for a version found among the installed tools: it tells the user, opens the tool
// and then asks the launcher service to exit. The caller returns right after it and downloads
// nothing.
void openInstalled(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& name,
                   const std::string& featureId, const std::string& version)
{
    std::printf("%s%s\n", featureId.c_str(), version.c_str());
    showToast(ctx, name, "The tool is already downloaded. Opening the tool", true);
    openTool(ctx, details, featureId, version, " ");
    ctx.exitLauncherService();
}

// Checks and runs the complete download; the file stays open from the check
// to the start, and nobody but this user can replace it in between.
void verifyAndRun(TaskContext& ctx, const fs::path& file, const std::string& signature)
{
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    std::string reason;
    bool ok = fd >= 0;
    if (!ok)
        reason = "open " + file.string() + ": " + std::strerror(errno);
    else
        ok = platform::CodeSignatureVerifier(ctx.service.settings.trustFolder).verify(fd, signature, &reason);
    // The mode is changed through the descriptor, so it applies to the very file that was verified
    // and not to whatever the path may name by now. The file becomes executable only after the
    // check has passed.
    if (ok && ::fchmod(fd, 0700) != 0)
    {
        ok = false;
        reason = std::string("chmod: ") + std::strerror(errno);
    }
    if (fd >= 0)
        ::close(fd);
    if (!ok)
    {
        // A complete file that fails the check is of no use; a later download starts afresh.
        ::unlink(file.c_str());
        ctx.log("Failed to launch the tool installation: " + reason, Error);
        showToast(ctx, "Error", kSetupFailed, false);
        return;
    }
    int exitCode = 0;
    std::string error;
    // Status 0 is success and 2 means the user cancelled, so neither is an error here. If the
    // program ran but ended otherwise, the error text is still empty and is made from the status.
    if (!ctx.service.desktop->programs->runAndWait(file.string(), exitCode, &error) ||
        (exitCode != 0 && exitCode != 2))
    {
        if (error.empty())
            error = "exit status " + std::to_string(exitCode);
        std::printf("%s\n", error.c_str());
        ctx.log("Failed to launch the tool installation: " + error, Error);
        showToast(ctx, "Error", kSetupFailed, false);
        return;
    }
    if (exitCode == 2)
        showToast(ctx, "Cancelled", "Tool installation cancelled by user.", false);
}

} // namespace

std::string signatureUrl(const std::string& downloadUrl)
{
    // The suffix belongs to the path, so it goes in before a query or fragment: "a.bin?x=1"
    // becomes "a.bin.sig?x=1". The search starts behind "://" when there is one.
    const auto cut = downloadUrl.find_first_of(
        "?#", downloadUrl.find("://") == std::string::npos ? 0 : downloadUrl.find("://") + 3);
    if (cut == std::string::npos)
        return downloadUrl + ".sig";
    return downloadUrl.substr(0, cut) + ".sig" + downloadUrl.substr(cut);
}

// The parameter has to stand before a fragment, which is not sent to the server: "p?x=1#f" becomes
// "p?x=1&noredirect#f", and "p" becomes "p?noredirect".
std::string withNoRedirect(const std::string& url)
{
    const auto hash = url.find('#');
    const std::string base = hash == std::string::npos ? url : url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
    return base + (base.find('?') == std::string::npos ? "?noredirect" : "&noredirect") + fragment;
}

void downloadTool(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
                  const std::string& version, const std::string& catalogueUrl)
{
    const char* unreachable = "Download unsuccessful. Update Site URL is invalid or unreachable";
    HttpResponse reply;
    std::string error;
    if (!ctx.http->get(catalogueUrl, {}, reply, &error))
    {
        showToast(ctx, "ERROR", unreachable, true);
        std::fprintf(stderr, "%s\n", error.c_str());
        ctx.endProcess(1);
        return;
    }
    std::vector<Stagedetails> catalogue;
    if (reply.status == 200)
    {
        if (!parseCatalogue(reply.body, catalogue, &error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            ctx.endProcess(1);
            return;
        }
    }
    else
    {
        // The catalogue stays empty here, so the lookup below finds no entry and the function ends
        // there.
        showToast(ctx, "ERROR", unreachable, true);
    }
    const Stagedetails* entry = findCatalogueEntry(catalogue, featureId);
    if (!entry)
    {
        std::printf("FeatureId or Version not found\n");
        showToast(ctx, "", "Download unsuccessful. Verify FeatureID or Version or Update Site URL", true);
        return;
    }
    const std::string& name = entry->name;
    std::string downloadUrl;
    if (!version.empty())
    {
        // The requested version must be among the entry's candidate keys. Checking first also
        // matters because versions.at() below throws for a key that is missing.
        const auto keys = candidateKeys(*entry);
        if (std::find(keys.begin(), keys.end(), version) == keys.end())
        {
            ctx.log(name + ": Version is not available", Error);
            ctx.exitLauncherService();
            return;
        }
        for (const auto& record : details)
        {
            if (record.featureId == featureId && record.version == version)
            {
                openInstalled(ctx, details, name, featureId, version);
                return;
            }
        }
        downloadUrl = entry->versions.at(version).downloadUrl;
        std::printf("Download of %s version started for feature ID using downloadURL: %s\n", version.c_str(),
                    downloadUrl.c_str());
    }
    else
    {
        // Without a requested version the newest one is picked first, so that the installed
        // records can be compared with it as in the other branch.
        const LatestDownload latest = pickLatestDownload(*entry);
        for (const auto& record : details)
        {
            if (record.featureId == featureId && record.version == latest.latestVersion)
            {
                openInstalled(ctx, details, name, featureId, latest.latestVersion);
                return;
            }
        }
        downloadUrl = latest.downloadUrl;
        std::printf("Download of Latest version started for feature ID using downloadURL: \n%s\n",
                    downloadUrl.c_str());
    }
    showToast(ctx, name, "Started downloading your tool", true);
    downloadToolURL(ctx, name, downloadUrl);
}

// The order matters: the URL is checked before a token is obtained, and the folder is prepared
// before anything is written to it. An internal URL is used as it is, without a token.
void downloadToolURL(TaskContext& ctx, const std::string& title, const std::string& downloadUrl)
{
    ctx.log("Download started for the Tool: " + title, Info);
    // Installers and the user's token go only to trusted hosts over https.
    if (!isTrustedUrl(downloadUrl, ctx.service.settings.trustedDomain))
    {
        std::printf("Untrusted URL:%s\n", downloadUrl.c_str());
        ctx.log("Error in downloading the tool" + title, Error);
        ctx.exitLauncherService();
        return;
    }
    const bool internal = isArtifactHost(ctx, downloadUrl);
    std::string url = downloadUrl;
    std::string token;
    if (!internal)
    {
        // Changed before both requests, so that the signature URL derived from it carries the same
        // parameter.
        url = withNoRedirect(url);
        if (!AuthorizeUser(ctx, token))
            return;
    }
    const fs::path folder = ctx.service.paths.kelvoryRegistryPath / "Tools";
    std::string error;
    if (!preparePrivateFolder(folder, &error))
    {
        std::printf("%s\n", error.c_str());
        ctx.log("Error in downloading the tool" + title, Error);
        ctx.exitLauncherService();
        return;
    }
    std::vector<std::string> headers;
    if (!internal)
        headers.push_back("Authorization: Bearer " + token);

    ProgressPrinter printer;
    // The call returns when the transfer is over. From then on result.file names the finished file
    // or, on failure, the partial one.
    const DownloadResult result = ctx.http->download(
        url, headers, folder, [&printer](std::int64_t got, std::int64_t all) { printer(got, all); });
    ctx.log("Finished Downloading of tool" + title, Info);
    if (!result.ok)
    {
        // An incomplete transfer is never run. A partial file cut by the network is kept
        // for the next download to continue; one the client refused is of no use.
        if (result.discard)
            ::unlink(result.file.c_str());
        ctx.log("Failed to launch the tool installation: " + result.error, Error);
        showToast(ctx, "Error", kSetupFailed, false);
        return;
    }
    if (!showToast(ctx, title, "Finished downloading your tool", false))
        ctx.log("Download Failed, Try again for tool: " + title, Error);

    HttpResponse signature;
    std::string signatureError;
    // The signature is fetched from beside the installer with the same headers. If that fails or
    // the status is not 200, the bytes stay empty and the verifier is still called with them, so
    // the decision is made in one place.
    const bool gotSignature = ctx.http->get(signatureUrl(url), headers, signature, &signatureError);
    std::string signatureBytes;
    if (gotSignature && signature.status == 200)
        signatureBytes = signature.body;
    verifyAndRun(ctx, result.file, signatureBytes);
}

} // namespace launcher_tasks
