#pragma once

#include <filesystem>

namespace launcher
{

// An advisory lock on a folder, held across processes from construction to
// destruction: several instances of the service that read, change and
// rewrite files of that folder take turns. The folder is made (mode 0700)
// when missing. Without a lock (the folder cannot be had) the holder goes on
// unlocked, as a single process would.
class FolderLock
{
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace launcher
