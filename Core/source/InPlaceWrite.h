#pragma once

#include <QByteArray>

// Rewrites an existing file in its own inode, for where no file can be
// renamed over it (a folder that is not writable, a file bind-mounted over
// its path, a file of several hard links or of another owner). The new size
// is reserved first, so that a full disk fails before a byte of the old
// contents changes; then the contents are written, the file is cut to their
// length and synced.
namespace InPlaceWrite
{
// 0 when the file now holds `data`, else the errno value of the failure.
int write(const QByteArray& target, const QByteArray& data);

// Writes all of `data` to fd from offset 0 on, whatever the descriptor's
// offset; 0 or the errno value of the failure.
int writeAllAt(int fd, const QByteArray& data);
} // namespace InPlaceWrite
