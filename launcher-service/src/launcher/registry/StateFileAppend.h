#pragma once

#include "launcher/registry/Records.h"
#include "launcher/registry/StateFileStamps.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace launcher
{

// A save that costs the entry, not the history: the closing of a state file
// in the service's layout is overwritten by the new entry and a new closing,
// and flushed before the save is answered. Only done on a file that names
// the tool and is as the service last left it (its stamp), or that a check
// an entry at a time finds whole; a failed write puts the old end back. A
// head naming another tool, or a save that would take the file past the
// limit, writes the file anew beside it instead, then keeping only the
// newest entries down to three quarters of the limit.
class StateFileAppend
{
public:
    StateFileAppend(StateFileStamps& stamps, std::uint64_t maxBytes) : stamps_(stamps), maxBytes_(maxBytes) {}

    // Appends state to file. False when the file is not in the service's
    // layout (nothing written then: the caller reads it whole), or when the
    // write failed (failed and error set).
    bool append(const SentStateStruct& state, const std::string& featureId, const std::filesystem::path& file,
                bool& failed, std::string* error) const;

private:
    // The file replaced by its newest entries and state; with keepAll,
    // nothing is dropped and only the head is written anew. False with
    // failed unset when the file turns out not to be in the service's
    // layout.
    bool replaceKeepingNewest(int fd, off_t size, const SentStateStruct& state, const std::string& featureId,
                              const std::filesystem::path& file, bool keepAll, bool& failed,
                              std::string* error) const;

    StateFileStamps& stamps_;
    std::uint64_t maxBytes_;
};

// The log line of a history cut at the limit.
void logDroppedEntries(const std::string& featureId, std::uint64_t maxBytes, std::size_t dropped);

} // namespace launcher
