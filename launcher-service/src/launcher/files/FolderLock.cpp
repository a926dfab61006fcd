/*
 * Makes and opens a folder, takes an exclusive flock() on it, waiting while another holder has it,
 * and gives it up by closing the descriptor.
 */
#include "launcher/files/FolderLock.h"

#include "launcher/files/FileUtil.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace launcher
{

FolderLock::FolderLock(const std::filesystem::path& folder)
{
    makeFolders(folder);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    int rc;
    do
        rc = ::flock(fd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        ::close(fd_);
        // Makes locked() report false and keeps the destructor from closing the number again.
        fd_ = -1;
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor releases the lock
}

} // namespace launcher
