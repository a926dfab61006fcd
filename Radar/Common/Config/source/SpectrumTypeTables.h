#pragma once
// Texts stored in settings for the SDK's window, FFT and output-scale types,
// and their enumeration values. Lookups are exact and case-sensitive.

#include <QMap>
#include <QString>
#include <cstdint>

namespace SpectrumTypeTables
{
const QMap<QString, uint32_t>& windowTypes();
const QMap<QString, uint32_t>& fftTypes();
const QMap<QString, uint32_t>& outputScaleTypes();
} // namespace SpectrumTypeTables
