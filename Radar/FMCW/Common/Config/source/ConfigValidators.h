#pragma once
// Checks and conversions shared by the JSON forms of the FMCW configuration.

#include <QMetaEnum>
#include <QString>
#include <QVariant>
#include <functional>

namespace ConfigValidators
{
// "Value %1 not in expected range: [%2 - %3]" with floats in the general
// format, six significant digits.
inline std::function<QString(const float&)> floatInRange(float min, float max)
{
    return [min, max](const float& v)
    {
        if (!(v >= min && v <= max))
        {
            return QStringLiteral("Value %1 not in expected range: [%2 - %3]")
                .arg(static_cast<double>(v), 0, 'g', 6)
                .arg(static_cast<double>(min), 0, 'g', 6)
                .arg(static_cast<double>(max), 0, 'g', 6);
        }
        return QString();
    };
}

inline std::function<QString(const unsigned int&)> unsignedInRange(unsigned int min, unsigned int max)
{
    return [min, max](const unsigned int& v)
    {
        if (v < min || v > max)
            return QStringLiteral("Value %1 not in expected range: [%2 - %3]").arg(v).arg(min).arg(max);
        return QString();
    };
}

// Enumerations are kept as their enumerator names. A text converts when it
// is an enumerator name or a number; one that does not gives
// "Invalid value: %1".
template <typename E> bool convertsToEnum(const QString& text)
{
    QVariant value(text);
    return value.convert(qMetaTypeId<E>());
}

template <typename E> std::function<QString(const QString&)> enumValidator()
{
    return [](const QString& text)
    { return convertsToEnum<E>(text) ? QString() : QStringLiteral("Invalid value: %1").arg(text); };
}

// The enumerator a text names; 0 for a text that names none.
template <typename E> E enumFromText(const QString& text)
{
    const QMetaEnum metaEnum = QMetaEnum::fromType<E>();
    QVariant value(text);
    if (value.convert(qMetaTypeId<E>()))
    {
        const int number = value.toInt();
        if (metaEnum.valueToKey(number) != nullptr)
            return static_cast<E>(number);
    }
    return static_cast<E>(0);
}

// The enumerator name of a value; a value without a name is written as its
// number, which reads back as 0 instead of failing the whole file.
template <typename E> QString enumToText(E value)
{
    const char* key = QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(value));
}
} // namespace ConfigValidators
