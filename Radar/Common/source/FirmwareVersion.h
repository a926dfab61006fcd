#pragma once
// Version texts of baseboard firmware: as an image's file name carries them
// and as a board reports them, each number a 32-bit field of the board.

#include <QString>
#include <QVector>

namespace FirmwareVersion
{
// The version text of an image's file name: what follows its first "_v",
// without ".bin"; a name without "_v" loses only its first character.
QString ofImageName(QString fileName);

// The numbers of a version text in their order (2.10.0: 2, 10, 0). False
// when a number exceeds what a board can report: such a text names no
// version of any board.
bool numbers(const QString& version, QVector<quint32>* out = nullptr);

// Orders version texts by their numbers (1.10.0 after 1.9.0); negative,
// zero or positive like a three-way comparison.
int compare(const QString& a, const QString& b);
} // namespace FirmwareVersion
