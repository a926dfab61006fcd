/*
 * Answers questions about the running process straight from the system: its own executable, its
 * working folder and the name of its user. Nothing is stored between calls.
 */
#include "launcher_platform/ProcessInfo.h"

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace launcher::platform
{

namespace fs = std::filesystem;

namespace
{

class LinuxProcessInfo : public ProcessInfo
{
public:
    fs::path executablePath(std::string* error) const override
    {
        std::vector<char> buffer(4096);
        for (;;)
        {
            ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (n < 0)
            {
                if (error)
                    *error = std::string("readlink /proc/self/exe: ") + std::strerror(errno);
                return {};
            }
            // readlink() cuts a long path silently and adds no end mark, so a result that fills
            // the buffer may be incomplete. With 4096 bytes, 4095 is accepted, while 4096 doubles
            // the buffer to 8192 and reads again.
            if (static_cast<size_t>(n) < buffer.size())
                return fs::path(std::string(buffer.data(), static_cast<size_t>(n)));
            buffer.resize(buffer.size() * 2);
        }
    }

    // The working folder belongs to the whole process, so this changes how relative paths resolve
    // in every thread.
    bool changeCurrentFolder(const fs::path& folder, std::string* error) const override
    {
        if (::chdir(folder.c_str()) == 0)
            return true;
        if (error)
            *error = "chdir " + folder.string() + ": " + std::strerror(errno);
        return false;
    }

    std::string userName() const override
    {
        std::vector<char> buffer(16384);
        struct passwd pw
        {
        };
        // getpwuid_r() returns 0 with a null result when the user has no entry, so both are
        // checked; the name is then empty. The strings of pw lie in buffer and are copied on
        // return.
        struct passwd* result = nullptr;
        if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
            result->pw_name)
            return result->pw_name;
        return {};
    }
};

} // namespace

std::unique_ptr<ProcessInfo> makeLinuxProcessInfo()
{
    return std::make_unique<LinuxProcessInfo>();
}

} // namespace launcher::platform
