#pragma once
// Reading files named from outside: only regular files are opened (a FIFO or
// a device would block the reader or never end), without blocking on the
// open, and a whole-file read is refused beyond a size cap before anything
// is allocated. The error texts name the file and what is wrong with it.

#include <Core/CoreExport.h>

#include <QFile>
#include <QString>

class SORVAN_CORE_EXPORT RegularFile
{
public:
    // What a settings or configuration file may weigh.
    static constexpr qint64 kSettingsFileCap = 4 * 1024 * 1024;

    // Empty when path names a regular file (after links), else why not.
    static QString check(const QString& path);
    // Opens path for reading into file (closed first) when it is a regular
    // file; empty on success, else the reason.
    static QString openForReading(QFile& file, const QString& path,
                                  QIODevice::OpenMode mode = QIODevice::ReadOnly);
    // The whole content of a regular file of at most maxBytes; empty on
    // success, else the reason.
    static QString readAll(const QString& path, qint64 maxBytes, QByteArray& data);
};
