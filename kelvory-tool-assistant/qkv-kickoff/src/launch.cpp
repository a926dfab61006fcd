/*
 * Starts other programs through posix_spawn and returns without waiting for them to finish.
 * startTool and startLauncherService choose a program, its arguments and its folder, and
 * startDetached does the spawning for both. Helper programs are looked up by findInPath, which
 * searches only the PATH text handed to it. No state is kept between calls, and a true result
 * means only that the spawn reported success.
 */
#include "launch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace kickoff
{

namespace fs = std::filesystem;

bool startDetached(const fs::path& program, const std::vector<std::string>& arguments,
                   const fs::path& workingFolder)
{
    // The system takes each of them up to a NUL: another program would run,
    // or with other arguments, than the ones named.
    auto cut = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (cut(program.string()) || cut(workingFolder.string()) ||
        std::any_of(arguments.begin(), arguments.end(), cut))
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The folder changes in the child before the program is executed, so a relative program path
    // would be resolved from the new folder. An empty folder leaves the child in the caller's.
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::string programText = program.string();
    std::vector<char*> argv{programText.data()};
    // argv needs writable, NUL-terminated text, so it points into these copies; neither they nor
    // programText may change before the spawn returns.
    std::vector<std::string> copies = arguments;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, programText.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

fs::path findInPath(const std::string& name, const std::string& pathVariable)
{
    std::size_t start = 0;
    while (start <= pathVariable.size())
    {
        // "/usr/bin::bin:/bin" is cut into "/usr/bin", "", "bin" and "/bin", of which the first
        // and last are searched, in that order.
        std::size_t end = pathVariable.find(':', start);
        if (end == std::string::npos)
            end = pathVariable.size();
        const std::string folder = pathVariable.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const fs::path candidate = fs::path(folder) / name;
        struct stat st
        {
        };
        // Folders can carry the execute permission too, hence the test for a regular file; stat
        // follows links, so a link to a program counts.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool startTool(const std::string& entryPoint, const fs::path& detailsFolder)
{
    fs::path path = entryPoint;
    if (path.is_relative())
        path = detailsFolder / path;
    const std::string suffix = ".html";
    // The size test keeps the subtraction from wrapping on short paths. The match is
    // case-sensitive: "a.HTML" is run as a program.
    if (entryPoint.size() >= suffix.size() &&
        entryPoint.compare(entryPoint.size() - suffix.size(), suffix.size(), suffix) == 0)
    {
        const fs::path opener = findInPath("xdg-open", std::getenv("PATH") ? std::getenv("PATH") : "");
        return !opener.empty() && startDetached(opener, {path.string()}, {});
    }
    return startDetached(path, {}, path.parent_path());
}

bool startLauncherService(const std::string& featureId)
{
    const char* pathVariable = std::getenv("PATH");
    const fs::path service = findInPath("qkv-launcher-service", pathVariable ? pathVariable : "");
    if (service.empty())
        return false;
    // The last argument is a single one with a space inside: id "42" gives "checkUpdate 42".
    return startDetached(
        service, {"-featureid", featureId, "-notification", "-kelvory.service", "checkUpdate " + featureId},
        {});
}

} // namespace kickoff
