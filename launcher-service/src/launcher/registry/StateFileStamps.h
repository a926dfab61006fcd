#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace launcher
{

// What the service knows of each tool's state file since it last touched
// it, so that a save need not check a whole history again: the stamp of a
// file in the service's layout as last left, and the one decoded reply text
// that the readers of a file in another layout share. Safe to use from
// several threads; each entry is keyed by the tool's feature id.
class StateFileStamps
{
public:
    // What identifies a file as this service last saw it. The change time
    // cannot be put back as the modification time can (cp -p, touch -r), but
    // it ticks coarsely; the hash of the last entry and the closing covers
    // what an append relies on within a tick.
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        off_t tailBegin = 0; // the last entry of a state file
        std::size_t tailHash = 0;
    };

    // The stamp of the regular file open on fd; false for anything else.
    static bool stampOf(int fd, Stamp& stamp);
    // Same file, size and times.
    static bool sameFile(const Stamp& a, const Stamp& b);
    // The stamp of fd when its last change lies in an earlier tick of the
    // clock that stamps files, so that any change from now on, even in place
    // and of the same size, gets another change time.
    static bool settledStamp(int fd, Stamp& stamp);

    // Remembers the file open on fd, in the service's layout, whose last
    // entry begins at tailBegin; tail is what the file holds from there,
    // when the caller has it, else it is read. Forgets the tool's file when
    // the tail does not fit the file.
    void remember(const std::string& featureId, int fd, off_t tailBegin,
                  std::string_view tail = std::string_view());
    // True when the file open on fd is as remembered and begins with head;
    // size is set whenever it is a regular file.
    bool unchanged(const std::string& featureId, int fd, std::string_view head, off_t& size) const;
    void forget(const std::string& featureId);

    // The reply text kept for the file open on fd, null when none is kept
    // for this version of it or no reader holds it any more.
    std::shared_ptr<const std::string> heldReply(const std::string& featureId, int fd);
    // Keeps text for the readers of the file open on fd, unless the file
    // changed since before was taken. Only a weak hold: the text lives as
    // long as a reader has it.
    void keepHeldReply(const std::string& featureId, const Stamp& before, int fd,
                       const std::shared_ptr<const std::string>& text);

private:
    struct HeldReply
    {
        Stamp stamp;
        std::weak_ptr<const std::string> text;
    };

    mutable std::mutex mutex_;
    std::map<std::string, Stamp> stamps_;
    std::map<std::string, HeldReply> heldReplies_;
};

} // namespace launcher
