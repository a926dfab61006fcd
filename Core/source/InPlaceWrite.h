#pragma once

#include <QByteArray>

// Rewrites an existing file in its own inode, for where no file can be
// renamed over it (a folder that is not writable, a file bind-mounted over
// its path, a file of several hard links or of another owner). The save
// holds an exclusive lock on the file, so two saves never interleave; the
// old contents are kept in the user's state folder first (KeptCopy); the
// new size is reserved, so that a full disk fails before a byte of the old
// contents changes; then the contents are written, the file is cut to
// their length and synced, and the copy is dropped. A failure half-way
// puts the old contents back; a kill half-way leaves the copy, which the
// next load or save puts back.
namespace InPlaceWrite
{
// 0 when the file now holds `data`, else the errno value of the failure;
// `keeping` true when it was the copy of the old contents that failed (the
// file was not touched then).
int write(const QByteArray& target, const QByteArray& data, bool& keeping);

// Puts back what a save of `target` killed half-way kept. 0 when nothing
// was pending or it was put back; else the errno value, with `document`
// holding the kept document when it could be read.
int recover(const QByteArray& target, QByteArray& document, bool& haveDocument);

// Writes all of `data` to fd from `offset` on, whatever the descriptor's
// offset; 0 or the errno value of the failure.
int writeAllAt(int fd, const QByteArray& data, qint64 offset = 0);
} // namespace InPlaceWrite
