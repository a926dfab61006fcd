#include "launcher/registry/ToolDetails.h"

#include "launcher/files/Descriptors.h"
#include "launcher/files/FileUtil.h"
#include "launcher/files/Json.h"
#include "launcher/startup/ServicePaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace launcher
{

namespace fs = std::filesystem;

bool decodeTooldetails(std::string_view text, Tooldetails& out, std::string* error)
{
    out = {};
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    auto value = json::parseWhole(text, error);
    if (!value)
        return false;
    if (!value->is_null() && !value->is_object())
    {
        if (error)
            *error = std::string("json: cannot unmarshal ") + value->type_name() + " into Tooldetails";
        return false;
    }
    json::RecordReader r(*value);
    r.text("title", out.title);
    r.text("featureId", out.featureId);
    r.text("version", out.version);
    r.integer("versionNumeric", out.versionNumeric);
    r.text("path", out.path);
    r.text("help", out.help);
    if (!r.error().empty())
    {
        if (error)
            *error = r.error();
        return false;
    }
    // Its texts name programs, pages, folders and arguments: the system
    // would take one with a NUL as the part before it.
    const std::pair<const char*, const std::string*> texts[] = {{"title", &out.title},
                                                                {"featureId", &out.featureId},
                                                                {"version", &out.version},
                                                                {"path", &out.path},
                                                                {"help", &out.help}};
    for (const auto& [key, value] : texts)
        if (value->find('\0') != std::string::npos)
        {
            if (error)
                *error = std::string("json: NUL in field ") + key + " of Tooldetails";
            return false;
        }
    return true;
}

namespace
{

struct Entry
{
    std::string name;
    bool regular; // known from the listing to be a regular file
};

// The entries of an open folder in name order.
void listFolder(DIR* dir, std::vector<Entry>& entries)
{
    while (struct dirent* e = ::readdir(dir))
    {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            entries.push_back({std::move(name), e->d_type == DT_REG});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

// Reads one entry of an open folder. For an entry listed as a regular file
// a short read is its end, which saves asking for its size; the name is
// looked up in the open folder, not walked from the root. Any other entry is
// opened only when it is a regular file. Should a listed file have become a
// FIFO or a link since, the open neither waits nor follows it.
bool readEntry(int dirfd, const fs::path& folder, const Entry& entry, std::string& content,
               std::string* error)
{
    if (!entry.regular)
        return readWholeFile(folder / entry.name, content, error);
    int fd = ::openat(dirfd, entry.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        if (error)
            *error = "open " + (folder / entry.name).string() + ": " + errnoText(errno);
        return false;
    }
    content.clear();
    if (!readToEnd(fd, content))
    {
        if (error)
            *error = "read " + (folder / entry.name).string() + ": " + errnoText(errno);
        ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

bool getListOfInstalledQKV2Tools(const ServicePaths& paths, std::vector<Tooldetails>& out, std::string* error)
{
    out.clear();
    // By pointer: a list of the paths themselves would copy both per call.
    for (const fs::path* each : {&paths.kelvoryRegistryPath, &paths.kelvoryAllUsersRegistryPath})
    {
        const fs::path& folder = *each;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        const int dirfd = ::dirfd(dir);
        std::vector<Entry> entries;
        listFolder(dir, entries);
        std::string content;
        for (const Entry& entry : entries)
        {
            if (entry.name.find(".json") == std::string::npos)
                continue;
            if (!readEntry(dirfd, folder, entry, content, error))
            {
                ::closedir(dir);
                out.clear();
                return false;
            }
            Tooldetails record;
            std::string parseError;
            if (!decodeTooldetails(content, record, &parseError))
            {
                std::printf("%s\n", parseError.c_str());
                continue;
            }
            out.push_back(std::move(record));
        }
        ::closedir(dir);
    }
    return true;
}

} // namespace launcher
