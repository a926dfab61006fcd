#pragma once
// The recording readers read files: each fuzz input becomes the content of
// one scratch file (of a name the reader accepts), rewritten per input.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace recording_fuzz
{
inline QString inputFile(const char* ending, const uint8_t* data, size_t size)
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("recording_fuzz_%1%2").arg(getpid()).arg(QString::fromLatin1(ending)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
    {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

[[noreturn]] inline void fail(const char* broken)
{
    std::fprintf(stderr, "broken invariant: %s\n", broken);
    std::abort();
}
} // namespace recording_fuzz
