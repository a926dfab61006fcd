// Fixed properties of the simulated chips.
#pragma once

#include <cstdint>
#include <string_view>

#include "qdx/device.h"

namespace qdx::sim
{

enum class ChipKind
{
    Fmcw,
    Doppler
};

struct ChipSpec
{
    const char* name;
    qdx_Device_Shield_Type_t shieldType;
    uint32_t deviceType;
    ChipKind kind;
    uint32_t numRx;
    uint32_t numTx;
    uint64_t minRfHz;
    uint64_t maxRfHz;
    // Horizontal antenna positions in half wavelengths, growing to the right
    // (as seen from the board looking at the scene).
    float rxPosition[4];
    float txPosition[2];
    const char* description;
};

const ChipSpec* chipByShieldType(uint32_t shieldType);
const ChipSpec* chipByDeviceType(uint32_t deviceType);
const ChipSpec* chipByName(std::string_view name);

// Every chip, for iteration.
const ChipSpec* const* allChips(std::size_t& count);

} // namespace qdx::sim
