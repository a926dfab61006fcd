#pragma once
// Types and versions of the Doppler configuration files.

#include <QMap>
#include <QString>
#include <QStringList>

namespace ZD52SFileTypes
{
// Written by saveToFile.
inline QString standardType()
{
    return QStringLiteral("ZD5200");
}
// Accepted when loading.
inline QStringList acceptedTypes()
{
    return {QStringLiteral("ZD5200"), QStringLiteral("ZD5200_Extended")};
}
inline QMap<QString, QString> versions()
{
    return {{QStringLiteral("ZD5200"), QStringLiteral("1.0")},
            {QStringLiteral("ZD5200_Extended"), QStringLiteral("1.0")}};
}
} // namespace ZD52SFileTypes
