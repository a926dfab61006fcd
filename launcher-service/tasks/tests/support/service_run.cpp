/*
 * Prepares a temporary home for the launcher service and runs the real program in it as a child
 * process. TaskHome lays out the folders, the install record and the configuration, and keeps a
 * listening socket on the configured port for as long as it lives. ServiceRun then forks, sends
 * the output to files under that home and starts the program with an environment built from
 * scratch. Call wait before reading out or err, since the files are complete only once the child
 * has ended. The TaskHome must outlive its runs, because its destructor deletes the folder they
 * work in.
 */
#include "service_run.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace launcher_tasks::test_support
{

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, so recorded() and log() give nothing, not
// an error, when the program wrote no such file.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& path, const std::string& text)
{
    // Creates the missing parent folders first, as opening the stream would not.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TaskHome::TaskHome()
{
    // mkdtemp replaces the X characters in place, so it needs a writable buffer and not a
    // constant.
    std::string pattern = (fs::temp_directory_path() / "ltasks-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(desktop());
    // InstallLocation names the folder whose resources() holds the launcher.conf written below, so
    // the two paths must change together.
    const fs::path records = home() / ".local/share/Quendrix_Technologies_AG/install-records";
    writeText(records / "QuendrixLauncherService2_is1.json",
              nlohmann::json{{"InstallLocation", (root_ / "install").string()}, {"DisplayVersion", "2.0.7"}}
                  .dump());
    // Another instance holds the stored port, so this one runs no service.
    holder_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system pick a free one. getsockname then reads back
    // which one it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(holder_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(holder_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(holder_, reinterpret_cast<sockaddr*>(&addr), &len);
    // The address holds the port in network byte order, so it is converted before it goes into the
    // configuration as decimal text.
    heldPort_ = ntohs(addr.sin_port);
    writeText(resources() / "launcher.conf", nlohmann::json{{"launcherPort", std::to_string(heldPort_)},
                                                            {"privacyPolicySentInterval", "24h"},
                                                            {"retrySentPrivacyPolicyDataInterval", "5m"},
                                                            {"allowedZipFileSize", "102400"}}
                                                 .dump(1));
}

TaskHome::~TaskHome()
{
    ::close(holder_);
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

fs::path TaskHome::toolDetailsFolder() const
{
    return home() / ".local/share/Quendrix_Technologies_AG/Quendrix-Kelvory";
}

fs::path TaskHome::privacyPolicyFile() const
{
    return home() / ".local/share/Quendrix_Technologies_AG/Launcher-Service/PrivacyPolicy.json";
}

void TaskHome::installTool(const std::string& featureId, const std::string& version, long long versionNumeric,
                           const std::string& path, const std::string& help, const std::string& title)
{
    // An empty title becomes "Tool " and the feature id, such as "Tool com.qdx.a".
    nlohmann::json record{{"title", title.empty() ? "Tool " + featureId : title},
                          {"featureId", featureId},
                          {"version", version},
                          {"versionNumeric", versionNumeric},
                          {"path", path},
                          {"help", help}};
    // The file name joins id and version, as in "com.qdx.a-1.2.json". Two versions of a tool can
    // stand side by side, while the same version installed again overwrites its record.
    writeText(toolDetailsFolder() / (featureId + "-" + version + ".json"), record.dump());
}

std::vector<std::string> TaskHome::recorded(const std::string& file) const
{
    std::vector<std::string> lines;
    std::istringstream in(readText(desktop() / file));
    // getline drops the line ends, and a newline at the end of the file adds no empty last line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string TaskHome::log() const
{
    return readText(logFile());
}

ServiceRun::ServiceRun(const TaskHome& home, std::vector<std::string> args,
                       std::map<std::string, std::string> env)
{
    // The counter is shared by all runs of the test process, so several runs in one home write to
    // out1, out2 and so on without overwriting each other.
    static int counter = 0;
    ++counter;
    outFile_ = home.root() / ("out" + std::to_string(counter));
    errFile_ = home.root() / ("err" + std::to_string(counter));
    // The child does not inherit the test's environment. Only PATH and the sanitizer options are
    // passed on, and only if set, so the settings of the machine cannot change a result.
    std::map<std::string, std::string> all;
    for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(name))
            all[name] = v;
    all["HOME"] = home.home().string();
    all["XDG_DATA_HOME"] = (home.home() / ".local/share").string();
    all["XDG_CONFIG_HOME"] = (home.home() / ".config").string();
    all["XDG_DATA_DIRS"] = (home.root() / "shared").string();
    all["QKV_PLATFORM"] = "fake";
    all["QKV_FAKE_DIR"] = home.desktop().string();
    all["QKV_TRUST_FOLDER"] = home.trustFolder().string();
    all["QKV_UPDATE_PAUSE_MS"] = "0";
    all["TZ"] = "UTC";
    // The caller's values go in last and so replace the fixed ones above.
    for (const auto& [k, v] : env)
        all[k] = v;
    std::vector<std::string> envText;
    for (const auto& [k, v] : all)
        envText.push_back(k + "=" + v);

    // The program becomes argv[0] and is also what execve starts. execve does not search PATH, so
    // this has to be a path.
    args.insert(args.begin(), LAUNCHER_SERVICE_PROGRAM);
    pid_ = ::fork();
    if (pid_ == 0)
    {
        // Output goes to files and not to pipes, so the child cannot block on a full pipe while
        // the parent only waits.
        const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        // Exit codes 97 and 98 tell a failed chdir and a failed execve apart. _exit ends the child
        // without running the exit handlers or flushing the buffers it inherited from the test
        // process.
        if (::chdir(home.root().c_str()) != 0)
            ::_exit(97);
        // Both arrays point into args and envText, so those strings must stay unchanged until
        // execve. The null pointer at the end of each array is how execve finds its length.
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(98);
    }
}

ServiceRun::~ServiceRun()
{
    // A run that nobody waited for gets no more time: if it has not ended yet, it is killed and
    // reaped, so no process outlives the test.
    if (pid_ > 0 && code_ == -1)
        wait(0);
}

// Polls without blocking until the child ends or the time is up. The result is kept in code_,
// because a child can be reaped only once.
int ServiceRun::wait(double seconds)
{
    if (code_ != -1)
        return code_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_)
        {
            // A death by signal is reported as a shell does, 128 plus the signal number: a
            // segmentation fault, signal 11, gives 139.
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return code_;
        }
        if (std::chrono::steady_clock::now() > until)
        {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            // Marks the run as reaped. With -1 left here the destructor would wait again for a
            // process id that no longer belongs to this run.
            code_ = -2;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string ServiceRun::out() const
{
    return readText(outFile_);
}
std::string ServiceRun::err() const
{
    return readText(errFile_);
}

} // namespace launcher_tasks::test_support
