#pragma once
// Updates one counter of the "recording" object in the settings file of a
// recording ("<base>.json"), leaving everything else of the file as the
// recording wrote it. The file is replaced atomically.

#include <QString>

// False when the file cannot be read as a JSON object or cannot be written;
// `reason`, when given, then says why, naming the file.
bool updateRecordingCounter(const QString& settingsPath, const QString& counter, int value,
                            QString* reason = nullptr);
