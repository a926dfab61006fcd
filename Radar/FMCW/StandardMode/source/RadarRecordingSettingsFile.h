#pragma once
// Updates one counter of the "recording" object in the settings file of a
// recording ("<base>.json"), leaving everything else of the file as the
// recording wrote it. The file is replaced atomically.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <limits>

// A frame count as the settings file and the views hold it: an int, at most
// its largest value.
inline int clampedFrameCount(uint64_t frames)
{
    return static_cast<int>(std::min<uint64_t>(frames, std::numeric_limits<int>::max()));
}

// False when the file cannot be read as a JSON object or cannot be written;
// `reason`, when given, then says why, naming the file.
bool updateRecordingCounter(const QString& settingsPath, const QString& counter, int value,
                            QString* reason = nullptr);
