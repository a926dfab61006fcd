#include "launcher/registry/ToolWorkspace.h"

#include "launcher/files/FileUtil.h"
#include "launcher/registry/FeatureId.h"
#include "launcher/registry/Rfc3339.h"

#include <algorithm>
#include <string>
#include <string_view>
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

// The end of a state file with at least one entry: the last entry's "}",
// then the closing of the history and of the document.
constexpr const char* kClosing = " ]\n}";
constexpr const char* kEntriesEnd = "\n  }\n ]\n}";
// Where one entry ends and the next begins; JSON text holds no raw line
// feed, so this is structure, never part of a value.
constexpr const char* kEntryBoundary = "\n  },";

// One history entry as the file holds it, indented two levels.
void appendEntryText(std::string& out, const SentStateStruct& state)
{
    const std::string entry = json::dumpSafe(toJson(state), 1);
    out += "  ";
    for (char c : entry)
    {
        out += c;
        if (c == '\n')
            out += "  ";
    }
}

bool readFd(int fd, std::string& content, std::string* error)
{
    content.clear();
    char buffer[65536];
    for (;;)
    {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            if (error)
                *error = "read: " + errnoText(errno);
            return false;
        }
        if (n == 0)
            return true;
        content.append(buffer, static_cast<size_t>(n));
    }
}

bool writeAllAt(int fd, const std::string& text, off_t at)
{
    for (size_t done = 0; done < text.size();)
    {
        ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Length of the JSON string at text[at], quotes included, when it is written
// exactly as dumpSafe writes a valid text; 0 for any other spelling.
size_t dumpedStringAt(std::string_view text, size_t at)
{
    if (at >= text.size() || text[at] != '"')
        return 0;
    for (size_t i = at + 1; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"')
            return i + 1 - at;
        if (c < 0x20 || c == '<' || c == '>' || c == '&')
            return 0;
        if (c == '\\')
        {
            if (i + 1 >= text.size())
                return 0;
            const char e = text[i + 1];
            if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't')
            {
                i += 2;
                continue;
            }
            if (e != 'u' || i + 6 > text.size())
                return 0;
            const std::string_view hex = text.substr(i + 2, 4);
            i += 6;
            if (hex == "003c" || hex == "003e" || hex == "0026")
                continue;
            // Any other escape is a control character without a short
            // form, in lower-case hex.
            const char d = hex[3];
            const int low = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
            if (hex[0] != '0' || hex[1] != '0' || (hex[2] != '0' && hex[2] != '1') || low < 0)
                return 0;
            const int code = (hex[2] - '0') * 16 + low;
            if (code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d)
                return 0;
            continue;
        }
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // Well-formed UTF-8 only: no overlong forms, surrogates or code
        // points past U+10FFFF.
        size_t more = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c == 0xE0)
            more = 2, lo = 0xA0;
        else if (c == 0xED)
            more = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            more = 2;
        else if (c == 0xF0)
            more = 3, lo = 0x90;
        else if (c == 0xF4)
            more = 3, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3)
            more = 3;
        else
            return 0;
        if (i + more >= text.size())
            return 0;
        for (size_t k = 1; k <= more; ++k)
        {
            const unsigned char b = static_cast<unsigned char>(text[i + k]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
                return 0;
        }
        i += more + 1;
    }
    return 0;
}

