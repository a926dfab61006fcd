#include "launcher/registry/ToolWorkspace.h"

#include "launcher/files/FileUtil.h"
#include "launcher/registry/FeatureId.h"
#include "launcher/registry/Rfc3339.h"

#include <algorithm>
#include <string>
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

// Turns a state file into the reply's compact history entries while it is
// parsed, without a tree of the document or a list of its entries. It serves
// only the plain layout: an object with "featureID" (text) and "history" (an
// array of objects whose "state", "Timestamp" and "payload" are texts), each
// key as written here and at most once. Anything else (other keys or letter
// cases, repeated keys, nulls, other types, a bad time, a parse error) stops
// it, and the file is decoded by the general reader instead, which knows all
// those rules. Each entry is written by the same code as a decoded one, so
// the text is the same either way.
class HistoryEntriesSax
{
public:
    explicit HistoryEntriesSax(std::string& out) : out_(out) {}

    bool null() { return false; }
    bool boolean(bool) { return false; }
    bool number_integer(Json::number_integer_t) { return false; }
    bool number_unsigned(Json::number_unsigned_t) { return false; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return false; }
    bool binary(Json::binary_t&) { return false; }

    bool string(Json::string_t& value)
    {
        if (!slot_)
            return false;
        *slot_ = std::move(value);
        slot_ = nullptr;
        return true;
    }

    bool start_object(std::size_t)
    {
        if (slot_)
            return false;
        if (at_ == At::Start)
            at_ = At::Document;
        else if (at_ == At::History)
        {
            at_ = At::Entry;
            entry_ = {};
            seen_ = 0;
        }
        else
            return false;
        return true;
    }

    bool key(Json::string_t& name)
    {
        unsigned bit = 0;
        if (at_ == At::Document)
        {
            if (name == "featureID")
            {
                bit = 1;
                slot_ = &featureId_;
            }
            else if (name == "history")
            {
                bit = 2;
                historyNext_ = true;
            }
        }
        else if (at_ == At::Entry)
        {
            if (name == "state")
            {
                bit = 4;
                slot_ = &entry_.state;
            }
            else if (name == "Timestamp")
            {
                bit = 8;
                slot_ = &entry_.Timestamp;
            }
            else if (name == "payload")
            {
                bit = 16;
                slot_ = &entry_.payload;
            }
        }
        if (bit == 0 || (seen_ & bit) != 0)
            return false;
        seen_ |= bit;
        return true;
    }

    bool end_object()
    {
        if (slot_ || historyNext_)
            return false;
        if (at_ == At::Entry)
        {
            Instant when{};
            if (!entry_.Timestamp.empty() && !parseRfc3339(entry_.Timestamp, when))
                return false;
            if (!out_.empty())
                out_ += ',';
            out_ += json::dumpSafe(toJson(entry_));
            at_ = At::History;
            return true;
        }
        if (at_ != At::Document)
            return false;
        at_ = At::Done;
        return true;
    }

    bool start_array(std::size_t)
    {
        if (!historyNext_)
            return false;
        historyNext_ = false;
        at_ = At::History;
        documentSeen_ = seen_;
        return true;
    }

    bool end_array()
    {
        if (at_ != At::History)
            return false;
        at_ = At::Document;
        seen_ = documentSeen_;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool done() const { return at_ == At::Done; }

private:
    enum class At
    {
        Start,
        Document,
        History,
        Entry,
        Done
    };
    std::string& out_;
    At at_ = At::Start;
    // The text the next value goes to, when a text is what comes next.
    std::string* slot_ = nullptr;
    bool historyNext_ = false;
    // Keys met in the object being read, and in the document while inside
    // the history.
    unsigned seen_ = 0;
    unsigned documentSeen_ = 0;
    std::string featureId_;
    SentStateStruct entry_;
};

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
        HistoryEntriesSax sax(*replyEntries);
        bool served = false;
        try
        {
            served = !content.empty() && Json::sax_parse(content.begin(), content.end(), &sax) && sax.done();
        }
        catch (const std::exception&)
        {
            served = false;
        }
        if (served)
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
