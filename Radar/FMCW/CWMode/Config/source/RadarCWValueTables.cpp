/*
 * Builds the lookup tables between the values shown in the CW view and the SDK's codes. Each table
 * is a function-local static, made on the first call, initialised once even with several threads
 * and shared by reference from then on. Within each table the codes are distinct, so a listed key
 * survives the way to its code and back.
 */
#include <Radar/FMCW/CWMode/Config/RadarCWValueTables.h>

namespace RadarCWValueTables
{
const RadarCWValueTable<uint32_t>& samplingTime()
{
    // For example code(200) gives 2 and key(3) gives 400; a value in between, such as 150, is not
    // rounded but reported as not found.
    static const RadarCWValueTable<uint32_t> table{{50, 0}, {100, 1}, {200, 2}, {400, 3}};
    return table;
}

const RadarCWValueTable<QString>& conversions()
{
    // Code n stands for 2^n - 1 conversions: 0, 1, 3 and 7.
    static const RadarCWValueTable<QString> table{{QStringLiteral("No tracking"), 0},
                                                  {QStringLiteral("1 conversion"), 1},
                                                  {QStringLiteral("3 conversions"), 2},
                                                  {QStringLiteral("7 conversions"), 3}};
    return table;
}

const RadarCWValueTable<QString>& oversampling()
{
    // Code n stands for a factor of 2^n, with code 0 shown as Off instead of 1x.
    static const RadarCWValueTable<QString> table{{QStringLiteral("Off"), 0},
                                                  {QStringLiteral("2x"), 1},
                                                  {QStringLiteral("4x"), 2},
                                                  {QStringLiteral("8x"), 3}};
    return table;
}

const RadarCWValueTable<uint32_t>& highPassGain()
{
    // Code 0 belongs to a real gain, 18, so a caller that must tell it from an unknown key needs
    // the found flag.
    static const RadarCWValueTable<uint32_t> table{{18, 0}, {30, 1}};
    return table;
}

const RadarCWValueTable<uint32_t>& highPassCutoff()
{
    static const RadarCWValueTable<uint32_t> table{{20, 0}, {45, 1}, {70, 2}, {80, 3}, {160, 4}};
    return table;
}

const RadarCWValueTable<uint32_t>& antiAliasCutoff()
{
    static const RadarCWValueTable<uint32_t> table{{600, 0}, {1000, 1}};
    return table;
}

const RadarCWValueTable<uint32_t>& amplifierGain()
{
    // The code is the gain divided by 5. As 0 is a listed gain, key(0) and an unknown code such as
    // key(9) both return 0.
    static const RadarCWValueTable<uint32_t> table{{0, 0},  {5, 1},  {10, 2}, {15, 3},
                                                   {20, 4}, {25, 5}, {30, 6}};
    return table;
}

const RadarCWValueTable<QString>& testSignalMode()
{
    // Keys are compared as exact text including case, so "off" would not be found. A changed label
    // must be changed wherever the text is used as a key.
    static const RadarCWValueTable<QString> table{{QStringLiteral("Off"), 0},
                                                  {QStringLiteral("Baseband Test"), 1},
                                                  {QStringLiteral("Toggle TX Enable"), 2},
                                                  {QStringLiteral("Toggle DAC Value"), 3},
                                                  {QStringLiteral("RX Self Test"), 4}};
    return table;
}
} // namespace RadarCWValueTables
