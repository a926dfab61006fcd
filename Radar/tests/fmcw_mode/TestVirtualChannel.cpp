// The matrix of the frame that the range-Doppler map shows for the chosen
// antenna pair.

#include <Radar/FMCW/StandardMode/RadarVirtualChannel.h>

#include <gtest/gtest.h>

namespace
{
TEST(VirtualChannel, ThePairsPlaceAmongTheEnabledAntennas)
{
    struct Case
    {
        const char* name;
        uint32_t txMask;
        uint32_t rxMask;
        int rxCount;
        int tx;
        int rx;
        int index;
    };
    const Case cases[] = {
        {"first pair", 0b1, 0b111, 3, 0, 0, 0},
        {"rx after a disabled one", 0b1, 0b101, 3, 0, 2, 1},
        {"second tx after three rx of the first", 0b11, 0b1011, 4, 1, 3, 5},
        // The two-tx chip with Tx1 off: the frame holds Tx2's matrices only.
        {"Tx1 off, Tx2 Rx1", 0b10, 0b1111, 4, 1, 0, 0},
        {"Tx1 off, Tx2 Rx3", 0b10, 0b0101, 4, 1, 2, 1},
        {"selected tx disabled", 0b01, 0b1111, 4, 1, 2, 0},
        {"selected pair outside the board", 0b1, 0b111, 3, 0, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualChannelIndex(c.txMask, c.rxMask, c.rxCount, c.tx, c.rx), c.index) << c.name;
}
} // namespace
