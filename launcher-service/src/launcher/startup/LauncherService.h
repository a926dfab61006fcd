#pragma once

#include "launcher/startup/OneShotHooks.h"
#include "launcher/startup/ServiceContext.h"

#include <atomic>
#include <memory>
#include <string>

namespace launcher
{

namespace http
{
class ApiServer;
}

// The start sequence of the program: settle the UUID and the consent, start
// the one-shot tasks, choose the port and then either run the service (tray
// and local HTTP API) or, when another instance holds the port, only let the
// one-shot tasks finish.
class LauncherService
{
public:
    LauncherService(ServiceContext& ctx, OneShotHooks hooks);
    ~LauncherService();

    // Runs the whole sequence; the result is the exit code.
    int run();

    // Blocks SIGTERM and SIGINT in the calling thread (and so in every
    // thread started later) and turns them into a quit: a confirmed quit of
    // the running service, else an end with 128 + signal. Call first in main.
    static void watchQuitSignalsForProcess();
    // Makes this service the one that a quit signal ends.
    void attachQuitSignals();

    // "Launcher Service 2.0 (<location>)"; a location of 26 bytes or more is
    // shortened to its first three bytes, "..." and its last path element.
    static std::string trayTooltip(const std::string& location);

    // Logs the tray quit line.
    void onExitService();

private:
    void startService(const std::string& port);
    void startLauncherService();
    // Creates the API server and binds its port; false when another
    // process has it.
    bool bindHttpService(const std::string& port);
    void runHttpService();
    void quitClicked();

    ServiceContext& ctx_;
    OneShotHooks hooks_;
    std::unique_ptr<http::ApiServer> server_;
    std::atomic<bool> serving_{false};
};

} // namespace launcher
