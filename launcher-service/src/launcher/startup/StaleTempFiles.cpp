/*
 * Clears leftover temporary files from the service's folders. For each folder it first has the
 * files dropped that no save holds any more, then scans for names of the earlier form, which are
 * judged by name, file type and age. The resource and consent folders are scanned without a name
 * restriction, each tool folder only for state.json. Failures are passed over silently, so
 * cleaning one folder never stops the next.
 */
#include "launcher/startup/StaleTempFiles.h"

#include "launcher/files/SaveTemporary.h"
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

// Temporary files of the earlier form ("<file>.<16 hex>.tmp") carry no lock:
// they are taken only where no one else writes (`only` empty: the service's
// own folders) or, in a tool's exchange folder, only for the service's own
// file there (`only` = "state.json"), and only once they are old.
void removeEarlierForm(const fs::path& folder, std::time_t before, const std::string& only)
{
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0)
        return;
    // On success the stream owns the descriptor and closedir releases it; only a failed fdopendir
    // leaves it to be closed by hand.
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
        // For "state.json" the length must be 10 + 21 = 31, so "state.json.bak" with a suffix does
        // not match.
        const bool ofTheFile = only.empty() || (name.size() == only.size() + kSuffixLength &&
                                                name.compare(0, only.size(), only) == 0);
        // Looking up the entry relative to the open directory, without following links, makes a
        // symbolic link fail the regular-file test and stay.
        if (!ofTheFile || !isAtomicWriteTempName(name) ||
            ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_mtime >= before)
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
            addLogInfo("Removed stale temporary file " + (folder / name).string(), LogInfo);
    }
    ::closedir(dir);
}

void removeIn(const fs::path& folder, std::time_t before, const std::string& only)
{
    for (const std::string& name : removeAbandonedSaveTemporaries(folder))
        addLogInfo("Removed stale temporary file " + (folder / name).string(), LogInfo);
    removeEarlierForm(folder, before, only);
}

} // namespace

bool isAtomicWriteTempName(const std::string& name)
{
    // The length test comes first: it demands at least one character before the suffix and keeps
    // the subtractions below from wrapping.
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
    // With a minAge of 60 at time 1000 the limit is 940: a file from 939 goes, one from 940 stays.
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(minAge.count());
    removeIn(paths.resourceFolderPath, before, {});
    removeIn(paths.privacyPolicyJSONFile.parent_path(), before, {});
    std::error_code ec;
    // is_directory follows links, hence the extra symlink test that keeps the scan inside the
    // workspace.
    for (fs::directory_iterator it(paths.toolRootWorkspaceFolder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            removeIn(it->path(), before, "state.json");
}

} // namespace launcher
