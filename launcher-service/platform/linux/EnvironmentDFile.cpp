#include "launcher_platform/UserEnvironment.h"

#include "launcher/files/FileUtil.h"

#include <mutex>
#include <sstream>

namespace launcher::platform
{
namespace
{

class EnvironmentDFile : public UserEnvironment
{
public:
    explicit EnvironmentDFile(std::filesystem::path file) : file_(std::move(file)) {}

    bool persist(const std::string& name, const std::string& value, std::string* error) override
    {
        if (name.empty() || name.find_first_of("=\n\r") != std::string::npos ||
            value.find_first_of("\n\r") != std::string::npos)
        {
            if (error)
                *error = "invalid variable";
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // ~/.config and environment.d are read by the user's other programs:
        // readable by all, writable by the user alone, whatever the umask.
        if (!launcher::makeFolders(file_.parent_path(), error, 0755))
            return false;
        // Keep the other variables of the file; replace or append this one.
        std::string old;
        if (!launcher::readWholeFile(file_, old, error) && launcher::fileExists(file_))
            return false;
        std::string text;
        std::istringstream in(old);
        bool replaced = false;
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind(name + "=", 0) == 0)
            {
                if (!replaced)
                    text += name + "=" + value + "\n";
                replaced = true;
                continue;
            }
            text += line + "\n";
        }
        if (!replaced)
            text += name + "=" + value + "\n";
        return launcher::writeFileAtomic(file_, text, error, 0600);
    }

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

} // namespace

std::unique_ptr<UserEnvironment> makeEnvironmentDFile(std::filesystem::path file)
{
    return std::make_unique<EnvironmentDFile>(std::move(file));
}

} // namespace launcher::platform
