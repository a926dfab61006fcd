/*
 * Starts other programs with posix_spawn, either cut loose from this process or waited for until
 * they end. Both ways share one step that checks the strings, sets up signals and descriptors and
 * reports why a start failed. They differ afterwards: the detached way leaves a thread to collect
 * the child, the other blocks and hands back the exit code. The class at the end only forwards to
 * these free functions.
 */
#include "launcher_platform/Programs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace launcher::platform
{
namespace
{

// Ties the two spawn objects to a scope, so that each return from spawn() releases them. Copying
// is barred because two copies would destroy the same objects twice.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attr_);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

// The pointers lead into program and arguments, so both must outlive the result. "ls" with {"-l"}
// gives "ls", "-l", null; the null marks the end of the list for exec.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// On success the child is the caller's to wait for through pid; without that it stays a zombie
// after it ends.
bool spawn(const std::string& program, const std::vector<std::string>& arguments,
           const std::filesystem::path& workingFolder, bool detached, pid_t& pid, std::string* error)
{
    if (program.empty())
    {
        if (error)
            *error = "no program given";
        return false;
    }
    if (const std::string refusal = spawnRefusal(program, arguments, workingFolder); !refusal.empty())
    {
        if (error)
            *error = refusal;
        return false;
    }
    SpawnSetup s;
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // Blocked and ignored signals pass through exec. An empty mask and default actions for all
    // signals keep this process's settings out of the program, which might otherwise not react to
    // SIGTERM.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&s.attr_, &none);
    posix_spawnattr_setsigdefault(&s.attr_, &all);
    if (detached)
    {
        // A session of its own takes the child off this process's terminal, and /dev/null on 0 to
        // 2 keeps it from holding the caller's streams open.
        flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&s.actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&s.actions_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&s.actions_, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_setflags(&s.attr_, flags);
    // Descriptors of this process (the service's listening sockets among them)
    // must not live on in the program: it would keep the service port taken.
    posix_spawn_file_actions_addclosefrom_np(&s.actions_, 3);
    // The change happens in the child, so this process keeps its own folder. A relative program
    // path with a slash is therefore resolved from workingFolder.
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&s.actions_, workingFolder.c_str());
    auto argv = argvOf(program, arguments);
    // A bare name such as "xdg-open" is searched for in PATH; "./tool" or "/usr/bin/tool" is taken
    // as a path.
    const bool lookup = program.find('/') == std::string::npos;
    const int rc = lookup ? posix_spawnp(&pid, program.c_str(), &s.actions_, &s.attr_, argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), &s.actions_, &s.attr_, argv.data(), environ);
    // The spawn functions return the error number instead of setting errno, so rc goes to
    // strerror().
    if (rc != 0)
    {
        if (error)
            *error = "exec: \"" + program + "\": " + std::strerror(rc);
        return false;
    }
    return true;
}

} // namespace

// Gives the reason a start must be refused, or an empty string if there is none. The system takes
// C strings, so text after a NUL would be lost and a different program, argument or folder used.
std::string spawnRefusal(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder)
{
    auto cut = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (cut(program))
        return "exec: \"" + program.substr(0, program.find('\0')) + "\\0...\": the name holds a NUL";
    for (const auto& a : arguments)
        if (cut(a))
            return "exec: \"" + program + "\": an argument holds a NUL";
    if (cut(workingFolder.string()))
        return "exec: \"" + program + "\": the working folder holds a NUL";
    return {};
}

// True means that the program was started; how it ends is not reported.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& workingFolder, std::string* error)
{
    pid_t pid = 0;
    if (!spawn(program, arguments, workingFolder, true, pid, error))
        return false;
    // Reap the child whenever it ends, so that a long-running caller keeps no zombies.
    std::thread(
        [pid]
        {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}

bool runAndWait(const std::string& program, const std::vector<std::string>& arguments, int& exitCode,
                std::string* error)
{
    pid_t pid = 0;
    if (!spawn(program, arguments, {}, false, pid, error))
        return false;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR)
    {
    }
    if (r < 0)
    {
        if (error)
            *error = std::string("wait: ") + std::strerror(errno);
        return false;
    }
    // An exit with 3 gives 3. A child ended by a signal has no exit code and gives -1, yet the
    // call still returns true because the wait worked.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

namespace
{

class SystemPrograms : public Programs
{
public:
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingFolder, std::string* error) override
    {
        // Without the qualifier the name would find this method itself and recurse without end.
        return platform::startDetached(program, arguments, workingFolder, error);
    }
    bool runAndWait(const std::string& program, int& exitCode, std::string* error) override
    {
        return platform::runAndWait(program, {}, exitCode, error);
    }
};

} // namespace

std::unique_ptr<Programs> makeSystemPrograms()
{
    return std::make_unique<SystemPrograms>();
}

} // namespace launcher::platform
