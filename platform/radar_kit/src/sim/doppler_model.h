// Configuration limits and I/Q samples of the pulsed Doppler board.
#pragma once

#include <vector>

#include "chip.h"
#include "qdx/device_doppler.h"
#include "random.h"
#include "scene.h"

namespace qdx::sim
{

void dopplerDefaultConfig(qdx_Velume_Config_t& config);
// Limits for the samples and pulse repetition time of config; true when
// config lies within them.
bool dopplerLimits(const qdx_Velume_Config_t& config, qdx_Velume_Limits_t& limits);
double dopplerFramePeriod(const qdx_Velume_Config_t& config);

bool dopplerFrameFits(const qdx_Velume_Config_t& config, const qdx_Velume_Frame_C_t& frame);
void renderDopplerFrame(const ChipSpec& chip, const qdx_Velume_Config_t& config, const Scene& scene, double t,
                        Random& random, std::vector<Echo>& echoes, qdx_Velume_Frame_C_t& frame);

} // namespace qdx::sim
