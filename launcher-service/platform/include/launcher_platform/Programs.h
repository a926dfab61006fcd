#pragma once
// Starting programs: detached (not waited for) or run to their end.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace launcher::platform
{

// Starts the program in its own session with standard streams on /dev/null.
// A program without a slash is looked up in PATH. Only a failure to start is
// reported; the child is reaped in the background.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& workingFolder, std::string* error);

// Runs the program and waits for its end; exitCode gets its exit status, or
// -1 when a signal ended it.
bool runAndWait(const std::string& program, const std::vector<std::string>& arguments, int& exitCode,
                std::string* error);

// Why the program, its arguments and working folder cannot be handed to
// the system as they are, or empty: a NUL in one would cut it short there,
// and another program would run than the one named.
std::string spawnRefusal(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder);

// The programs the tasks start: a tool (detached) or an installer (waited
// for). The system's implementation is startDetached and runAndWait.
class Programs
{
public:
    virtual ~Programs() = default;
    virtual bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& workingFolder, std::string* error) = 0;
    virtual bool runAndWait(const std::string& program, int& exitCode, std::string* error) = 0;
};

std::unique_ptr<Programs> makeSystemPrograms();

} // namespace launcher::platform
