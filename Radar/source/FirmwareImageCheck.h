#pragma once
// Checks a firmware image file before anything is sent to the board, so that
// a file that cannot be an image never switches the board into its
// bootloader. Only the file's metadata is read: a huge file costs nothing.

#include <QString>

namespace FirmwareImageCheck
{
// Flash memory of a radar baseboard for the application image.
constexpr qint64 kFlashBytes = 512 * 1024;
// An image holds at least the initial stack pointer and the start address
// that the processor loads at reset, two 32-bit words.
constexpr qint64 kMinimumBytes = 8;

// Why the file cannot be written to a baseboard, empty when it can. The
// name must match pattern (a wildcard; empty: any name).
QString problem(const QString& path, const QString& pattern);
} // namespace FirmwareImageCheck