// The reply's compact history entries, joined by commas, straight from the
// bytes of a state file in exactly the layout formatStateFile writes, whose
// texts are all spelt as dumpSafe spells them and whose times are valid:
// then every text's bytes are those the reply would carry. False for any
// other file, which is then decoded by the general reader (other layouts,
// keys in other cases, repeated keys, nulls, other escapes, bad times).
bool plainHistoryEntries(std::string_view text, std::string& out)
{
    out.clear();
    size_t at = 0;
    auto take = [&](std::string_view part) {
        if (text.substr(at, part.size()) != part)
            return false;
        at += part.size();
        return true;
    };
    auto textValue = [&](std::string_view& value) {
        const size_t n = dumpedStringAt(text, at);
        value = text.substr(at, n);
        at += n;
        return n != 0;
    };
    std::string_view featureId, state, time, payload;
    if (!take("{\n \"featureID\": ") || !textValue(featureId) || !take(",\n \"history\": "))
        return false;
    if (take("[]\n}"))
        return at == text.size();
    if (!take("[\n"))
        return false;
    out.reserve(text.size());
    for (;;)
    {
        if (!take("  {\n   \"state\": ") || !textValue(state) || !take(",\n   \"Timestamp\": ") ||
            !textValue(time) || !take(",\n   \"payload\": ") || !textValue(payload) || !take("\n  }"))
            return false;
        const std::string_view bare = time.substr(1, time.size() - 2);
        Instant when{};
        if (!bare.empty() && (bare.find('\\') != std::string_view::npos || !parseRfc3339(bare, when)))
            return false;
        if (!out.empty())
            out += ',';
        out += "{\"state\":";
        out += state;
        out += ",\"Timestamp\":";
        out += time;
        out += ",\"payload\":";
        out += payload;
        out += '}';
        if (take(",\n"))
            continue;
        return take("\n ]\n}") && at == text.size();
    }
}

} // namespace

void ToolWorkspace::remember(const std::string& featureId, int fd) const
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return forget(featureId);
    std::lock_guard<std::mutex> lock(stampsMutex_);
    stamps_[featureId] = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool ToolWorkspace::unchanged(const std::string& featureId, int fd, off_t& size) const
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    std::lock_guard<std::mutex> lock(stampsMutex_);
    auto it = stamps_.find(featureId);
    return it != stamps_.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
           it->second.size == st.st_size && it->second.modified.tv_sec == st.st_mtim.tv_sec &&
           it->second.modified.tv_nsec == st.st_mtim.tv_nsec;
}

void ToolWorkspace::forget(const std::string& featureId) const
{
    std::lock_guard<std::mutex> lock(stampsMutex_);
    stamps_.erase(featureId);
}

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
        appendEntryText(out, history[i]);
        out += i + 1 < history.size() ? ",\n" : "\n";
    }
    return out + kClosing;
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

bool ToolWorkspace::appendInPlace(const SentStateStruct& state, const std::string& featureId,
                                  const fs::path& file, bool& failed, std::string* error) const
{
    failed = false;
    const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const size_t endLength = std::char_traits<char>::length(kEntriesEnd);
    off_t size = 0;
    std::string end(endLength, '\0');
    bool known = unchanged(featureId, fd, size) && size >= static_cast<off_t>(endLength) &&
                 ::pread(fd, end.data(), endLength, size - static_cast<off_t>(endLength)) ==
                     static_cast<ssize_t>(endLength) &&
                 end == kEntriesEnd;
    if (!known)
    {
        ::close(fd);
        return false;
    }
    // Over the closing: ",", the entry, a new closing.
    const off_t at = size - static_cast<off_t>(std::char_traits<char>::length(kClosing)) - 1;
    std::string text = ",\n";
    appendEntryText(text, state);
    text += "\n";
    text += kClosing;
    if (!writeAllAt(fd, text, at) || ::fdatasync(fd) != 0)
    {
        const int err = errno;
        // Put the old end back; what cannot be put back is mended at the
        // next use.
        if (::ftruncate(fd, size) == 0)
            writeAllAt(fd, end, size - static_cast<off_t>(endLength));
        forget(featureId);
        ::close(fd);
        if (error)
            *error = "write " + file.string() + ": " + errnoText(err);
        failed = true;
        return false;
    }
    remember(featureId, fd);
    ::close(fd);
    return true;
}

bool ToolWorkspace::readWhole(const std::string& featureId, const fs::path& file, int& fd,
                              std::string& content, std::string* error) const
{
    fd = -1;
    content.clear();
    forget(featureId);
    // A file that cannot be opened for reading and writing holds no history
    // yet; it is read on a descriptor of its own, which for a pipe waits for
    // a writer instead of being one.
    const int probe = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
        return true;
    ::close(probe);
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    if (!readFd(fd, content, error))
    {
        ::close(fd);
        fd = -1;
        return false;
    }
    return true;
}

