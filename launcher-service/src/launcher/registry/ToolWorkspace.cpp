#include "launcher/registry/ToolWorkspace.h"

#include "launcher/files/FileUtil.h"
#include "launcher/registry/FeatureId.h"
#include "launcher/registry/Rfc3339.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher
{

namespace fs = std::filesystem;
using json::Json;

namespace
{

constexpr const char* kStateFile = "state.json";

// Removes name below the open folder dirfd with everything in it. Symbolic
// links are removed themselves, never followed.
bool removeTreeAt(int dirfd, const std::string& name, std::string* error)
{
    struct stat st
    {
    };
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    {
        if (errno == ENOENT)
            return true;
        if (error)
            *error = "stat " + name + ": " + errnoText(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode))
    {
        int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
        {
            if (error)
                *error = "open " + name + ": " + errnoText(errno);
            return false;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir)
        {
            ::close(fd);
            if (error)
                *error = "open " + name + ": " + errnoText(errno);
            return false;
        }
        std::vector<std::string> names;
        while (struct dirent* e = ::readdir(dir))
        {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        bool ok = true;
        for (const std::string& n : names)
        {
            if (!removeTreeAt(::dirfd(dir), n, error))
            {
                ok = false;
                break;
            }
        }
        ::closedir(dir);
        if (!ok)
            return false;
        if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0)
        {
            if (error)
                *error = "remove " + name + ": " + errnoText(errno);
            return false;
        }
        return true;
    }
    if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT)
    {
        if (error)
            *error = "remove " + name + ": " + errnoText(errno);
        return false;
    }
    return true;
}

} // namespace

bool ToolWorkspace::folderOf(const std::string& featureId, fs::path& folder, std::string* error) const
{
    if (!isPlainFolderName(featureId, error))
        return false;
    folder = root_ / featureId;
    return true;
}

bool ToolWorkspace::createToolFolder(const std::string& featureId, fs::path& folder, std::string* error) const
{
    if (!folderOf(featureId, folder, error))
        return false;
    return makeFolders(folder, error);
}

bool ToolWorkspace::isToolFolderExist(const std::string& featureId, fs::path& folder,
                                      std::string* error) const
{
    if (!folderOf(featureId, folder, error))
        return false;
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) != 0)
    {
        if (error)
            *error = "stat " + folder.string() + ": " + errnoText(errno);
        return false;
    }
    return S_ISDIR(st.st_mode);
}

std::string ToolWorkspace::formatStateFile(const std::string& featureId,
                                           const std::vector<SentStateStruct>& history)
{
    // The text of the whole document indented by one blank, written entry by
    // entry: a long history never exists as one JSON tree in memory.
    std::string out = "{\n \"featureID\": " + json::dumpSafe(Json(featureId)) + ",\n \"history\": ";
    if (history.empty())
        return out + "[]\n}";
    out += "[\n";
    for (size_t i = 0; i < history.size(); ++i)
    {
        const std::string entry = json::dumpSafe(toJson(history[i]), 1);
        out += "  ";
        for (char c : entry)
        {
            out += c;
            if (c == '\n')
                out += "  ";
        }
        out += i + 1 < history.size() ? ",\n" : "\n";
    }
    return out + " ]\n}";
}

bool ToolWorkspace::parseStateFile(const std::string& content, std::vector<SentStateStruct>& history,
                                   std::string* error)
{
    history.clear();
    auto value = json::parseWhole(content, error);
    if (!value)
        return false;
    if (value->is_null())
        return true;
    if (!value->is_object())
    {
        if (error)
            *error = std::string("json: cannot unmarshal ") + value->type_name() +
                     " into SaveAllStatesToFileStruct";
        return false;
    }
    json::RecordReader r(*value);
    std::string featureId;
    if (!r.text("featureID", featureId))
    {
        if (error)
            *error = r.error();
        return false;
    }
    const Json* list = r.member("history");
    if (list && !decodeArray(*list, history, error))
        return false;
    for (const auto& s : history)
    {
        Instant at;
        if (!s.Timestamp.empty() && !parseRfc3339(s.Timestamp, at))
        {
            if (error)
                *error = "parsing time \"" + s.Timestamp + "\" as RFC 3339";
            history.clear();
            return false;
        }
    }
    return true;
}

bool ToolWorkspace::writeSaveCurrentStateToFile(const SentStateStruct& state, const std::string& featureId,
                                                std::string* error) const
{
    fs::path folder;
    if (!createToolFolder(featureId, folder, error))
        return false;
    fs::path file = folder / kStateFile;
    std::vector<SentStateStruct> history;
    if (fileExists(file))
    {
        std::string content;
        if (!readWholeFile(file, content, error))
            return false;
        if (!content.empty() && !parseStateFile(content, history, error))
            return false;
    }
    history.push_back(state);
    // Written beside and renamed over, so a crash leaves the old or the new
    // history and never a torn file.
    return writeFileAtomic(file, formatStateFile(featureId, history), error);
}

bool ToolWorkspace::readToolAllStatesFromJSONFile(const std::string& featureId,
                                                  std::vector<SentStateStruct>& history,
                                                  std::string* error) const
{
    history.clear();
    fs::path folder;
    if (!folderOf(featureId, folder, error))
        return false;
    fs::path file = folder / kStateFile;
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    std::string content;
    if (!readWholeFile(file, content, error))
        return false;
    if (content.empty())
    {
        if (error)
            *error = "tool state is empty";
        return false;
    }
    return parseStateFile(content, history, error);
}

bool ToolWorkspace::removeToolStateFolder(const std::string& featureId, std::string* error) const
{
    fs::path folder;
    if (!folderOf(featureId, folder, error))
        return false;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
    {
        ::close(fd);
        if (error)
            *error = "open " + folder.string() + ": " + errnoText(errno);
        return false;
    }
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* e = ::readdir(dir))
    {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    bool ok = true;
    for (const std::string& n : names)
    {
        if (n == kStateFile)
            continue;
        if (!removeTreeAt(::dirfd(dir), n, error))
        {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

bool ToolWorkspace::getCurrentStateFromAllToolSavedStates(const std::vector<SentStateStruct>& history,
                                                          SentStateStruct& current, std::string* error)
{
    if (history.empty())
    {
        if (error)
            *error = "current tool state is not found";
        return false;
    }
    size_t best = 0;
    Instant bestAt{};
    bool bestValid = parseRfc3339(history[0].Timestamp, bestAt);
    for (size_t i = 1; i < history.size(); ++i)
    {
        Instant at{};
        bool valid = parseRfc3339(history[i].Timestamp, at);
        if (valid && (!bestValid || bestAt < at))
        {
            best = i;
            bestAt = at;
            bestValid = true;
        }
    }
    current = history[best];
    return true;
}

} // namespace launcher
