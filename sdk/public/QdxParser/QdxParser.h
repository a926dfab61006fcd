#pragma once
// Readable names of SDK enumerations, as settings files and QML keep them,
// turned into the SDK's numeric values. Lookups are exact and case-sensitive.

#include <QDebug>
#include <QMap>
#include <QString>

#include <qdx/fft.h>

namespace QdxParser
{
// Output scale types of spectra and maps.
inline const QMap<QString, qdx_Math_Scale_Type_t>& outputScaleTypes()
{
    static const QMap<QString, qdx_Math_Scale_Type_t> table{
        {QStringLiteral("SCALE_TYPE_LINEAR"), QDX_MATH_SCALE_TYPE_LINEAR},
        {QStringLiteral("SCALE_TYPE_DECIBEL_10LOG"), QDX_MATH_SCALE_TYPE_DECIBEL_10LOG},
        {QStringLiteral("SCALE_TYPE_DECIBEL_20LOG"), QDX_MATH_SCALE_TYPE_DECIBEL_20LOG}};
    return table;
}

inline bool isOutputScaleType(const QString& text)
{
    return outputScaleTypes().contains(text);
}

// A text that names no scale type gives SCALE_TYPE_DECIBEL_20LOG and a warning.
inline void parseOutputScaleType(const QString& text, qdx_Math_Scale_Type_t& out)
{
    const auto& table = outputScaleTypes();
    const auto it = table.constFind(text);
    if (it == table.constEnd())
    {
        qWarning()
            << "Current output scale type from configuration does not fit into any defined type by SDK";
        out = QDX_MATH_SCALE_TYPE_DECIBEL_20LOG;
        return;
    }
    out = it.value();
}
} // namespace QdxParser
