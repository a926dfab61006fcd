#pragma once

#include <QByteArray>

#include <sys/stat.h>

// The previous contents of a file that is being rewritten in place, kept in
// the user's state folder until the new contents are complete and synced:
// a save killed half-way leaves the copy, and the next load or save of the
// file puts it back, so a reader gets the old or the new document whole.
// Every operation runs while the caller holds the exclusive lock of the
// target (flock on its descriptor), which a live save holds throughout.
namespace KeptCopy
{
// The copy for the file `status` describes, in the state folder; empty with
// `error` set when the state folder cannot be made.
QByteArray pathFor(const struct stat& status, int& error);

// Whether a copy for `status` is pending: a save of that file did not end.
bool pending(const struct stat& status);

// Keeps the contents of `fd` (the target, readable, locked) unless a copy is
// pending already: then that copy holds the last whole document. 0 or the
// errno value of the failure; the target is not touched either way.
int keep(int fd, const struct stat& status, const QByteArray& target, QByteArray& kept);

// Puts `document` (read from the copy `kept`) back into `fd` (writable,
// locked) and removes the copy; 0 or the errno value of the failure (the
// copy stays then).
int restore(int fd, const QByteArray& kept, const QByteArray& document);

// Reads the kept document; false when the copy is missing, damaged or not
// the one of `target` with `status` (its inode was reused since).
bool read(const QByteArray& kept, const struct stat& status, const QByteArray& target, QByteArray& data);

// Removes the copy once the target holds a whole document.
void discard(const QByteArray& kept);
} // namespace KeptCopy
