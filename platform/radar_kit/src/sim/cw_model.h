// Limits and signals of the continuous-wave mode.
#pragma once

#include <cstdint>
#include <vector>

#include "board.h"
#include "qdx/device_cw.h"
#include "qdx/frame.h"
#include "scene.h"

namespace qdx::sim
{

constexpr uint32_t kCwSamplesMin = 2;
constexpr uint32_t kCwSamplesMax = 4096;
constexpr uint32_t kCwDacMin = 1;
constexpr uint32_t kCwDacMax = 63;
constexpr float kCwTestFrequencyMax = 500000.0f;

void cwDefaultConfig(const ChipSpec& chip, qdx_CW_Default_Config_t& config);
CwState cwStartState(const ChipSpec& chip);

// QDX_ERROR_DOMAIN for codes outside their tables.
uint32_t cwSamplingRateLimits(const qdx_Device_ADC_Config_t& adc, float& minHz, float& maxHz);
bool cwBasebandValid(const qdx_Device_Baseband_Config_t& baseband);

// Fills the enabled-Rx matrices of 1 x N (checked by the caller) for a
// capture that starts at time t.
void renderCwFrame(const ChipSpec& chip, const CwState& cw, const Scene& scene, double t, Random& random,
                   std::vector<Echo>& echoes, qdx_Frame_R_t& frame);

} // namespace qdx::sim
