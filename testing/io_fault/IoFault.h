#pragma once
// Faults at a chosen step of writing one file, for tests of what a writer
// leaves behind: the program that links this defines pwrite, ftruncate and
// fsync itself (the real ones are called through), so the libraries it
// loads reach these first. Once armed, the writes to a file whose path
// holds the given text go in pieces of at most one page, and the chosen
// operation on it (the pieces, ftruncate and fsync counted in order from 0)
// fails with the given error or kills the process, as a crash would.

#include <string>

namespace IoFault
{
enum class Action
{
    Fail, // the operation fails with the error, as a failing disk makes it
    Kill, // SIGKILL before the operation
    Wait, // before the operation a byte to the notify descriptor, then one
          // read from the resume descriptor (see armPause)
};

void arm(const std::string& pathPart, int operation, Action action, int error = 0);
// Stops before the chosen operation until a byte can be read from
// `resumeFd`, after writing one byte to `notifyFd`.
void armPause(const std::string& pathPart, int operation, int notifyFd, int resumeFd);
void disarm();
// Operations seen on the armed file since arm.
int operations();
} // namespace IoFault
