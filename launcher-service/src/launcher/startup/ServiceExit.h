#pragma once

namespace launcher
{

namespace platform
{
class Tray;
}

// Asks the tray loop to close (at most once per process) and ends the
// process at once with exit code 0, without waiting for the tray loop or
// for requests in progress.
[[noreturn]] void exitLauncherService();

// Ends the process at once with the given code after flushing standard
// output and standard error.
[[noreturn]] void endProcess(int code);

// The tray that exitLauncherService closes; set by the running service.
void setExitTray(platform::Tray* tray);

} // namespace launcher
