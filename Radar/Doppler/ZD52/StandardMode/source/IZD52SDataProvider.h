#pragma once
// Source of Doppler frames for the acquisition loop.

#include <memory>
#include <utility>

#include "qdx/frame.h"

class ZD52SDeviceConfig;

class IZD52SDataProvider
{
public:
    virtual ~IZD52SDataProvider() = default;

    // Called repeatedly on the acquisition thread. first: whether the loop
    // should go on; second: the frame to show, null when there is none this
    // time (a FIFO overflow) or the loop ends. The frame must not be written.
    virtual std::pair<bool, std::shared_ptr<const qdx_Velume_Frame_C_t>>
    getNextFrame(const ZD52SDeviceConfig& config) = 0;
};
