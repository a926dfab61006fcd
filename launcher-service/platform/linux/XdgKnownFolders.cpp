/*
 * Works out the user's data and config folders and the shared data folder from the XDG variables,
 * with fixed defaults behind them. The environment is read again at each call, and no folder is
 * created or checked for existence.
 */
#include "launcher_platform/KnownFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace launcher::platform
{

namespace fs = std::filesystem;

namespace
{

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Takes HOME only if it is absolute, then the account entry of the effective user, and finally
// "/", so that the result is never empty for want of HOME.
fs::path homeFolder()
{
    std::string home = env("HOME");
    if (!home.empty() && home[0] == '/')
        return home;
    std::vector<char> buffer(16384);
    struct passwd pw
    {
    };
    struct passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

// An XDG variable counts only when it holds an absolute path.
fs::path absoluteOr(const char* name, const fs::path& fallback)
{
    // Normalizing works on the text alone: "/a/../b" becomes "/b" without a look at the disk, and
    // a relative value such as "data" yields the fallback.
    std::string v = env(name);
    if (!v.empty() && v[0] == '/')
        return fs::path(v).lexically_normal();
    return fallback;
}

class XdgKnownFolders : public KnownFolders
{
public:
    fs::path userDataHome() const override
    {
        return absoluteOr("XDG_DATA_HOME", homeFolder() / ".local" / "share");
    }
    fs::path userConfigHome() const override
    {
        return absoluteOr("XDG_CONFIG_HOME", homeFolder() / ".config");
    }
    // Returns the first absolute entry of the colon-separated list. "rel::/opt/share:/usr/share"
    // skips "rel" and the empty entry and gives /opt/share.
    fs::path sharedDataHome() const override
    {
        std::string dirs = env("XDG_DATA_DIRS");
        size_t start = 0;
        // The last entry has no colon, so end becomes the length and the next start lies one past
        // it, which ends the loop. An unset list is one empty entry and leads to the default.
        while (start <= dirs.size())
        {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string entry = dirs.substr(start, end - start);
            if (!entry.empty() && entry[0] == '/')
                return fs::path(entry).lexically_normal();
            start = end + 1;
        }
        return "/usr/local/share";
    }
};

} // namespace

std::unique_ptr<KnownFolders> makeXdgKnownFolders()
{
    return std::make_unique<XdgKnownFolders>();
}

} // namespace launcher::platform
