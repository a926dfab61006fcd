#include "launcher/registry/StateFileAppend.h"

#include "launcher/files/Descriptors.h"
#include "launcher/files/FileUtil.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/ServiceLayoutFile.h"
#include "launcher/registry/StateFileText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace launcher
{

void logDroppedEntries(const std::string& featureId, std::uint64_t maxBytes, size_t dropped)
{
    addLogInfo("State history of " + featureId + " reached " + std::to_string(maxBytes) +
                   " bytes: its oldest " + std::to_string(dropped) + " entries were dropped",
               LogInfo);
}

bool StateFileAppend::append(const SentStateStruct& state, const std::string& featureId,
                             const std::filesystem::path& file, bool& failed, std::string* error) const
{
    failed = false;
    const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    off_t size = 0;
    bool ownLayout = isRegularFile(fd, size);
    bool ownHead = true;
    if (ownLayout && !stamps_.unchanged(featureId, fd, state_file::headText(featureId), size))
    {
        // Not as this service last left it, as after a restart or a change
        // by another program: a file in its layout is checked an entry at a
        // time instead of read whole.
        stamps_.forget(featureId);
        const ServiceLayoutFile::Scan scan = ServiceLayoutFile::scan(fd, size);
        ownLayout = scan.step == ServiceLayoutFile::Step::End && scan.count > 0;
        const std::string head = state_file::headText(featureId);
        std::string bytes;
        ownHead = ownLayout && scan.first == static_cast<off_t>(head.size()) &&
                  readAt(fd, bytes, 0, scan.first) && bytes == head;
    }
    const size_t endLength = state_file::kEntriesEnd.size();
    std::string end;
    ownLayout = ownLayout && size >= static_cast<off_t>(endLength) &&
                readAt(fd, end, size - static_cast<off_t>(endLength), size) && end == state_file::kEntriesEnd;
    if (!ownLayout)
    {
        ::close(fd);
        return false;
    }
    // Over the closing: ",", the entry, a new closing.
    const off_t at = size - static_cast<off_t>(state_file::kClosing.size()) - 1;
    std::string text = ",\n";
    state_file::appendEntryText(text, state);
    text += "\n";
    text += state_file::kClosing;
    const bool over = static_cast<std::uint64_t>(at) + text.size() > maxBytes_;
    if (!ownHead || over)
    {
        // A head naming another tool (a file copied from its folder) is
        // written anew, since every save names the tool it saves for.
        const bool replaced = replaceKeepingNewest(fd, size, state, featureId, file, !over, failed, error);
        ::close(fd);
        return replaced;
    }
    if (!writeAllAt(fd, text, at) || ::fdatasync(fd) != 0)
    {
        const int err = errno;
        // Put the old end back; what cannot be put back is mended at the
        // next use.
        if (::ftruncate(fd, size) == 0)
            writeAllAt(fd, end, size - static_cast<off_t>(endLength));
        stamps_.forget(featureId);
        ::close(fd);
        if (error)
            *error = "write " + file.string() + ": " + errnoText(err);
        failed = true;
        return false;
    }
    stamps_.remember(featureId, fd, at + 2, std::string_view(text).substr(2));
    ::close(fd);
    return true;
}

bool StateFileAppend::replaceKeepingNewest(int fd, off_t size, const SentStateStruct& state,
                                           const std::string& featureId, const std::filesystem::path& file,
                                           bool keepAll, bool& failed, std::string* error) const
{
    std::string entry;
    state_file::appendEntryText(entry, state);
    const std::string_view between = ",\n";
    const std::string closing = "\n" + std::string(state_file::kClosing);
    const off_t entriesEnd = size - static_cast<off_t>(closing.size());
    ServiceLayoutFile reader(fd, size);
    if (reader.readHead() != ServiceLayoutFile::Step::Entry)
        return false;
    const std::string head = state_file::headText(featureId);
    // The newest entries that leave room for the new one within a quarter
    // below the limit, so that a history at the limit is cut now and then,
    // not on every save.
    const off_t target = static_cast<off_t>(maxBytes_ / 4 * 3);
    const off_t room = keepAll ? entriesEnd
                               : target - static_cast<off_t>(head.size()) -
                                     static_cast<off_t>(entry.size() + between.size() + closing.size());
    off_t keep = entriesEnd;
    size_t dropped = 0;
    ServiceLayoutFile::Entry e;
    for (;;)
    {
        const ServiceLayoutFile::Step step = reader.next(e);
        if (step == ServiceLayoutFile::Step::Entry && e.begin < entriesEnd - room)
        {
            ++dropped;
            continue;
        }
        if (step == ServiceLayoutFile::Step::Entry)
            keep = e.begin;
        else if (step != ServiceLayoutFile::Step::End)
            return false; // read whole and cut by the general path
        break;
    }
    std::uint64_t written = 0;
    const bool done = writeFileAtomicWith(
        file,
        [&](int out)
        {
            const bool ok = writeAll(out, head) && copyRange(fd, keep, entriesEnd, out) &&
                            (keep == entriesEnd || writeAll(out, between)) && writeAll(out, entry) &&
                            writeAll(out, closing);
            written = head.size() + static_cast<std::uint64_t>(entriesEnd - keep) +
                      (keep == entriesEnd ? 0 : between.size()) + entry.size() + closing.size();
            return ok;
        },
        error);
    stamps_.forget(featureId);
    if (!done)
    {
        failed = true;
        return false;
    }
    const int again = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (again >= 0)
    {
        const std::string tail = entry + closing;
        stamps_.remember(featureId, again, static_cast<off_t>(written - tail.size()), tail);
        ::close(again);
    }
    if (dropped)
        logDroppedEntries(featureId, maxBytes_, dropped);
    return true;
}

} // namespace launcher
