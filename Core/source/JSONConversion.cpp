/*
 * Converts between JSON values and C++ types, and builds the error texts for fields. Each
 * fromJsonValue overload returns an empty string on success; on failure it returns what was
 * expected and leaves the output untouched. Types are matched strictly, so the string "5" is no
 * integer and the number 1 is no boolean.
 */
#include <Core/JSONConversion.h>

#include <cmath>
#include <limits>

namespace
{
QString integerExpected()
{
    return QStringLiteral("Integer expected");
}

// Truncates a JSON number toward zero and checks it against T's range.
template <typename T> QString integerFromJson(T& out, const QJsonValue& value)
{
    if (!value.isDouble())
        return integerExpected();
    // Truncating before the range check lets fractions at the edge through: for unsigned char,
    // 255.9 becomes 255 and -0.5 becomes 0, while 256 is refused.
    const double number = std::trunc(value.toDouble());
    // Negated so that NaN, for which every comparison is false, is refused too. The check must
    // precede the cast, which is undefined for a double outside T's range.
    if (!(number >= static_cast<double>(std::numeric_limits<T>::min()) &&
          number <= static_cast<double>(std::numeric_limits<T>::max())))
        return integerExpected();
    out = static_cast<T>(number);
    return {};
}

// 64-bit unsigned: JSON numbers are doubles, so values beyond 2^53 are taken
// as the nearest double, the same whether they were read or written. A double
// cannot hold values between 2^64 - 2048 and 2^64, so the largest value is
// written as 2^64 and read back as the maximum.
template <typename T> QString unsigned64FromJson(T& out, const QJsonValue& value)
{
    // unsigned long has 32 bits on some platforms; the build stops there instead of accepting
    // values up to 2^64.
    static_assert(sizeof(T) == 8, "64-bit type expected");
    if (!value.isDouble())
        return integerExpected();
    const double number = std::trunc(value.toDouble());
    constexpr double twoTo64 = 18446744073709551616.0;
    if (!(number >= 0.0 && number <= twoTo64))
        return integerExpected();
    // 2^64 does not fit T and casting it would be undefined, so it is mapped to the maximum first.
    out = number == twoTo64 ? std::numeric_limits<T>::max() : static_cast<T>(number);
    return {};
}

QJsonValue unsigned64ToJson(unsigned long long value)
{
    // Up to 2^63 - 1 the value fits qint64; from 2^63 on that cast could turn it negative, so it
    // goes out as a double.
    if (value <= static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        return QJsonValue(static_cast<qint64>(value));
    return QJsonValue(static_cast<double>(value));
}
} // namespace

QString fromJsonValue(QString& out, const QJsonValue& value)
{
    if (!value.isString())
        return QStringLiteral("String expected");
    out = value.toString();
    return {};
}

QString fromJsonValue(bool& out, const QJsonValue& value)
{
    if (!value.isBool())
        return QStringLiteral("Boolean expected");
    out = value.toBool();
    return {};
}

QString fromJsonValue(float& out, const QJsonValue& value)
{
    if (!value.isDouble())
        return QStringLiteral("Float expected");
    const double number = value.toDouble();
    // The bound is about 3.4e38, so 1e39 is refused, and so is NaN. Values too small for a float,
    // such as 1e-50, pass and become 0.
    if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max())))
        return QStringLiteral("Float expected");
    out = static_cast<float>(number);
    return {};
}

QString fromJsonValue(int& out, const QJsonValue& value)
{
    return integerFromJson(out, value);
}
QString fromJsonValue(unsigned int& out, const QJsonValue& value)
{
    return integerFromJson(out, value);
}
QString fromJsonValue(unsigned short& out, const QJsonValue& value)
{
    return integerFromJson(out, value);
}
QString fromJsonValue(unsigned char& out, const QJsonValue& value)
{
    return integerFromJson(out, value);
}
QString fromJsonValue(unsigned long long& out, const QJsonValue& value)
{
    return unsigned64FromJson(out, value);
}
// unsigned long and unsigned long long are distinct types even where both have 64 bits, so each
// needs its own overload.
QString fromJsonValue(unsigned long& out, const QJsonValue& value)
{
    return unsigned64FromJson(out, value);
}

QJsonValue toJsonValue(const QString& value)
{
    return QJsonValue(value);
}
QJsonValue toJsonValue(bool value)
{
    return QJsonValue(value);
}
QJsonValue toJsonValue(float value)
{
    // Widening to double is exact, so the same float comes back when the value is read.
    return QJsonValue(static_cast<double>(value));
}
QJsonValue toJsonValue(int value)
{
    return QJsonValue(value);
}
QJsonValue toJsonValue(unsigned int value)
{
    // Widened to 64 bits because 4294967295 would become -1 as an int.
    return QJsonValue(static_cast<qint64>(value));
}
QJsonValue toJsonValue(unsigned short value)
{
    return QJsonValue(static_cast<int>(value));
}
QJsonValue toJsonValue(unsigned char value)
{
    return QJsonValue(static_cast<int>(value));
}
QJsonValue toJsonValue(unsigned long long value)
{
    return unsigned64ToJson(value);
}
QJsonValue toJsonValue(unsigned long value)
{
    return unsigned64ToJson(value);
}

namespace JSONConfigurationErrors
{
QString fieldPath(const QStringList& path, const QString& name)
{
    // The top level has no leading dot: an empty path with "c" gives "c", and a, b with "c" gives
    // "a.b.c".
    if (path.isEmpty())
        return name;
    return path.join(QLatin1Char('.')) + QLatin1Char('.') + name;
}

// The path and the text are substituted in one step, so a '%' in either is
// taken literally.
QString missingField(const QString& fieldPath)
{
    return QStringLiteral("Mandatory field %1 is missing").arg(fieldPath);
}

QString notAnObject(const QString& fieldPath)
{
    return QStringLiteral("Field %1 is not an JSON object").arg(fieldPath);
}

QString notAnArray(const QString& fieldPath)
{
    return QStringLiteral("Field %1 is not an JSON array").arg(fieldPath);
}

QString typeError(const QString& fieldPath, const QString& text)
{
    return QStringLiteral("Field %1 type error: %2").arg(fieldPath, text);
}

QString validationError(const QString& fieldPath, const QString& text)
{
    return QStringLiteral("Field %1 validation error: %2").arg(fieldPath, text);
}
} // namespace JSONConfigurationErrors
