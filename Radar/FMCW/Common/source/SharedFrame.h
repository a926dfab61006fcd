#pragma once
// One FMCW frame as handed between the device, the acquisition loop, the
// charts and the recorders: per enabled Tx and Rx antenna pair one real
// matrix of chirps x samples (Tx-major, Rx inside). Frames come from
// IBroker::createFrame, whose deleter frees them; the last holder releases it.

#include "qdx/frame.h"

#include <memory>

// The host's IBroker.h declares the same alias; both name one type.
using SharedFrame = std::shared_ptr<const qdx_Frame_R_t>;
