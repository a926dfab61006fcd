#pragma once
// Power-of-two rules of the FFT sizes in the spectrum settings.

#include <cstdint>

namespace PowerOfTwo
{
inline bool isPowerOfTwo(uint32_t value)
{
    return (value & (value - 1u)) == 0u; // 0 counts as one
}

// The smallest power of two above value (at most 2^31).
inline uint32_t nextPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power <= value && power != 0x80000000u)
        power <<= 1;
    return power;
}
} // namespace PowerOfTwo
