#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher
{

// The temporary file of an atomic write: ".<name>.launcher-save-<16 hex>"
// beside the target, a name no other program chooses. The writer holds an
// exclusive lock on it until it is renamed or removed, so such a file that
// nobody holds is what a killed write left, and nothing else is ever taken
// for a leftover.
struct SaveTemporary
{
    std::string path;
    int fd = -1;
};

// A new, locked temporary file for `target`, write-only with `mode`; false
// with `err` set when none can be made.
bool createSaveTemporary(const std::filesystem::path& target, unsigned mode, SaveTemporary& temp, int& err);

// Whether `name` is one of those temporary names.
bool isSaveTemporaryName(const std::string& name);

// Removes the temporary files in `folder` that no write holds; their names.
std::vector<std::string> removeAbandonedSaveTemporaries(const std::filesystem::path& folder);

} // namespace launcher
