#pragma once
// Reads a raw-data recording. Every failure is a false result; nothing throws.

#include <Radar/FMCW/StandardMode/RadarFileFrame.h>
#include <Radar/FMCW/StandardMode/RadarFileHeader.h>

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <vector>

class IRadarFileReader
{
public:
    virtual ~IRadarFileReader() = default;

    // Whether the file at path is a recording of this format. Leaves no file
    // open: a reader opens again before reading.
    virtual bool isValid(const QString& path) = 0;
    virtual bool open(const QString& path, QIODevice::OpenMode mode) = 0;
    virtual bool readHeader(RadarFileHeader& header) = 0;
    // Fills the first count records of frames (the caller sizes the vector),
    // each with samplesPerFrame samples; successive calls give successive frames.
    virtual bool readFrames(uint64_t count, uint64_t samplesPerFrame,
                            std::vector<RadarFileFrame>& frames) = 0;
};
