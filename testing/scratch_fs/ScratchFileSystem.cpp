/*
 * Sets up a small file system for a test in ordered steps: root check, private mounts, temporary
 * folder, mount. A step that fails leaves its reason in m_failure and ends the constructor, so
 * m_mounted stays false and fill, release, setReadOnly and the destructor then touch nothing. fill
 * takes up space with one filler file in the mount point and release deletes it; listing leaves
 * that name out, so a test sees its own files alone.
 */
#include "ScratchFileSystem.h"
#include "ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* kFiller = ".filler";

// Once per process: mounts of this process stay invisible to the machine.
bool privateMounts(std::string& failure)
{
    // The process gets one try: after a failure, later objects get the stored reason again without
    // a second unshare.
    static int state = 0; // 0 not tried, 1 done, -1 failed
    static std::string reason;
    if (state == 0)
    {
        state = -1;
        // A new namespace keeps the shared propagation of the mounts it copies, so unshare alone
        // could still let later mounts reach the machine; the recursive MS_PRIVATE from the root
        // down cuts that.
        if (::unshare(CLONE_NEWNS) != 0)
            reason = std::string("unshare: ") + std::strerror(errno);
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            reason = std::string("private mounts: ") + std::strerror(errno);
        else
            state = 1;
    }
    failure = reason;
    return state == 1;
}

std::string joined(const std::string& a, const std::string& b)
{
    return b.empty() ? a : a + "/" + b;
}
} // namespace

ScratchFileSystem::ScratchFileSystem(std::size_t bytes, Kind kind) : m_bytes(bytes)
{
    if (::geteuid() != 0)
    {
        m_failure = "not running as root";
        return;
    }
    if (!privateMounts(m_failure))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/scratch-fs-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
    {
        m_failure = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    m_path = name.data();
    const bool ram = kind == Kind::WithoutReservation;
    std::string options = ram ? "mode=0755" : "size=" + std::to_string(bytes) + ",mode=0755";
    if (kind == Kind::FewInodes)
        options += ",nr_inodes=8";
    if (::mount("scratch", m_path.c_str(), ram ? "ramfs" : "tmpfs", 0, options.c_str()) != 0)
    {
        m_failure = std::string("mount: ") + std::strerror(errno);
        ::rmdir(m_path.c_str());
        return;
    }
    m_mounted = true;
}

ScratchFileSystem::~ScratchFileSystem()
{
    if (!m_mounted)
        return;
    ::umount2(m_path.c_str(), MNT_DETACH);
    ::rmdir(m_path.c_str());
}

bool ScratchFileSystem::fill(std::size_t leaveBytes)
{
    if (!m_mounted)
        return false;
    const std::string filler = joined(m_path, kFiller);
    // O_APPEND makes a second fill add to the filler; writing from its start again would reuse its
    // pages and take no space.
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct statvfs vfs = {};
    if (::fstatvfs(fd, &vfs) != 0)
    {
        ::close(fd);
        return false;
    }
    const std::size_t page = vfs.f_bsize;
    const std::size_t free = static_cast<std::size_t>(vfs.f_bavail) * vfs.f_frsize;
    // With 4096-byte pages, 262144 bytes free and leaveBytes 8192, toTake is 253952, which is 62
    // whole pages. The comparison keeps the unsigned subtraction from wrapping when less than
    // leaveBytes is free.
    std::size_t toTake = free > leaveBytes ? free - leaveBytes : 0;
    toTake -= toTake % page;
    const std::vector<char> block(page, 'f');
    bool ok = true;
    for (std::size_t taken = 0; taken < toTake; taken += page)
    {
        if (::write(fd, block.data(), page) != static_cast<ssize_t>(page))
        {
            ok = false;
            break;
        }
    }
    ::close(fd);
    // Full means full: nothing more than asked stays free.
    if (ok && leaveBytes == 0)
    {
        const int more = ::open(filler.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        while (more >= 0 && ::write(more, block.data(), page) > 0)
        {
        }
        if (more >= 0)
            ::close(more);
    }
    return ok;
}

void ScratchFileSystem::release()
{
    if (m_mounted)
        ::unlink(joined(m_path, kFiller).c_str());
}

bool ScratchFileSystem::setReadOnly(bool readOnly)
{
    if (!m_mounted)
        return false;
    // The files stay through a remount. Going read-only fails while a file there is open for
    // writing, so a writer must have closed it first.
    const std::string options = "size=" + std::to_string(m_bytes);
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("scratch", m_path.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

std::string ScratchFileSystem::contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string ScratchFileSystem::listing(const std::string& folder) const
{
    return listingOf(joined(m_path, folder), kFiller);
}
