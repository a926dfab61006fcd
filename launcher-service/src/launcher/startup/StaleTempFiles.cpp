#include "launcher/startup/StaleTempFiles.h"

#include "launcher/log/ServiceLog.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher
{

namespace fs = std::filesystem;

namespace
{

constexpr size_t kSuffixLength = 1 + 16 + 4; // ".<hex>.tmp"

void removeIn(const fs::path& folder, std::time_t before)
{
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0)
        return;
    DIR* dir = ::fdopendir(dirfd);
    if (!dir)
    {
        ::close(dirfd);
        return;
    }
    while (struct dirent* e = ::readdir(dir))
    {
        const std::string name = e->d_name;
        struct stat st
        {
        };
        if (!isAtomicWriteTempName(name) ||
            ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_mtime >= before)
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
            addLogInfo("Removed stale temporary file " + (folder / name).string(), LogInfo);
    }
    ::closedir(dir);
}

} // namespace

bool isAtomicWriteTempName(const std::string& name)
{
    if (name.size() <= kSuffixLength || name.compare(name.size() - 4, 4, ".tmp") != 0 ||
        name[name.size() - kSuffixLength] != '.')
        return false;
    for (size_t i = name.size() - kSuffixLength + 1; i < name.size() - 4; ++i)
    {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

void removeStaleTempFiles(const ServicePaths& paths, std::chrono::seconds minAge)
{
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(minAge.count());
    removeIn(paths.resourceFolderPath, before);
    removeIn(paths.privacyPolicyJSONFile.parent_path(), before);
    std::error_code ec;
    for (fs::directory_iterator it(paths.toolRootWorkspaceFolder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            removeIn(it->path(), before);
}

} // namespace launcher
