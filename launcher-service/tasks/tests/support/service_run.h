#pragma once
// Runs the real qkv-launcher-service as a second instance (its stored port is
// held by the test) in a temporary home, with the recording desktop and the
// suite's servers on loopback.
#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace launcher_tasks::test_support
{

class TaskHome
{
public:
    TaskHome();
    ~TaskHome();
    TaskHome(const TaskHome&) = delete;
    TaskHome& operator=(const TaskHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path resources() const { return root_ / "install" / "resources"; }
    std::filesystem::path desktop() const { return root_ / "desktop"; }
    std::filesystem::path trustFolder() const { return root_ / "trust"; }
    std::filesystem::path toolDetailsFolder() const;
    std::filesystem::path downloadFolder() const { return toolDetailsFolder() / "Tools"; }
    std::filesystem::path privacyPolicyFile() const;
    std::filesystem::path logFile() const { return resources() / "logs" / "launcher-service.log"; }
    int heldPort() const { return heldPort_; }

    void installTool(const std::string& featureId, const std::string& version, long long versionNumeric,
                     const std::string& path, const std::string& help = "", const std::string& title = "");

    // Lines of a recording of the fake desktop, each parsed as JSON text.
    std::vector<std::string> recorded(const std::string& file) const;
    std::string log() const;

private:
    std::filesystem::path root_;
    int holder_ = -1;
    int heldPort_ = 0;
};

class ServiceRun
{
public:
    ServiceRun(const TaskHome& home, std::vector<std::string> args, std::map<std::string, std::string> env);
    ~ServiceRun();

    // Exit code, or -1 when it did not end in time (it is then killed).
    int wait(double seconds = 20);
    std::string out() const;
    std::string err() const;

private:
    pid_t pid_ = -1;
    int code_ = -1;
    std::filesystem::path outFile_, errFile_;
};

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

} // namespace launcher_tasks::test_support
