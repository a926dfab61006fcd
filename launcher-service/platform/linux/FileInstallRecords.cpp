/*
 * Looks up install records kept as JSON files, one per installer id, in two folders: the user's
 * data folder first, then the shared one. Both queries go through one loading step that checks the
 * id, finds the file and parses it afresh on each call, so a changed file is seen at the next
 * query. The first folder that holds the file decides: a broken record there is an error and does
 * not fall through to the shared one.
 */
#include "launcher_platform/InstallRecords.h"

#include "launcher_platform/KnownFolders.h"

#include "launcher/files/FileUtil.h"

#include <nlohmann/json.hpp>

namespace launcher::platform
{

namespace fs = std::filesystem;

namespace
{

class FileInstallRecords : public InstallRecords
{
public:
    explicit FileInstallRecords(const KnownFolders& folders)
    {
        const fs::path rel = fs::path("Quendrix_Technologies_AG") / "install-records";
        folders_ = {folders.userDataHome() / rel, folders.sharedDataHome() / rel};
    }

    std::optional<std::string> value(const std::string& installerId, const std::string& name,
                                     std::string* error) const override
    {
        nlohmann::json record;
        if (!load(installerId, record, error))
            return std::nullopt;
        // Only a string counts: a number such as 5 or a nested object gets the same not-found text
        // as an absent name.
        auto it = record.find(name);
        // A value with a NUL (a folder, a version) would be cut short there.
        if (it == record.end() || !it->is_string() ||
            it->get_ref<const std::string&>().find('\0') != std::string::npos)
        {
            if (error)
                *error = "The system cannot find the file specified.";
            return std::nullopt;
        }
        return it->get<std::string>();
    }

    // False also covers a record that is present but cannot be read or parsed, because the reason
    // is dropped here.
    bool exists(const std::string& installerId) const override
    {
        nlohmann::json record;
        return load(installerId, record, nullptr);
    }

private:
    bool load(const std::string& installerId, nlohmann::json& record, std::string* error) const
    {
        // An installer id is a single file name; anything else names no record.
        if (installerId.empty() || installerId.find('/') != std::string::npos || installerId == "." ||
            installerId == ".." || installerId.find('\0') != std::string::npos)
        {
            if (error)
                *error = "The system cannot find the file specified.";
            return false;
        }
        for (const fs::path& folder : folders_)
        {
            // The id "demo" gives demo_is1.json. As the id holds no slash, the file lies directly
            // in the folder.
            const fs::path file = folder / (installerId + "_is1.json");
            std::string text;
            std::string readError;
            if (!launcher::readWholeFile(file, text, &readError))
            {
                // An absent file moves the search on to the next folder, while one that exists but
                // cannot be read ends it. The text waits in readError so that a miss in the first
                // folder leaves nothing in *error when the second one succeeds.
                if (!launcher::fileExists(file))
                    continue;
                if (error)
                    *error = readError;
                return false;
            }
            try
            {
                record = nlohmann::json::parse(text);
            }
            catch (const std::exception& e)
            {
                if (error)
                    *error = e.what();
                return false;
            }
            // Valid JSON may still be an array or a number, and value() looks fields up by name,
            // which needs an object.
            if (!record.is_object())
            {
                if (error)
                    *error = "install record is not an object";
                return false;
            }
            return true;
        }
        if (error)
            *error = "The system cannot find the file specified.";
        return false;
    }

    std::vector<fs::path> folders_;
};

} // namespace

std::unique_ptr<InstallRecords> makeFileInstallRecords(const KnownFolders& folders)
{
    return std::make_unique<FileInstallRecords>(folders);
}

} // namespace launcher::platform
