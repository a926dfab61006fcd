#pragma once
// Writes a raw-data recording. Every failure is a false result; nothing throws.

#include "RadarFileFrame.h"
#include "RadarFileHeader.h"

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <vector>

class IRadarFileWriter
{
public:
    virtual ~IRadarFileWriter() = default;

    virtual bool open(const QString& path, QIODevice::OpenMode mode) = 0;
    virtual bool writeHeader(const RadarFileHeader& header) = 0;
    // Writes the first count records of frames in order and stops at the first failure.
    virtual bool writeFrames(uint64_t count, uint64_t samplesPerFrame,
                             const std::vector<RadarFileFrame>& frames) = 0;
    virtual bool writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame) = 0;
};
