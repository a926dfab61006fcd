#pragma once

#include <filesystem>
#include <memory>

namespace launcher::platform
{

// The user's and the system's data folders.
class KnownFolders
{
public:
    virtual ~KnownFolders() = default;
    // Per-user data folder (local application data).
    virtual std::filesystem::path userDataHome() const = 0;
    // Per-user configuration folder.
    virtual std::filesystem::path userConfigHome() const = 0;
    // Data folder shared by all users of the machine.
    virtual std::filesystem::path sharedDataHome() const = 0;
};

// XDG base directories: $XDG_DATA_HOME (else ~/.local/share),
// $XDG_CONFIG_HOME (else ~/.config) and the first absolute entry of
// $XDG_DATA_DIRS (else /usr/local/share). Relative values are ignored.
std::unique_ptr<KnownFolders> makeXdgKnownFolders();

} // namespace launcher::platform
