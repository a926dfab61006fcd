// How an FMCW chip turns metrics into a chirp configuration, and the
// limits within which it can do so.
#pragma once

#include <cstdint>

#include "chip.h"
#include "qdx/device_fmcw.h"

namespace qdx::sim
{

constexpr double kSpeedOfLight = 299792458.0;

// Largest number of samples per chirp and chirps per frame.
constexpr uint32_t kMaxSamplesPerChirp = 128;
constexpr uint32_t kMaxChirpsPerFrame = 256;

uint32_t chipRxMask(const ChipSpec& chip);
uint32_t chipTxMask(const ChipSpec& chip);
uint32_t countBits(uint32_t mask);

void metricsLimits(const ChipSpec& chip, const qdx_Metrics_t& metrics, qdx_Metrics_Limits_t& limits);

// QDX_ERROR_INVALID_CONFIG when the chip cannot run the metrics.
uint32_t translateMetrics(const ChipSpec& chip, const qdx_Metrics_t& metrics, qdx_Device_Config_t& config);

// QDX_ERROR_INVALID_CONFIG for a configuration without bandwidth, samples,
// chirps or chirp slot.
uint32_t configToMetrics(const qdx_Device_Config_t& config, qdx_Metrics_t& metrics);

// QDX_ERROR_INVALID_CONFIG when the chip cannot run the configuration.
uint32_t checkConfig(const ChipSpec& chip, const qdx_Device_Config_t& config);

uint32_t defaultApplicationConfig(const ChipSpec& chip, uint32_t application, qdx_Device_Config_t& config);

// Metrics of the embedded standard configurations.
qdx_Metrics_t standardMetrics(const ChipSpec& chip);

} // namespace qdx::sim
