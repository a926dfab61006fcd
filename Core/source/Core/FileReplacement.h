#pragma once

#include <Core/CoreExport.h>

#include <QByteArray>
#include <QString>

// The one way this system saves over a file, keeping what the user made of
// the path:
// - a symbolic link is followed, its final target is replaced and the link
//   stays a link;
// - a target the user may not write is refused with the system's reason, as
//   opening it for writing would refuse it;
// - the new contents go to a temporary file beside the target with the
//   target's permissions, owner and group; every write and the sync are
//   checked, and only a complete file is renamed over the target. On any
//   failure the target keeps its previous contents;
// - the temporary file also gets the target's extended attributes (its ACL
//   among them);
// - where no file can be made or renamed beside the target (a folder that
//   is not writable, a file bind-mounted over its path, no inode left), or
//   where a new file cannot get the target's owner, group or attributes,
//   and for a file of several hard links, the target is rewritten in place:
//   under an exclusive lock of the file, with its old contents kept in the
//   user's state folder until the new ones are synced, after its new size
//   was reserved. A failure puts the old contents back; after a kill the
//   next load (`recover`) or save does;
// - temporary files (".<name>.sorvan-save-<hex>") that a killed save left
//   beside the target are removed at the next save; no other file is.
// QSaveFile is not used: it does not notice a failed final flush (a full
// disk) and renames an empty file over the target.
namespace FileReplacement
{
// Empty text when the file now holds `data`; otherwise the system's reason
// ("No space left on device", "Read-only file system", ...).
SORVAN_CORE_EXPORT QString replace(const QString& path, const QByteArray& data);

// Puts back the document that an in-place save of `path` killed half-way
// had kept, waiting for a save still under way. Empty when nothing was
// pending or it was put back; else the reason, with `document` (when
// given) set to the kept document if it could be read, for a reader that
// may not write the file.
SORVAN_CORE_EXPORT QString recover(const QString& path, QByteArray* document = nullptr);

// The file a save over `path` writes: the final target of a link, else the
// absolute path itself.
SORVAN_CORE_EXPORT QString finalTarget(const QString& path);

// Removes what killed saves over `path` left beside its final target.
SORVAN_CORE_EXPORT void removeLeftovers(const QString& path);

// Removes what killed saves of any file of the kind of `path` (the same last
// suffix: "*.json" for "a.json") left in the folder of its final target.
// For writers that save under a new name each time, whose leftovers no later
// save over the same name would remove.
SORVAN_CORE_EXPORT void removeLeftoversOfKind(const QString& path);

// "<path>: <reason>", the details of an Error about a file that was not saved.
SORVAN_CORE_EXPORT QString describeFailure(const QString& path, const QString& reason);
} // namespace FileReplacement
