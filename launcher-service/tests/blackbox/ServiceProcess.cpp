/*
 * Runs the real service as a child process inside a temporary home and tells the tests when it is
 * ready and how it ended. The constructor builds the child's environment, arguments and output
 * files and spawns it; waitServing then learns the port from the launcher.conf in the home and
 * polls until the child itself answers there. Clients made before that have no port to connect to.
 * The child's end is collected once and remembered, and later calls use the stored result, because
 * its process id may belong to another process afterwards. startServing repeats the whole sequence
 * when a start finds its stored port taken.
 */
#include "ServiceProcess.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The test program's own environment, from which the child's is derived.
extern char** environ;

namespace launcher::test
{

namespace fs = std::filesystem;

// The port is sent as a JSON string, not as a number.
std::string registerRequestBody(const std::string& featureId, const std::string& port)
{
    return nlohmann::json{
        {"request", "registerToolPort"}, {"requestingToolFeatureID", featureId}, {"port", port}}
        .dump();
}

std::string saveRequestBody(const std::string& state, const std::string& payload)
{
    return nlohmann::json{{"request", "saveState"},
                          {"currentState", {{"state", state}, {"payload", payload}}}}
        .dump();
}

namespace
{

// Whether the listening TCP socket on port belongs to the process pid: a
// reply on the port alone may come from another program that holds it.
bool listenerOwnedBy(pid_t pid, int port)
{
    // The kernel's tables list sockets by inode and a process's descriptors link to the same
    // inodes, so joining the two shows who owns the listener.
    std::vector<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"})
    {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                  timeout >> inode))
                continue;
            // The local address is written in hex as address:port, so port 61000 appears as EE48.
            // State 0A is a listening socket; established connections on the same port are passed
            // over.
            const size_t colon = local.rfind(':');
            if (state != "0A" || colon == std::string::npos ||
                std::stoi(local.substr(colon + 1), nullptr, 16) != port)
                continue;
            // Spelled just as the link target of a socket descriptor under /proc/<pid>/fd, so
            // plain string comparison is enough below.
            inodes.push_back("socket:[" + inode + "]");
        }
    }
    // The error code keeps a process that has just ended, or a folder that cannot be read, from
    // throwing; the answer is then false.
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec))
    {
        // Kept apart from ec, so a descriptor closed during the walk skips one entry and does not
        // end the search.
        std::error_code linkError;
        const std::string target = fs::read_symlink(it->path(), linkError).string();
        if (!linkError && std::find(inodes.begin(), inodes.end(), target) != inodes.end())
            return true;
    }
    return false;
}

} // namespace

