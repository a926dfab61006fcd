/*
 * Manages one folder per tool below a common root and the state history in its state.json. A save
 * first tries to append in place; when that is not possible it loads the history, adds the entry,
 * trims the oldest and replaces the file. Readers first go through the file entry by entry in the
 * service's own layout and decode it whole only when it has another. Stamps shared by both sides
 * record where the last entry begins in a file known to be in that layout. Descriptors pass from
 * openStateFile() to the reader, and the load functions close the one they are given.
 */
#include "launcher/registry/ToolWorkspace.h"

#include "launcher/files/Descriptors.h"
#include "launcher/files/FileUtil.h"
#include "launcher/registry/FeatureId.h"
#include "launcher/registry/Rfc3339.h"
#include "launcher/registry/ServiceLayoutFile.h"
#include "launcher/registry/StateFileAppend.h"
#include "launcher/registry/StateFileText.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher
{

namespace fs = std::filesystem;

namespace
{

// Also the one name that removeToolStateFolder() spares.
constexpr const char* kStateFile = "state.json";

// A JSON text as it stands in a file in the service's layout, decoded.
std::string decodedText(std::string_view quoted)
{
    // Expects the quotes to be part of the text; anything that is not a JSON string gives an empty
    // text.
    auto value = json::parseWhole(quoted);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

// Stamps the file just written, so that the next save may append to it. lastEntryBytes is the size
// of the last entry as appendEntryText() wrote it, its indentation included.
void ToolWorkspace::rememberWritten(const std::string& featureId, const fs::path& file,
                                    const std::string& text, size_t lastEntryBytes) const
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        // The save has already succeeded by now, so a failure here costs the stamp and nothing
        // else.
        stamps_.forget(featureId);
        return;
    }
    // The last entry, its line feed and the closing end the text.
    const size_t tail = lastEntryBytes + 1 + state_file::kClosing.size();
    // With a last entry of 100 bytes and the closing of 4, tail is 105, and in a text of 500 bytes
    // the entry begins at 395. A tail as long as the text would leave no head before the entry,
    // and a longer one would wrap the unsigned subtraction.
    if (lastEntryBytes == 0 || tail >= text.size())
        stamps_.forget(featureId);
    else
        stamps_.remember(featureId, fd, static_cast<off_t>(text.size() - tail),
                         std::string_view(text).substr(text.size() - tail));
    ::close(fd);
}

bool ToolWorkspace::folderOf(const std::string& featureId, fs::path& folder, std::string* error) const
{
    // The id is checked before it is joined, since an absolute path on the right of the slash
    // would replace root_ altogether.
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
    // Something other than a folder under that name gives false with error left as it was; only a
    // refused id or a failed stat sets it.
    return S_ISDIR(st.st_mode);
}

std::string ToolWorkspace::formatStateFile(const std::string& featureId,
                                           const std::vector<SentStateStruct>& history)
{
    return state_file::format(featureId, history);
}

bool ToolWorkspace::parseStateFile(const std::string& content, std::vector<SentStateStruct>& history,
                                   std::string* error)
{
    return state_file::parse(content, history, error);
}

// Has three outcomes: false is a failure, true with fd at -1 is a tool without a history, and true
// with a descriptor hands that descriptor to the caller to close.
bool ToolWorkspace::openStateFile(const std::string& featureId, const fs::path& file, int& fd,
                                  std::string* error) const
{
    // Dropped before the file is looked at, so that a stamp comes back only from a reader that got
    // through the whole file in the service's layout, or from a save.
    stamps_.forget(featureId);
    // A file that cannot be opened holds no history yet. Reading asks for
    // read access alone, so a history on a read-only disk is read. Lacking a
    // descriptor is no empty history but a failure, and so is anything but
    // a regular file: a FIFO is never waited on.
    fd = -1;
    const int opened = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
    {
        // Kept at once, as later calls may change errno.
        const int err = errno;
        // Taken for an empty history, these would let writeSaveCurrentStateToFile() replace a long
        // history with a single entry.
        if (err != EMFILE && err != ENFILE && err != ENOMEM)
            return true;
        if (error)
            *error = "open " + file.string() + ": " + errnoText(err);
        return false;
    }
    struct stat st
    {
    };
    // Asks the open descriptor, not the path, so the file checked is the very one that will be
    // read.
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(opened);
        if (error)
            *error = file.string() + " is not a regular file";
        return false;
    }
    fd = opened;
    return true;
}

bool ToolWorkspace::openStateFileOf(const std::string& featureId, fs::path& file, int& fd,
                                    std::string* error) const
{
    fd = -1;
    fs::path folder;
    if (!folderOf(featureId, folder, error))
        return false;
    file = folder / kStateFile;
    return openStateFile(featureId, file, fd, error);
}

