#pragma once
// Checks a firmware image file before anything is sent to the board and
// takes its bytes, so that what is written is what was checked: a file that
// cannot be an image never switches the board into its bootloader, and a
// file changed after the check changes nothing. A file too large is refused
// from its metadata without being read.

#include <QByteArray>
#include <QString>

namespace FirmwareImageCheck
{
// Flash memory of a radar baseboard for the application image.
constexpr qint64 kFlashBytes = 512 * 1024;
// An image holds at least the initial stack pointer and the start address
// that the processor loads at reset, two 32-bit words.
constexpr qint64 kMinimumBytes = 8;

// Why the file cannot be written to a baseboard, empty when it can; then
// bytes (may be null) holds the image as it was read. The name must match
// pattern (a wildcard; empty: any name), and a version in it must be one a
// board can report.
QString read(const QString& path, const QString& pattern, QByteArray* bytes = nullptr);
} // namespace FirmwareImageCheck
