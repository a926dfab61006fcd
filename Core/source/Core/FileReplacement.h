#pragma once

#include <Core/CoreExport.h>

#include <QByteArray>
#include <QString>

// The one way this system replaces a file: the new contents go to a
// temporary file beside the target, every write and the final sync are
// checked, and only a complete file is renamed over the target. On any
// failure the target keeps its previous contents and the temporary file is
// removed. QSaveFile is not used: it does not notice a failed final flush
// (a full disk) and renames an empty file over the target.
namespace FileReplacement
{
// Empty text when the file now holds `data`; otherwise the system's reason
// ("No space left on device", "Read-only file system", ...).
SORVAN_CORE_EXPORT QString replace(const QString& path, const QByteArray& data);

// "<path>: <reason>", the details of an Error about a file that was not saved.
SORVAN_CORE_EXPORT QString describeFailure(const QString& path, const QString& reason);
} // namespace FileReplacement
