#pragma once
// A batch of frames on their way from the acquisition thread to the writer:
// (frame number, frame) pairs in arrival order. Once emitted it is only read;
// it holds shared references to the frames, not copies.

#include <Radar/FMCW/Common/SharedFrame.h>

#include <QMetaType>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using ptrToBuffer = std::shared_ptr<std::vector<std::pair<int, SharedFrame>>>;

// The frames of a full batch of a recording.
constexpr uint64_t kRecordingBatchFrames = 32;

Q_DECLARE_METATYPE(ptrToBuffer)

// Registers the batch type for queued connections, also under the name
// "std::shared_ptr<std::vector<std::pair<int,SharedFrame> > >".
void registerRadarRecordingBatchType();
