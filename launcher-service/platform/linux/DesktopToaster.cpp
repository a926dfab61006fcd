/*
 * Shows a toast by starting a helper program, writing one JSON request to its standard input and
 * reading one answer line from its standard output. show() blocks until that line arrives or the
 * time limit passes, then turns it into true or an error text. The helper's process is waited for
 * here when the toast has no buttons, and on a detached thread otherwise. No state is shared
 * between calls apart from the helper's path.
 */
#include "launcher_platform/Toaster.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to the helper, which needs the session's variables to find the D-Bus session bus.
extern char** environ;

namespace launcher::platform
{
namespace
{

// How long the desktop may take to accept a toast before it counts as failed.
constexpr int kAnswerTimeoutMs = 15000;

// Without a waitpid() the ended helper would stay as a zombie while this process runs. The thread
// holds nothing but its copy of pid, so it may outlast the toaster.
void reapInBackground(pid_t pid)
{
    std::thread(
        [pid]
        {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
}

class DesktopToaster : public Toaster
{
public:
    explicit DesktopToaster(std::filesystem::path helper) : helper_(std::move(helper)) {}

    bool show(const Toast& toast, std::string* error) override
    {
        nlohmann::json request = {{"appId", toast.appId}, {"title", toast.title}, {"message", toast.message}};
        request["buttons"] = nlohmann::json::array();
        for (const auto& b : toast.buttons)
            request["buttons"].push_back({{"label", b.label}, {"argument", b.argument}});
        const std::string input = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

        int toChild[2], fromChild[2];
        // Close-on-exec keeps these ends out of programs started at the same time by other
        // threads; a stray copy of the write end would hide the end of input from the helper. The
        // dup2 actions below clear the flag on descriptors 0 and 1.
        if (::pipe2(toChild, O_CLOEXEC) != 0)
        {
            if (error)
                *error = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        if (::pipe2(fromChild, O_CLOEXEC) != 0)
        {
            if (error)
                *error = std::string("pipe: ") + std::strerror(errno);
            ::close(toChild[0]);
            ::close(toChild[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // The helper may outlive this process: it takes none of its descriptors along.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Its own session: the helper outlives a caller that ends right after the toast.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        std::string program = helper_.string();
        char* argv[] = {program.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn() returns the error number itself, so the message below uses rc and not
        // errno.
        const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (rc != 0)
        {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            if (error)
                *error = "cannot start " + program + ": " + std::strerror(rc);
            return false;
        }
        // A helper that died early must not kill the caller with SIGPIPE: the
        // signal is held back in this thread and a pending one is taken away.
        sigset_t pipeSignal, previous;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        bool brokenPipe = false;
        std::size_t done = 0;
        while (done < input.size())
        {
            const ssize_t n = ::write(toChild[1], input.data() + done, input.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A failed write does not end the call: the helper's answer, or its absence, still
            // decides the result.
            if (n <= 0)
            {
                brokenPipe = errno == EPIPE;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (brokenPipe)
        {
            // The zero timeout takes a pending SIGPIPE without waiting. This must come before the
            // old mask is restored, or the signal would be delivered then.
            const timespec now{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::close(toChild[1]);

        std::string answer;
        // The write end of this pipe was closed here right after the spawn, so a helper that exits
        // shows up as end of file instead of a wait for the full time limit.
        const bool answered = readAnswer(fromChild[0], answer);
        ::close(fromChild[0]);
        if (!answered)
        {
            ::kill(pid, SIGTERM);
            // The helper may take a while to act on SIGTERM, so the caller does not wait for it.
            reapInBackground(pid);
            if (error)
                *error = "the desktop did not answer the notification request";
            return false;
        }
        // A helper with buttons stays to act on a press, so waiting for it here would hold the
        // caller that long.
        if (toast.buttons.empty())
        {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        }
        else
        {
            reapInBackground(pid);
        }
        if (answer.rfind("ok", 0) == 0)
            return true;
        // "error no server" gives "no server"; a bare "error " or an unknown answer gives the
        // general text.
        const std::string why = answer.rfind("error ", 0) == 0 ? answer.substr(6) : std::string();
        if (error)
            *error = why.empty() ? "notification failed" : why;
        return false;
    }

private:
    static bool readAnswer(int fd, std::string& line)
    {
        // One fixed deadline covers the whole answer, so a helper that sends it byte by byte
        // cannot extend the wait. The steady clock is not affected by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
        char buffer[512];
        while (line.find('\n') == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // A last line without a newline still counts as an answer; an end with nothing read
            // does not.
            if (n <= 0)
                return !line.empty();
            line.append(buffer, static_cast<size_t>(n));
            // Bounds the memory used by an answer without a newline: at most 4096 bytes plus one
            // 512-byte read are held.
            if (line.size() > 4096)
                break;
        }
        // "ok\nmore" becomes "ok"; without a newline, find() gives npos and the text stays whole.
        line = line.substr(0, line.find('\n'));
        return true;
    }

    std::filesystem::path helper_;
};

} // namespace

std::unique_ptr<Toaster> makeDesktopToaster(std::filesystem::path helperProgram)
{
    return std::make_unique<DesktopToaster>(std::move(helperProgram));
}

} // namespace launcher::platform
