/*
 * Remembers in memory how each tool's state file looked, and tells later whether the file open on
 * a descriptor is still that one. remember stores a stamp with a hash of the file's tail, and
 * unchanged compares a new stamp first and the bytes after. heldReply and keepHeldReply do the
 * same for a shared reply text, in a separate map. One mutex guards both maps, while file reads
 * happen outside it.
 */
#include "launcher/registry/StateFileStamps.h"

#include "launcher/files/Descriptors.h"

#include <functional>
#include <sys/stat.h>

namespace launcher
{

namespace
{

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool StateFileStamps::stampOf(int fd, Stamp& stamp)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return true;
}

bool StateFileStamps::sameFile(const Stamp& a, const Stamp& b)
{
    // The tail fields are left out, as a stamp fresh from stampOf has them at zero.
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

bool StateFileStamps::settledStamp(int fd, Stamp& stamp)
{
    // The clock is read before the file: a change after the stat then gets a time no earlier than
    // tick, and so later than the one stored. A change time equal to tick is not settled, since
    // another change could still share it.
    timespec tick{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
    return stampOf(fd, stamp) &&
           (stamp.changed.tv_sec < tick.tv_sec ||
            (stamp.changed.tv_sec == tick.tv_sec && stamp.changed.tv_nsec < tick.tv_nsec));
}

void StateFileStamps::remember(const std::string& featureId, int fd, off_t tailBegin, std::string_view tail)
{
    Stamp stamp;
    std::string read;
    if (!stampOf(fd, stamp) || tailBegin <= 0 || tailBegin >= stamp.size)
        return forget(featureId);
    if (tail.empty())
    {
        if (!readAt(fd, read, tailBegin, stamp.size))
            return forget(featureId);
        tail = read;
    }
    // The tail must reach exactly to the end: for 1000 bytes and a tail from 900, it has to be 100
    // long. A file that grew meanwhile is forgotten.
    if (static_cast<off_t>(tail.size()) != stamp.size - tailBegin)
        return forget(featureId);
    stamp.tailBegin = tailBegin;
    stamp.tailHash = std::hash<std::string_view>{}(tail);
    // Locked only now because forget, called on the paths above, takes the same mutex, which is
    // not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    stamps_[featureId] = stamp;
}

bool StateFileStamps::unchanged(const std::string& featureId, int fd, std::string_view head,
                                off_t& size) const
{
    Stamp now;
    if (!stampOf(fd, now))
        return false;
    // Set before the lookup, so a caller told false for an unknown file can still use the size.
    size = now.size;
    Stamp known;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = stamps_.find(featureId);
        if (it == stamps_.end() || !sameFile(it->second, now))
            return false;
        // Copied so that the reads below run without the lock.
        known = it->second;
    }
    // What an append keeps and what it overwrites, read back: the head that
    // names the tool, and the last entry with the closing.
    std::string bytes;
    return static_cast<off_t>(head.size()) <= known.tailBegin &&
           readAt(fd, bytes, 0, static_cast<off_t>(head.size())) && bytes == head &&
           readAt(fd, bytes, known.tailBegin, now.size) &&
           std::hash<std::string_view>{}(bytes) == known.tailHash;
}

void StateFileStamps::forget(const std::string& featureId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stamps_.erase(featureId);
}

std::shared_ptr<const std::string> StateFileStamps::heldReply(const std::string& featureId, int fd)
{
    Stamp now;
    if (!stampOf(fd, now))
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = heldReplies_.find(featureId);
    if (it == heldReplies_.end())
        return nullptr;
    // Taking a strong hold first keeps the text alive through the check and the return, even if
    // its last reader lets go meanwhile.
    auto text = it->second.text.lock();
    if (!text || !sameFile(it->second.stamp, now))
    {
        heldReplies_.erase(it);
        return nullptr;
    }
    return text;
}

void StateFileStamps::keepHeldReply(const std::string& featureId, const Stamp& before, int fd,
                                    const std::shared_ptr<const std::string>& text)
{
    Stamp now;
    // The text was made from the file as it was at before; if the file differs now, keeping the
    // text would pair it with the wrong version.
    if (!stampOf(fd, now) || !sameFile(before, now))
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    heldReplies_[featureId] = HeldReply{now, text};
}

} // namespace launcher
