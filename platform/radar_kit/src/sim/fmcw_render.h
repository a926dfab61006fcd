// Turns the scene into the IF samples of one FMCW frame.
#pragma once

#include <vector>

#include "chip.h"
#include "qdx/device.h"
#include "qdx/frame.h"
#include "random.h"
#include "scene.h"

namespace qdx::sim
{

// True when frame has the matrices, rows and columns of config.
bool fmcwFrameFits(const qdx_Device_Config_t& config, const qdx_Frame_R_t& frame);

// Fills frame (checked with fmcwFrameFits) with the frame that starts at
// time t. echoes is scratch storage, kept to avoid allocations per frame.
void renderFmcwFrame(const ChipSpec& chip, const qdx_Device_Config_t& config, const Scene& scene, double t,
                     Random& random, std::vector<Echo>& echoes, qdx_Frame_R_t& frame);

} // namespace qdx::sim
