/*
 * Builds the set of desktop services from environment variables and hands their ownership to the
 * caller. The fake choice is tested first and returns early, so it wins even when a display is
 * present. Otherwise the toaster, opener and programs are the real ones, and the display variables
 * decide just the tray and message box.
 */
#include "launcher_platform/Desktop.h"

#include "../fake/FakeDesktop.h"
#include "../fake/FakeDesktopActions.h"
#include "HeadlessTray.h"
#include "QtDesktop.h"

#include <cstdlib>
#include <string>

namespace launcher::platform
{

namespace
{

// An unset variable and an empty one look the same to the callers.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

} // namespace

Desktop makeDesktop(int& argc, char** argv, const std::filesystem::path& programFolder,
                    const std::filesystem::path& configHome)
{
    Desktop d;
    d.userEnvironment = makeEnvironmentDFile(configHome / "environment.d" / "60-quendrix-kelvory.conf");
    if (env("QKV_PLATFORM") == "fake")
    {
        std::string folder = env("QKV_FAKE_DIR");
        if (folder.empty())
            folder = ".";
        // The FakeTray constructor creates the folder that the other doubles write into.
        d.tray = std::make_unique<FakeTray>(folder);
        d.messageBox = std::make_unique<FakeMessageBox>(folder);
        d.toaster = makeFakeToaster(folder);
        d.opener = makeFakeOpener(folder);
        d.programs = makeFakePrograms(folder);
        d.kind = "fake";
        return d;
    }
    d.toaster = makeDesktopToaster(programFolder / "qkv-toast-helper");
    d.opener = makeXdgOpener();
    d.programs = makeSystemPrograms();
    if (!env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty())
    {
        // A display that cannot be reached must not end the service: Qt then
        // falls back to the offscreen platform, where nothing is visible.
        if (env("QT_QPA_PLATFORM").empty())
            ::setenv("QT_QPA_PLATFORM",
                     env("WAYLAND_DISPLAY").empty() ? "xcb;offscreen" : "wayland;xcb;offscreen", 1);
        d.tray = std::make_unique<QtTray>(argc, argv);
        d.messageBox = std::make_unique<QtMessageBox>();
        d.kind = "qt";
    }
    else
    {
        d.tray = std::make_unique<HeadlessTray>();
        d.messageBox = std::make_unique<HeadlessMessageBox>();
        d.kind = "headless";
    }
    return d;
}

// The count is the little-endian number in bytes 4 and 5: 3 and 0 give 3, 1 and 1 give 257. The
// casts keep bytes from 128 up from turning negative.
int icoImageCount(const std::string& ico)
{
    if (ico.size() < 6 || ico[0] != 0 || ico[1] != 0 || ico[2] != 1 || ico[3] != 0)
        return 0;
    return static_cast<unsigned char>(ico[4]) | (static_cast<unsigned char>(ico[5]) << 8);
}

} // namespace launcher::platform
