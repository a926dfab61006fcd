#pragma once
// What a recording must satisfy before a replay sizes anything by it: a
// frame geometry that the radar boards can produce, a header that agrees with
// itself, and a settings file that describes the same frames. Each check
// gives an empty text when it holds, else a text that names the file and the
// values that are wrong.

#include "RadarFileHeader.h"

#include <QString>

#include <atomic>
#include <cstdint>

class RadarDeviceConfiguration;

namespace RadarReplayChecks
{
// The largest frames the radar boards make: their antennas (the chips have
// up to 4 Rx and 2 Tx antennas), and the samples per chirp and chirps per
// frame that their configurations reach, with room to spare.
constexpr uint32_t kMaxRxAntennas = 4;
constexpr uint32_t kMaxTxAntennas = 2;
constexpr uint32_t kMaxSamplesPerChirp = 1024;
constexpr uint32_t kMaxChirpsPerFrame = 512;

// The geometry is within the boards' limits and Samples_per_Frame is the
// product of the antennas, chirps and samples.
QString headerFault(const RadarFileHeader& header, const QString& fileName);

// The recording's settings file (applied as the configuration) describes the
// header's antennas, chirps and samples.
QString settingsMismatch(const RadarFileHeader& header, const RadarDeviceConfiguration& settings,
                         const QString& fileName, const QString& settingsName);

// The whole frames a text recording holds, found by a scan of the file:
// its frame-number lines, less a last frame with fewer than samplesPerFrame
// lines after its frame-number line (then cutShort is set). The scan stops
// early, false, once keepGoing is false (checked every few megabytes, so a
// scan of a large file can be called off); false also when the file cannot
// be read.
struct TextFrameCount
{
    uint64_t frames = 0;
    bool cutShort = false;
};
bool countTextFrames(const QString& path, uint64_t samplesPerFrame, TextFrameCount& count,
                     const std::atomic<bool>* keepGoing = nullptr);
} // namespace RadarReplayChecks
