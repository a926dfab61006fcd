#pragma once

#include "launcher/registry/Records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::state_file
{

// A tool's state.json as whole text: the layout in which the service writes
// it, its decoding in any layout, the mending of an append cut short and
// the limit on a history held whole. The document is indented by one
// blank per level, its entries by two.

// The end of a file with at least one entry: the last entry's "}", then the
// closing of the history and of the document.
constexpr std::string_view kClosing = " ]\n}";
constexpr std::string_view kEntriesEnd = "\n  }\n ]\n}";

// The head of a state file of this tool, up to its first entry.
std::string headText(const std::string& featureId);
// Appends one history entry as the file holds it, indented two levels.
void appendEntryText(std::string& out, const SentStateStruct& state);

// The whole file of a history, written entry by entry: a long history never
// exists as one JSON tree in memory.
std::string format(const std::string& featureId, const std::vector<SentStateStruct>& history);
// Decodes a file in any layout; a null document is an empty history.
bool parse(const std::string& content, std::vector<SentStateStruct>& history, std::string* error);

// For content that is no JSON: when it was left so by an append cut short,
// the history up to the entry before that append, closed again. Such an
// append overwrote the closing after the last entry with ",", a line feed
// and the next entry and closing, and stopped somewhere in that text. A file
// that ends otherwise was changed by someone else and is not mended.
bool mendCutAppend(const std::string& content, std::string& mended);

// Drops the oldest entries of a history whose file would pass maxBytes,
// down to three quarters of it, so that a history at the limit is cut now
// and then, not on every save; the newest entry always stays. Returns the
// number dropped.
std::size_t dropOldestBeyondLimit(const std::string& featureId, std::vector<SentStateStruct>& history,
                                  std::uint64_t maxBytes);

} // namespace launcher::state_file
