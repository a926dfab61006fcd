/*
 * Turns a recording header's antenna masks and chirp geometry into the sample count by which the
 * conversion sizes its frames.
 */
#include <Radar/FMCW/StandardMode/RadarFileHeader.h>

#include <bitset>
#include <limits>

uint32_t radarFileEnabledAntennas(uint32_t mask)
{
    // Higher bits are dropped before counting, so 0xF5 gives 2.
    return static_cast<uint32_t>(std::bitset<4>(mask & 0xFu).count());
}

bool radarFileSamplesPerFrame(const RadarFileHeader& header, uint64_t& samplesPerFrame)
{
    samplesPerFrame = 0;
    const uint64_t antennas = uint64_t{radarFileEnabledAntennas(header.Mask_Tx_Antennas)} *
                              radarFileEnabledAntennas(header.Mask_Rx_Antennas);
    const uint64_t perAntenna = uint64_t{header.Samples_per_Chirp} * header.Chirps_per_Frame; // < 2^64
    if (antennas == 0 || perAntenna == 0)
        return false;
    // Each frame record takes 4 + 4 x samples bytes; that size must stay representable.
    constexpr uint64_t limit = (std::numeric_limits<uint64_t>::max() - 4u) / 4u;
    // Dividing the limit keeps the test itself from wrapping, as the product could; antennas is 1
    // to 16 here, so the division is defined.
    if (perAntenna > limit / antennas)
        return false;
    samplesPerFrame = perAntenna * antennas;
    return true;
}
