#pragma once
// The recording format a file name stands for.

#include <QString>

enum RadarFileTypeCode : int
{
    RadarFileTypeUnknown = 0,
    RadarFileTypeBin = 1, // ".raw.bin"
    RadarFileTypeTxt = 2  // ".raw.txt"
};

// 1 for a path ending in ".raw.bin", 2 for ".raw.txt", else 0 (case-sensitive).
int radarFileType(const QString& path);
