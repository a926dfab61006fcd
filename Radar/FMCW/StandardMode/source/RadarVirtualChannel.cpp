/*
 * Finds the index by walking the antenna pairs in frame order and counting the enabled ones before
 * the requested pair.
 */
#include <Radar/FMCW/StandardMode/RadarVirtualChannel.h>

namespace
{
bool enabled(uint32_t mask, int antenna)
{
    // The range is tested first, since shifting by a negative count or by 32 is undefined.
    return antenna >= 0 && antenna < 32 && ((mask >> antenna) & 1u) != 0;
}
} // namespace

int virtualChannelIndex(uint32_t txMask, uint32_t rxMask, int rxCount, int currentTx, int currentRx)
{
    int count = 0;
    for (int tx = 0; tx <= currentTx; ++tx)
    {
        // A disabled tx has no matrices in the frame.
        if (!enabled(txMask, tx))
            continue;
        for (int rx = 0; rx < rxCount; ++rx)
        {
            // With txMask 0b11, rxMask 0b101 and rxCount 3, the pair (1, 2) gives 3.
            if (tx == currentTx && rx == currentRx)
                return count;
            if (enabled(rxMask, rx))
                ++count;
        }
    }
    return 0;
}
