/*
 * Replaces the times that fstat reports for one chosen file, for the whole test program. The
 * constructor records the file's identity and times and then sets a flag; the wrapper calls the
 * real fstat first and overwrites the times only when the flag is set and device and inode match.
 * Size and other fields stay real, so growth still shows.
 */
#include "StillFileClock.h"

#include <atomic>
#include <cstdint>
#include <sys/stat.h>

extern "C" int __real_fstat(int fd, struct stat* st);
extern "C" int __wrap_fstat(int fd, struct stat* st);

namespace
{

// Written by the test's thread while nothing is held, read by any thread
// once held is seen set.
struct Held
{
    std::atomic<bool> held{false};
    std::atomic<std::uint64_t> device{0};
    std::atomic<std::uint64_t> inode{0};
    std::atomic<std::int64_t> modifiedSec{0}, modifiedNsec{0};
    std::atomic<std::int64_t> changedSec{0}, changedNsec{0};
} still;

} // namespace

extern "C" int __wrap_fstat(int fd, struct stat* st)
{
    const int result = __real_fstat(fd, st);
    if (result == 0 && still.held.load(std::memory_order_acquire) && st->st_dev == still.device.load() &&
        st->st_ino == still.inode.load())
    {
        st->st_mtim.tv_sec = static_cast<time_t>(still.modifiedSec.load());
        st->st_mtim.tv_nsec = static_cast<long>(still.modifiedNsec.load());
        st->st_ctim.tv_sec = static_cast<time_t>(still.changedSec.load());
        st->st_ctim.tv_nsec = static_cast<long>(still.changedNsec.load());
    }
    return result;
}

namespace launcher::test
{

StillFileClock::StillFileClock(const std::filesystem::path& file)
{
    struct stat st
    {
    };
    // One file can be held at a time. A second clock leaves holding_ false, so its destructor does
    // not release the first one's hold.
    if (still.held.load() || ::stat(file.c_str(), &st) != 0)
        return;
    still.device = st.st_dev;
    still.inode = st.st_ino;
    still.modifiedSec = st.st_mtim.tv_sec;
    still.modifiedNsec = st.st_mtim.tv_nsec;
    still.changedSec = st.st_ctim.tv_sec;
    still.changedNsec = st.st_ctim.tv_nsec;
    // Stored last with release order: a thread that sees the flag through the acquire load also
    // sees the identity and times written above.
    still.held.store(true, std::memory_order_release);
    holding_ = true;
}

StillFileClock::~StillFileClock()
{
    if (holding_)
        still.held.store(false, std::memory_order_release);
}

} // namespace launcher::test
