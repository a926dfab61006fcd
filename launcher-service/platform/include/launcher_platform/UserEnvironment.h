#pragma once
// The user's persistent environment: variables every later session gets.
#include <filesystem>
#include <memory>
#include <string>

namespace launcher::platform
{

class UserEnvironment
{
public:
    virtual ~UserEnvironment() = default;
    // Stores the variable for the user's future sessions; an empty value clears it.
    virtual bool persist(const std::string& name, const std::string& value, std::string* error) = 0;
};

// An environment.d file (KEY=VALUE lines) in the user's configuration folder,
// read by the session manager at login; rewritten atomically.
std::unique_ptr<UserEnvironment> makeEnvironmentDFile(std::filesystem::path file);

} // namespace launcher::platform