// Takes over fd and closes it on every path, directly or through loadContent(). With replyEntries
// the result is the entries as JSON text and history comes back empty; without it the result is
// history.
bool ToolWorkspace::loadOpen(const std::string& featureId, const fs::path& file, int fd,
                             std::vector<SentStateStruct>& history, std::string* error,
                             std::string* replyEntries) const
{
    history.clear();
    std::string content;
    if (!readToEnd(fd, content))
    {
        if (error)
            *error = "read: " + errnoText(errno);
        ::close(fd);
        return false;
    }
    if (!loadContent(featureId, file, fd, content, history, error))
        return false;
    if (replyEntries)
    {
        // Swapped, not cleared, because clear() may keep the buffer: the file's text should not
        // take up memory beside the reply built next.
        std::string().swap(content);
        replyEntries->clear();
        for (size_t i = 0; i < history.size(); ++i)
        {
            // Two entries give {...},{...} without brackets around them, and an empty history
            // gives an empty text, which openHistoryReply() takes for no entries.
            if (i)
                *replyEntries += ',';
            *replyEntries += json::dumpSafe(toJson(history[i]));
        }
        history.clear();
    }
    return true;
}

bool ToolWorkspace::loadWhole(const std::string& featureId, const fs::path& file,
                              std::vector<SentStateStruct>& history, std::string* error) const
{
    history.clear();
    int fd = -1;
    if (!openStateFile(featureId, file, fd, error))
        return false;
    // No descriptor means no file to read, which is a success with an empty history.
    return fd < 0 || loadOpen(featureId, file, fd, history, error);
}

