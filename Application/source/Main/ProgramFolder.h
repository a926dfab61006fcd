#pragma once

#include <QString>

// Absolute folder of the running program file. On Linux the kernel's link to
// the executable is used, so a start through a relative path, through PATH or
// from another working folder gives the same answer; argv[0] is the fallback.
QString programFolder(const char* argv0);
