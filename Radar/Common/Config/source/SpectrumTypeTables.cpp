/*
 * Maps the type names used in settings to the numbers the SDK receives. Validators test whether a
 * name is present, and the copyTo methods fetch its number.
 */
#include <Radar/Common/Config/SpectrumTypeTables.h>

namespace SpectrumTypeTables
{
const QMap<QString, uint32_t>& windowTypes()
{
    // Built once on the first call, so the returned reference stays valid. The spelling "Blackmann
    // Harris" is a key that resetToDefault also uses; change both together.
    static const QMap<QString, uint32_t> table{{QStringLiteral("Hamming"), 0u},
                                               {QStringLiteral("Hanning"), 1u},
                                               {QStringLiteral("Blackmann Harris"), 2u},
                                               {QStringLiteral("Chebyshev"), 3u},
                                               {QStringLiteral("Blackman"), 4u}};
    return table;
}

const QMap<QString, uint32_t>& fftTypes()
{
    static const QMap<QString, uint32_t> table{{QStringLiteral("FFT_TYPE_R2C"), 1u},
                                               {QStringLiteral("FFT_TYPE_C2C"), 2u}};
    return table;
}

const QMap<QString, uint32_t>& outputScaleTypes()
{
    // The fallback number in RangeSpectrumUserSettings.cpp repeats the 20 of this table.
    static const QMap<QString, uint32_t> table{{QStringLiteral("SCALE_TYPE_LINEAR"), 0u},
                                               {QStringLiteral("SCALE_TYPE_DECIBEL_10LOG"), 10u},
                                               {QStringLiteral("SCALE_TYPE_DECIBEL_20LOG"), 20u}};
    return table;
}
} // namespace SpectrumTypeTables
