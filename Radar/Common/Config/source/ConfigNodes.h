/*
 * Wraps a getter, a setter and an optional check into one JSON value node, so that a settings
 * class can describe each field in a single expression. A check returns an empty text for a good
 * value and the error text otherwise.
 */
#pragma once
// Short forms for building value nodes of configuration trees.

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>

#include <QString>
#include <functional>
#include <memory>

namespace ConfigNodes
{
template <class T>
std::unique_ptr<IJSONConfigurationNode> value(const QString& name, std::function<void(const T&)> setter,
                                              std::function<T()> getter,
                                              std::function<QString(const T&)> validator = {})
{
    // Calling an empty std::function throws, so a missing check is replaced by one that accepts
    // everything.
    if (!validator)
        validator = [](const T&) { return QString(); };
    return std::make_unique<JSONConfigurationValue<T>>(name, std::move(setter), std::move(getter),
                                                       std::move(validator));
}

// "Value %1 not in expected range: [%2 - %3]" unless min <= v <= max.
template <class T> std::function<QString(const T&)> inRange(T min, T max)
{
    return [min, max](const T& v)
    {
        if (v < min || v > max)
            return QStringLiteral("Value %1 not in expected range: [%2 - %3]").arg(v).arg(min).arg(max);
        return QString();
    };
}
} // namespace ConfigNodes
