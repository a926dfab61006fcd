#pragma once
// What a recording must satisfy before a replay sizes anything by it: a
// frame geometry that the radar boards can produce, a header that agrees with
// itself, and a settings file that describes the same frames. Each check
// gives an empty text when it holds, else a text that names the file and the
// values that are wrong.

#include <Radar/FMCW/StandardMode/RadarFileHeader.h>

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
// lines after its frame-number line (then cutShort is set). Every frame
// before the last must be readable: exactly samplesPerFrame sample lines
// (blank lines may follow them), lines that end in a line feed, and a
// frame-number line that begins a line; the first that is not stops the
// scan, with frames 0 and the fault. The scan stops early, false, once
// keepGoing is false (checked every few megabytes, so a scan of a large
// file can be called off); false also when the file cannot be read.
struct TextFrameCount
{
    enum class Fault
    {
        None,
        SampleLines,     // a frame with other than samplesPerFrame sample lines
        CarriageReturns, // a frame whose lines end in a carriage return alone
        KeyInLine,       // a frame-number line that does not begin a line
    };
    uint64_t frames = 0;
    bool cutShort = false;
    // The last frame, cut short, has lines that end in a carriage return alone.
    bool lastBareCarriageReturns = false;
    Fault fault = Fault::None;
    uint64_t faultyFrame = 0; // 1-based
    uint64_t sampleLines = 0; // of the faulty frame, for Fault::SampleLines
};
bool countTextFrames(const QString& path, uint64_t samplesPerFrame, TextFrameCount& count,
                     const std::atomic<bool>* keepGoing = nullptr);

// Why the frames of a counted text recording cannot be read; empty when the
// count found no fault.
QString textFrameFault(const TextFrameCount& count, uint64_t samplesPerFrame, const QString& fileName);
} // namespace RadarReplayChecks
