#pragma once
// The recording format a file name stands for, and the reader or writer of
// that format.

#include <QString>

#include <memory>

class IRadarFileReader;
class IRadarFileWriter;

enum RadarFileTypeCode : int
{
    RadarFileTypeUnknown = 0,
    RadarFileTypeBin = 1, // ".raw.bin"
    RadarFileTypeTxt = 2  // ".raw.txt"
};

// 1 for a path ending in ".raw.bin", 2 for ".raw.txt", else 0 (case-sensitive).
int radarFileType(const QString& path);

// A new reader of the format the path names; null for an unknown format.
std::shared_ptr<IRadarFileReader> makeRadarFileReader(const QString& path);

// A new writer of the format the path names; null for an unknown format.
std::shared_ptr<IRadarFileWriter> makeRadarFileWriter(const QString& path);