bool ToolWorkspace::loadWhole(const std::string& featureId, const fs::path& file,
                              std::vector<SentStateStruct>& history, std::string* error,
                              std::string* replyEntries) const
{
    history.clear();
    int fd = -1;
    std::string content;
    if (!readWhole(featureId, file, fd, content, error))
        return false;
    if (fd < 0)
        return true;
    if (replyEntries)
    {
        if (plainHistoryEntries(content, *replyEntries))
        {
            remember(featureId, fd);
            ::close(fd);
            return true;
        }
        replyEntries->clear();
    }
    if (!loadContent(featureId, file, fd, content, history, error))
        return false;
    if (replyEntries)
    {
        std::string().swap(content);
        for (size_t i = 0; i < history.size(); ++i)
        {
            if (i)
                *replyEntries += ',';
            *replyEntries += json::dumpSafe(toJson(history[i]));
        }
        history.clear();
    }
    return true;
}

bool ToolWorkspace::loadContent(const std::string& featureId, const fs::path& file, int fd,
                                const std::string& content, std::vector<SentStateStruct>& history,
                                std::string* error) const
{
    history.clear();
    if (content.empty())
    {
        ::close(fd);
        if (error)
            *error = "tool state is empty";
        return false;
    }
    // Parsed once when whole; the check for a cut append only follows a
    // failure.
    std::string parseError;
    if (parseStateFile(content, history, &parseError))
    {
        remember(featureId, fd);
        ::close(fd);
        return true;
    }
    if (!json::parseWhole(content))
    {
        // An append cut short: the history up to the entry before it, closed
        // again, replaces the file.
        const size_t boundary = content.rfind(kEntryBoundary);
        if (boundary != std::string::npos)
        {
            std::string mended = content.substr(0, boundary + 4) + "\n" + kClosing;
            std::vector<SentStateStruct> kept;
            if (parseStateFile(mended, kept, nullptr) && writeFileAtomic(file, mended, nullptr))
            {
                ::close(fd);
                const int again = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (again >= 0)
                {
                    remember(featureId, again);
                    ::close(again);
                }
                history = std::move(kept);
                return true;
            }
        }
    }
    ::close(fd);
    if (error)
        *error = parseError;
    return false;
}

bool ToolWorkspace::writeSaveCurrentStateToFile(const SentStateStruct& state, const std::string& featureId,
                                                std::string* error) const
{
    fs::path folder;
    if (!createToolFolder(featureId, folder, error))
        return false;
    fs::path file = folder / kStateFile;
    bool failed = false;
    if (appendInPlace(state, featureId, file, failed, error))
        return true;
    if (failed)
        return false;
    std::vector<SentStateStruct> history;
    if (fileExists(file))
    {
        std::string loadError;
        if (!loadWhole(featureId, file, history, &loadError) && loadError != "tool state is empty")
        {
            if (error)
                *error = loadError;
            return false;
        }
    }
    history.push_back(state);
    // A file not known whole is written beside and renamed over, so a crash
    // leaves the old or the new history and never a torn file.
    if (!writeFileAtomic(file, formatStateFile(featureId, history), error))
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        remember(featureId, fd);
        ::close(fd);
    }
    return true;
}

bool ToolWorkspace::readToolAllStatesFromJSONFile(const std::string& featureId,
                                                  std::vector<SentStateStruct>& history,
                                                  std::string* error) const
{
    history.clear();
    fs::path folder;
    if (!folderOf(featureId, folder, error))
        return false;
    return loadWhole(featureId, folder / kStateFile, history, error);
}

bool ToolWorkspace::readHistoryReplyEntries(const std::string& featureId, std::string& entries,
                                            std::string* error) const
{
    entries.clear();
    fs::path folder;
    if (!folderOf(featureId, folder, error))
        return false;
    std::vector<SentStateStruct> history;
    return loadWhole(featureId, folder / kStateFile, history, error, &entries);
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
