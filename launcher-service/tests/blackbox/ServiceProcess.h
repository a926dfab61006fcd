#pragma once

#include <httplib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace launcher::test
{

// A temporary user home with an install record for the service, its
// resources folder and tool-details records.
class ServiceHome
{
public:
    ServiceHome();
    ~ServiceHome();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path resources() const { return root_ / "install" / "resources"; }
    std::filesystem::path fakeDesktop() const { return root_ / "desktop"; }
    std::filesystem::path logFile() const { return resources() / "logs" / "launcher-service.log"; }

    // Leaves a tool-details record for an installed tool.
    void installTool(const std::string& featureId, const std::string& version = "1.0");

private:
    std::filesystem::path root_;
};

// One run of the real program.
class ServiceProcess
{
public:
    struct Options
    {
        std::vector<std::string> args;
        bool fakeDesktop = true;
        std::map<std::string, std::string> env;
        std::string desktopFolder; // defaults to the home's fake desktop
        // Soft and hard limit of open files of the service; 0 keeps ours.
        int openFileLimit = 0;
    };

    ServiceProcess(const ServiceHome& home, Options options);
    ServiceProcess(const ServiceHome& home) : ServiceProcess(home, Options{}) {}
    ~ServiceProcess();

    // Waits until this process serves on its port (the listener on the port
    // is its own); false once it has ended or after the timeout.
    bool waitServing(double seconds = 10);
    // Waits for the end of the process; the exit code, or -1 after the timeout.
    int wait(double seconds = 10);
    void signal(int sig);
    bool running();

    std::string out() const;
    std::string err() const;
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::unique_ptr<httplib::Client> client() const;

private:
    const ServiceHome& home_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    bool ended_ = false;
    int port_ = 0;
    std::filesystem::path outFile_;
    std::filesystem::path errFile_;
};

// Starts the service on home until a start serves. Between the choice of a
// port and its bind, or between a stop and the next start, another program
// may take the port; a start whose stored port is held only behaves as a
// second instance and serves nothing. Such a start is told apart, the home's
// launcher.conf goes, and the next start picks a free port. Null when a
// start fails otherwise or no start served in attempts.
std::unique_ptr<ServiceProcess> startServing(const ServiceHome& home, int attempts = 5);

// Request bodies of the API: a registration and a state to save.
// The status of a reply; 0 when none came (the connection ended or the time
// ran out), so that a lost reply fails a check instead of the test.
int statusOf(const httplib::Result& result);

std::string registerRequestBody(const std::string& featureId, const std::string& port);
std::string saveRequestBody(const std::string& state, const std::string& payload = "p");

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

} // namespace launcher::test
