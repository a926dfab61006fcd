#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace launcher
{

// Reads and writes on open descriptors that finish what they were asked
// for: each retries interrupted and partial calls, so a caller sees either
// all its bytes or a failure with errno set.

// True with the size when fd is open on a regular file.
bool isRegularFile(int fd, off_t& size);

// Reads from fd's offset to the end of the file, appending to content. A
// read that returns less than it asked for has reached the end; with the
// file's size plus one as sizeHint, a regular file is read in one call.
bool readToEnd(int fd, std::string& content, size_t sizeHint = 0);

// Reads exactly the bytes [begin, end) of fd into out, without moving the
// descriptor's offset; false when the file ends before them.
bool readAt(int fd, std::string& out, off_t begin, off_t end);

// Writes all of text at offset at, without moving the descriptor's offset.
bool writeAllAt(int fd, std::string_view text, off_t at);

// Copies the bytes [begin, end) of one descriptor to the offset of another,
// a piece of at most 256 KiB at a time.
bool copyRange(int from, off_t begin, off_t end, int to);

// Removes name below the open folder dirfd with everything in it. Symbolic
// links are removed themselves, never followed. A name that is already
// gone is no failure.
bool removeTreeAt(int dirfd, const std::string& name, std::string* error);

} // namespace launcher
