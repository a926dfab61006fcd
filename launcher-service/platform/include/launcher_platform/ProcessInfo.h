#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace launcher::platform
{

// Facts about the running process and its user.
class ProcessInfo
{
public:
    virtual ~ProcessInfo() = default;
    // Absolute path of the running program; empty with the error otherwise.
    virtual std::filesystem::path executablePath(std::string* error = nullptr) const = 0;
    // Makes folder the current folder; false with the error otherwise.
    virtual bool changeCurrentFolder(const std::filesystem::path& folder,
                                     std::string* error = nullptr) const = 0;
    // The account name of the current user; empty when unknown.
    virtual std::string userName() const = 0;
};

std::unique_ptr<ProcessInfo> makeLinuxProcessInfo();

} // namespace launcher::platform