std::string readText(const fs::path& path)
{
    // A file that cannot be opened reads as empty text, so callers that poll for a file need no
    // separate check for its existence.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, const std::string& text)
{
    // Lets callers write into folders that do not exist yet. An existing file is replaced whole.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

ServiceHome::ServiceHome()
{
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and each home gets a
    // folder of its own.
    std::string pattern = (fs::temp_directory_path() / "launcher-bb-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    const fs::path records = home() / ".local/share/Quendrix_Technologies_AG/install-records";
    // InstallLocation must stay the parent of the folder that resources() returns, since the tests
    // look for the service's files there.
    nlohmann::json record{{"InstallLocation", (root_ / "install").string()}, {"DisplayVersion", "2.0.7"}};
    writeText(records / "QuendrixLauncherService2_is1.json", record.dump());
}

ServiceHome::~ServiceHome()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// The file is named after the feature id, so installing the same id again replaces its record.
void ServiceHome::installTool(const std::string& featureId, const std::string& version)
{
    nlohmann::json record{{"title", "Tool " + featureId}, {"featureId", featureId}, {"version", version},
                          {"versionNumeric", 1},          {"path", "/bin/true"},    {"help", ""}};
    writeText(home() / ".local/share/Quendrix_Technologies_AG/Quendrix-Kelvory" / (featureId + ".json"),
              record.dump());
}

ServiceProcess::ServiceProcess(const ServiceHome& home, Options options) : home_(home)
{
    // Numbers the output files across all starts of the test program, so a restart on the same
    // home does not overwrite what the earlier run printed.
    static int counter = 0;
    ++counter;
    outFile_ = home.root() / ("out" + std::to_string(counter) + ".txt");
    errFile_ = home.root() / ("err" + std::to_string(counter) + ".txt");

    std::map<std::string, std::string> env;
    // Splits at the first equals sign only, as values may contain more of them. The map holds one
    // value per name, so the changes below replace inherited values and add no second entry.
    for (char** e = environ; *e; ++e)
    {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos)
            env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    env.erase("ORIGIN_ALLOWED");
    env["HOME"] = home.home().string();
    // Without these two the XDG defaults apply, which lie under HOME and so inside the temporary
    // home, where the records are written.
    env.erase("XDG_DATA_HOME");
    env.erase("XDG_CONFIG_HOME");
    env["XDG_DATA_DIRS"] = (home.root() / "shared").string();
    if (options.fakeDesktop)
    {
        env["QKV_PLATFORM"] = "fake";
        env["QKV_FAKE_DIR"] =
            options.desktopFolder.empty() ? home.fakeDesktop().string() : options.desktopFolder;
    }
    else
    {
        // A value inherited from the caller's shell must not select a platform when the test asked
        // for none.
        env.erase("QKV_PLATFORM");
    }
    // Applied last, so a test can override any of the settings above.
    for (const auto& [k, v] : options.env)
        env[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env)
        envStrings.push_back(k + "=" + v);
    // The pointers are taken only once envStrings is complete: adding to it could move the strings
    // and leave earlier pointers dangling. The same holds for args and argv below.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    // posix_spawn finds the end of both arrays by a null pointer.
    envp.push_back(nullptr);

    std::vector<std::string> args = {LAUNCHER_SERVICE_BINARY};
    if (options.openFileLimit > 0)
        // The shell sets both limits and becomes the service: same process.
        args = {"/bin/sh", "-c",
                "ulimit -n " + std::to_string(options.openFileLimit) + " && exec \"$0\" \"$@\"",
                LAUNCHER_SERVICE_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The service gets no input from the test's terminal, and its output goes to files, which
    // cannot fill up and block it as an unread pipe would.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child must start with the default signal mask whatever ours is.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // The mask set above is ignored unless this flag is given.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    // The result is an error number, not -1. With pid_ at -1 running() is false and signal() does
    // nothing, so a failed spawn shows up as a service that does not serve.
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
}

ServiceProcess::~ServiceProcess()
{
    // A child already collected must not be signalled, as its id may have been reused. The waitpid
    // that follows the kill leaves no zombie behind.
    if (pid_ > 0 && !ended_)
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool ServiceProcess::running()
{
    if (ended_ || pid_ <= 0)
        return false;
    int status = 0;
    // Does not block: the result is 0 while the child lives and its id once it has ended. The
    // status can be collected only once, so it is stored here for later calls.
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_)
    {
        ended_ = true;
        // Follows the shell's convention for signals: an exit with 3 gives 3, an end by SIGKILL
        // (9) gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Polls through running(), which stores the exit code, so a second call returns the same code at
// once. A child that was never spawned also gives -1.
int ServiceProcess::wait(double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running())
    {
        if (std::chrono::steady_clock::now() > until)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

void ServiceProcess::signal(int sig)
{
    // The test on pid_ matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0 && !ended_)
        ::kill(pid_, sig);
}

bool ServiceProcess::waitServing(double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const fs::path conf = home_.resources() / "launcher.conf";
    while (std::chrono::steady_clock::now() < until)
    {
        // Ends the wait early when the service has exited, as a second instance does.
        if (!running())
            return false;
        if (port_ == 0)
        {
            try
            {
                // The file may be missing or incomplete while the service starts. Parsing, the
                // lookup and stoi then throw, and the next pass tries again. Once read, the port
                // is kept.
                port_ =
                    std::stoi(nlohmann::json::parse(readText(conf)).at("launcherPort").get<std::string>());
            }
            catch (const std::exception&)
            {
                port_ = 0;
            }
        }
        if (port_ != 0)
        {
            httplib::Client c("127.0.0.1", port_);
            // A fifth of a second, so one unanswered attempt does not use up the whole waiting
            // time.
            c.set_connection_timeout(0, 200000);
            // Any reply will do, whatever its status. The ownership check comes second because it
            // is needed only when something answers.
            if (auto res = c.Get("/kelvory-service/register/allTools"); res && listenerOwnedBy(pid_, port_))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::unique_ptr<ServiceProcess> startServing(const ServiceHome& home, int attempts)
{
    // The same file from which waitServing takes the port.
    const fs::path conf = home.resources() / "launcher.conf";
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        auto service = std::make_unique<ServiceProcess>(home);
        if (service->waitServing())
            return service;
        // Only a start that behaved as a second instance is tried again.
        const int status = service->wait();
        // A second instance exits with 0 and prints this line first; rfind from position 0 matches
        // only at the start. A service that still runs without serving gives -1 from wait() and is
        // reported as a failure.
        if (status != 0 || service->out().rfind("Launcher service running with Port: ", 0) != 0)
        {
            ADD_FAILURE() << "the service did not serve: it ended with " << status << ", saying \""
                          << service->out() << "\" and \"" << service->err() << "\"";
            return nullptr;
        }
        std::error_code ec;
        // Without the stored port the next start chooses a new one. A file that is already gone is
        // no error.
        fs::remove(conf, ec);
    }
    ADD_FAILURE() << "none of " << attempts << " starts served: each behaved as a second instance";
    return nullptr;
}

std::string ServiceProcess::out() const
{
    // Read afresh at each call, so it also works during the run and gives what has been written so
    // far.
    return readText(outFile_);
}

std::string ServiceProcess::err() const
{
    return readText(errFile_);
}

int statusOf(const httplib::Result& result)
{
    return result ? result->status : 0;
}

std::unique_ptr<httplib::Client> ServiceProcess::client() const
{
    // port_ is 0 until waitServing has found the port, so call this only after it has succeeded.
    // Each call makes a separate client, which the caller owns and whose read time-out it may
    // raise for slow replies.
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(10, 0);
    return c;
}

} // namespace launcher::test