// Decodes content already read from file; fd is not read again, only closed on each way out. May
// rewrite the file when it mends a cut append.
bool ToolWorkspace::loadContent(const std::string& featureId, const fs::path& file, int fd,
                                const std::string& content, std::vector<SentStateStruct>& history,
                                std::string* error) const
{
    history.clear();
    // An empty file is a failure for readers, but a save goes on with a new history. It recognises
    // this case by the exact error text, so the two must change together.
    if (content.empty())
    {
        ::close(fd);
        if (error)
            *error = "tool state is empty";
        return false;
    }
    // Parsed once when whole; the check for a cut append only follows a
    // failure.
    // A file read whole is not appended to in place: it need not be in the
    // service's layout, and the next save checks it again.
    stamps_.forget(featureId);
    // Kept for the end: when mending fails too, the caller gets the reason the original content
    // did not parse.
    std::string parseError;
    if (state_file::parse(content, history, &parseError))
    {
        ::close(fd);
        return true;
    }
    // An append cut short: the history up to the entry before it, closed
    // again, replaces the file.
    std::string mended;
    std::vector<SentStateStruct> kept;
    // The mended text must itself parse and reach the disk before its history counts; if any of
    // the three steps fails, the load fails.
    if (state_file::mendCutAppend(content, mended) && state_file::parse(mended, kept, nullptr) &&
        writeFileAtomic(file, mended, nullptr))
    {
        ::close(fd);
        history = std::move(kept);
        return true;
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
    // Tells the two kinds of false from append() apart: when set, the save ends with an error;
    // when not, the file is rewritten whole below.
    bool failed = false;
    if (StateFileAppend(stamps_, maxHistoryBytes_).append(state, featureId, file, failed, error))
        return true;
    if (failed)
        return false;
    std::vector<SentStateStruct> history;
    if (fileExists(file))
    {
        std::string loadError;
        // Any other load error stops the save here, before the rewrite could replace a history
        // that was not understood.
        if (!loadWhole(featureId, file, history, &loadError) && loadError != "tool state is empty")
        {
            if (error)
                *error = loadError;
            return false;
        }
    }
    history.push_back(state);
    // Trimmed after the new entry is added, so that it counts towards the size and is the one sure
    // to stay. With a limit of 1000 bytes the target is 750: a file of 1040 with entries of 100
    // loses three and ends at 740.
    const size_t dropped = state_file::dropOldestBeyondLimit(featureId, history, maxHistoryBytes_);
    // A file not known whole is written beside and renamed over, so a crash
    // leaves the old or the new history and never a torn file.
    const std::string text = state_file::format(featureId, history);
    if (!writeFileAtomic(file, text, error))
        return false;
    // The entry is laid out once more just for its length in the file. history.back() exists, as
    // trimming leaves the newest entry.
    std::string last;
    state_file::appendEntryText(last, history.back());
    rememberWritten(featureId, file, text, last.size());
    if (dropped)
        logDroppedEntries(featureId, maxHistoryBytes_, dropped);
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

// Success with entries left null means that there is no history to send.
bool ToolWorkspace::openHistoryReply(const std::string& featureId,
                                     std::unique_ptr<HistoryReplyEntries>& entries, std::string* error) const
{
    entries.reset();
    fs::path file;
    int fd = -1;
    if (!openStateFileOf(featureId, file, fd, error))
        return false;
    if (fd < 0)
        return true;
    off_t size = 0;
    // A file of no bytes skips the scan and takes the path of other layouts below.
    if (isRegularFile(fd, size) && size > 0)
    {
        // The scan goes through the whole file before anything is handed out, so another layout is
        // noticed while decoding it whole is still possible.
        const ServiceLayoutFile::Scan scan = ServiceLayoutFile::scan(fd, size);
        if (scan.step == ServiceLayoutFile::Step::End)
        {
            stamps_.remember(featureId, fd, scan.last);
            // With entries to send, fd is passed on to the streaming object and stays open;
            // otherwise it is closed here.
            if (scan.count == 0)
                ::close(fd);
            else
                entries = std::make_unique<StreamedHistoryEntries>(fd, scan.first, scan.end, scan.count,
                                                                   scan.replyBytes);
            return true;
        }
    }
    // Another layout is decoded whole, once for all the readers of this
    // version of the file.
    std::shared_ptr<const std::string> held = stamps_.heldReply(featureId, fd);
    if (held)
    {
        ::close(fd);
    }
    else
    {
        // Shared only when the file's last change lies in an earlier tick of
        // the clock that stamps files: a change from now on, in place and of
        // the same size, still gets another change time.
        StateFileStamps::Stamp before;
        const bool shareable = StateFileStamps::settledStamp(fd, before);
        std::vector<SentStateStruct> history;
        auto text = std::make_shared<std::string>();
        // loadOpen() closes fd, so a duplicate keeps the same open file at hand for
        // keepHeldReply(). If dup fails, this reader still gets its reply and it is just not
        // shared.
        const int kept = shareable ? ::dup(fd) : -1;
        if (!loadOpen(featureId, file, fd, history, error, text.get()))
        {
            if (kept >= 0)
                ::close(kept);
            return false;
        }
        held = std::move(text);
        if (kept >= 0)
        {
            stamps_.keepHeldReply(featureId, before, kept, held);
            ::close(kept);
        }
    }
    if (!held->empty())
        entries = std::make_unique<HeldHistoryEntries>(std::move(held));
    return true;
}

// Gives success with found false when there is no file or no entry in it.
bool ToolWorkspace::readCurrentState(const std::string& featureId, SentStateStruct& current, bool& found,
                                     std::string* error) const
{
    found = false;
    fs::path file;
    int fd = -1;
    if (!openStateFileOf(featureId, file, fd, error))
        return false;
    if (fd < 0)
        return true;
    off_t size = 0;
    if (isRegularFile(fd, size) && size > 0)
    {
        // The latest time wins, the first of equal ones; an entry without a
        // valid time wins only as the first.
        ServiceLayoutFile reader(fd, size);
        // The loop asks for an entry only while the step before it was Entry, so a head that ends
        // in any other step skips it.
        ServiceLayoutFile::Step step = reader.readHead();
        ServiceLayoutFile::Entry e;
        std::string state, time, payload;
        Instant bestAt{};
        bool bestValid = false;
        size_t count = 0;
        off_t last = 0;
        while (step == ServiceLayoutFile::Step::Entry &&
               (step = reader.next(e)) == ServiceLayoutFile::Step::Entry)
        {
            last = e.begin;
            // The field comes with its quotes: 22 bytes give a bare time of 20.
            const std::string_view bare = e.time.substr(1, e.time.size() - 2);
            Instant at{};
            const bool valid = parseRfc3339(bare, at);
            // With the times 10:00, unreadable, 12:00, 12:00 the third entry wins: the strict
            // comparison keeps the first of equals. Only a better entry is copied, and decoding
            // waits for the winner.
            if (count++ == 0 || (valid && (!bestValid || bestAt < at)))
            {
                state.assign(e.state);
                time.assign(bare);
                payload.assign(e.payload);
                bestAt = at;
                bestValid = valid;
            }
        }
        // Any other step means that the layout broke off somewhere; the choice made so far is then
        // dropped and the file decoded whole.
        if (step == ServiceLayoutFile::Step::End)
        {
            stamps_.remember(featureId, fd, last);
            ::close(fd);
            if (count > 0)
            {
                current = SentStateStruct{decodedText(state), time, decodedText(payload)};
                found = true;
            }
            return true;
        }
    }
    std::vector<SentStateStruct> history;
    if (!loadOpen(featureId, file, fd, history, error))
        return false;
    // Applies the same rule as the loop above. An empty history is no error here, so its message
    // is not asked for.
    found = getCurrentStateFromAllToolSavedStates(history, current, nullptr);
    return true;
}

// Empties the tool's folder except for its state file; the folder itself stays.
bool ToolWorkspace::removeToolStateFolder(const std::string& featureId, std::string* error) const
{
    fs::path folder;
    if (!folderOf(featureId, folder, error))
        return false;
    // A link in place of the folder is not followed, so nothing behind it is removed.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    // From here on the stream owns fd, and closedir() closes it.
    DIR* dir = ::fdopendir(fd);
    if (!dir)
    {
        ::close(fd);
        if (error)
            *error = "open " + folder.string() + ": " + errnoText(errno);
        return false;
    }
    // Names are gathered first, so that the listing is not read while its entries are being
    // removed.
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
            // Stops at the first failure; what was removed before it stays removed.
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
    // The first entry stands even without a valid time, until one with a valid time replaces it.
    bool bestValid = parseRfc3339(history[0].Timestamp, bestAt);
    for (size_t i = 1; i < history.size(); ++i)
    {
        Instant at{};
        bool valid = parseRfc3339(history[i].Timestamp, at);
        // Must choose as readCurrentState() does, or the answer would depend on the file's layout.
        // For an unreadable time, 09:00 and 08:00, the second entry wins.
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
