/*
 * Makes and removes a temporary folder, turns a folder's names into one line of text, and runs a
 * function in a forked child that has given up root. The child's text comes back through a pipe;
 * what the function changes in memory is lost with the child, while its changes to files stay.
 * Failures to start, switch user or end normally come back as text too, so callers tell them apart
 * by comparing strings.
 */
#include "ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <filesystem>

ScratchFolder::ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/scratch-folder-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()))
        m_path = name.data();
}

ScratchFolder::~ScratchFolder()
{
    if (m_path.empty())
        return;
    std::error_code error;
    // Folders a test made unwritable are opened again first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error))
    {
        // The iterator enters a folder on its next step, so the permissions added here are in
        // place by then. Symlinks are left out because permissions follows them and would change a
        // folder elsewhere.
        if (entry.is_directory(error) && !entry.is_symlink(error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(m_path, error);
}

std::string listingOf(const std::string& folder, const std::string& leaveOut)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != leaveOut)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order; sorting lets a test compare with a fixed text, such as "a b".
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

bool reachableByOrdinaryUser(const std::string& folder)
{
    // access checks the real user id, which setuid has changed in the child as well. A "<child
    // failed" text is not "yes", so a failed child counts as unreachable.
    return runAsOrdinaryUser(
               [&] { return std::string(::access(folder.c_str(), X_OK) == 0 ? "yes" : "no"); }) == "yes";
}

bool canSwitchUsers()
{
    return ::geteuid() == 0;
}

std::string runAsOrdinaryUser(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::string("<child failed: pipe: ") + std::strerror(errno) + ">";
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("<child failed: fork: ") + std::strerror(errno) + ">";
    if (child == 0)
    {
        ::close(channel[0]);
        const gid_t groups[] = {kSharedGid};
        std::string text;
        // The user id goes last: once it is given up, the process may no longer change its groups.
        // setgroups replaces the supplementary groups inherited from root, which would otherwise
        // still grant access.
        if (::setgroups(1, groups) != 0 || ::setgid(kOrdinaryGid) != 0 || ::setuid(kOrdinaryUid) != 0)
        {
            text = std::string("<child failed: switching user: ") + std::strerror(errno) + ">";
        }
        else
        {
            // A state folder of the user's own, as a real user has one.
            char state[] = "/tmp/ordinary-user-state-XXXXXX";
            const bool made = ::mkdtemp(state) != nullptr;
            if (made)
                ::setenv("XDG_STATE_HOME", state, 1);
            text = work();
            std::error_code error;
            if (made)
                std::filesystem::remove_all(state, error);
        }
        const char* next = text.data();
        std::size_t left = text.size();
        while (left > 0)
        {
            const ssize_t written = ::write(channel[1], next, left);
            if (written <= 0)
                break;
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[512];
    // Reading to the end comes before waitpid, since a child with more text than the pipe holds
    // would block in write while the parent waited for it. The end is seen because the parent has
    // closed its own write end.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;)
    {
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child killed by a signal may have sent part of its text, which is dropped here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed: it did not end normally>";
    return text;
}
