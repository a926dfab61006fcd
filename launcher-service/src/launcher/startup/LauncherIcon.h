#pragma once

#include <string>

namespace launcher
{

// The tray icon: a multi-image .ico held in the program.
std::string launcherIconBytes();

} // namespace launcher
