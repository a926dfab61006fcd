#pragma once

#include <QByteArray>

// The temporary files of the file replacement: ".<name>.sorvan-save-<hex>"
// beside the target, the name shortened so that the whole fits the name limit of
// the file system. A writer holds an exclusive lock on its temporary file
// until it has been renamed or removed, so that a file nobody holds locked
// is a leftover of a writer that was killed.
namespace ReplacementTemporary
{
// A new, locked temporary file for `target` (absolute) opened write-only
// with `mode` (the umask applies); -1 with `error` set when none can be made.
int create(const QByteArray& target, unsigned mode, QByteArray& name, int& error);

// Removes the unlocked temporary files of `target` from its folder.
void removeLeftovers(const QByteArray& target);

// Removes the unlocked temporary files of every file of the kind of
// `target` (the same last suffix, "*.csv" for "a.csv") from its folder.
void removeLeftoversOfKind(const QByteArray& target);
} // namespace ReplacementTemporary
