/*
 * Ends the process from whichever thread asks, telling the registered tray to quit first when the
 * service itself exits.
 */
#include "launcher/startup/ServiceExit.h"

#include "launcher_platform/Tray.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace launcher
{

namespace
{
std::atomic<platform::Tray*> g_tray{nullptr};
std::once_flag g_quitOnce;
} // namespace

void setExitTray(platform::Tray* tray)
{
    g_tray.store(tray);
}

void endProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no static destructors, which could pull objects from under running threads, and
    // need not flush streams, hence the calls above.
    std::_Exit(code);
}

void exitLauncherService()
{
    std::call_once(g_quitOnce,
                   []
                   {
                       if (platform::Tray* tray = g_tray.load())
                           tray->quit();
                   });
    endProcess(0);
}

} // namespace launcher
