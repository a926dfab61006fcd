#pragma once

#include <Core/CoreExport.h>

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

// Conversions between JSON values and the field types that configuration
// nodes bind. fromJsonValue returns an empty text when value holds a JSON
// value of the expected type within the range of T, and then stores it in
// out; otherwise it returns the type text and leaves out untouched.
// Integer types take a fractional number truncated toward zero.
SORVAN_CORE_EXPORT QString fromJsonValue(QString& out, const QJsonValue& value);
SORVAN_CORE_EXPORT QString fromJsonValue(bool& out, const QJsonValue& value);
SORVAN_CORE_EXPORT QString fromJsonValue(float& out, const QJsonValue& value);
SORVAN_CORE_EXPORT QString fromJsonValue(int& out, const QJsonValue& value);
SORVAN_CORE_EXPORT QString fromJsonValue(unsigned int& out, const QJsonValue& value);
SORVAN_CORE_EXPORT QString fromJsonValue(unsigned short& out, const QJsonValue& value);
SORVAN_CORE_EXPORT QString fromJsonValue(unsigned char& out, const QJsonValue& value);
SORVAN_CORE_EXPORT QString fromJsonValue(unsigned long long& out, const QJsonValue& value);
// uint64_t is unsigned long on 64-bit Linux; same rules as unsigned long long.
SORVAN_CORE_EXPORT QString fromJsonValue(unsigned long& out, const QJsonValue& value);

// The JSON value written for a field: strings as strings, bool as boolean,
// every numeric type as a number (float widened to double).
SORVAN_CORE_EXPORT QJsonValue toJsonValue(const QString& value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(bool value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(float value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(int value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(unsigned int value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(unsigned short value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(unsigned char value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(unsigned long long value);
SORVAN_CORE_EXPORT QJsonValue toJsonValue(unsigned long value);

// Error texts of the validation pass; path is the dotted path of the node's
// enclosing objects, name the node's own name.
namespace JSONConfigurationErrors
{
SORVAN_CORE_EXPORT QString fieldPath(const QStringList& path, const QString& name);
SORVAN_CORE_EXPORT QString missingField(const QString& fieldPath);
SORVAN_CORE_EXPORT QString notAnObject(const QString& fieldPath);
SORVAN_CORE_EXPORT QString notAnArray(const QString& fieldPath);
SORVAN_CORE_EXPORT QString typeError(const QString& fieldPath, const QString& text);
SORVAN_CORE_EXPORT QString validationError(const QString& fieldPath, const QString& text);
} // namespace JSONConfigurationErrors
