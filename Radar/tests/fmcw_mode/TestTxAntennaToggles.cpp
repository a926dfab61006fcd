// The user's Tx antenna toggles on chips with one and with two Tx antennas.

#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/Common/Config/Metrics.h>

#include <gtest/gtest.h>

// Runs each toggle on a fresh Metrics, starting from a known set of antennas, and compares the set
// left over. Two rules meet in the table: no more antennas than the chip has, and at least one.
// Turning Tx2 off when only {2} is on would leave none, so Tx1 comes on.
TEST(TxAntennaToggles, AsManyAsTheChipHasAndNeverNone)
{
    struct Case
    {
        const char* name;
        uint8_t chipTx;
        QVector<int> before; // 1-based
        int antenna;         // 0-based
        bool on;
        QVector<int> after;
    };
    const Case cases[] = {
        {"second Tx on a two-Tx chip switches MIMO on", 2, {1}, 1, true, {1, 2}},
        {"an antenna already on, set again", 2, {1, 2}, 0, true, {1, 2}},
        {"one of two off", 2, {1, 2}, 0, false, {2}},
        {"the last one off leaves Tx1", 2, {2}, 1, false, {1}},
        {"another Tx on a one-Tx chip replaces it", 1, {1}, 1, true, {2}},
        {"the only Tx set again", 1, {1}, 0, true, {1}},
        {"the only Tx off stays on", 1, {1}, 0, false, {1}},
    };
    for (const Case& c : cases)
    {
        DeviceInfo info;
        info.setNumTxAntennas(c.chipTx);
        Metrics metrics(&info);
        metrics.tx()->setFromIndexes(c.before);
        // The toggle counts from 0 and the lists from 1: antenna 1 switched on over {1} gives {1,
        // 2} with two Tx, but {2} with one.
        metrics.tx()->set(static_cast<size_t>(c.antenna), c.on);
        EXPECT_EQ(metrics.tx()->getEnabled(), c.after) << c.name;
    }
}

TEST(TxAntennaToggles, CopiesKeepATwoTxMask)
{
    DeviceInfo info;
    info.setNumTxAntennas(2);
    Metrics source(&info);
    source.tx()->setFromIndexes({1, 2});
    // The target already holds both antennas, so a single one afterwards could only come from
    // assign.
    Metrics target(&info);
    target.tx()->setFromIndexes({1, 2});
    target.assign(source);
    EXPECT_EQ(target.tx()->getEnabled(), (QVector<int>{1, 2}));
}
