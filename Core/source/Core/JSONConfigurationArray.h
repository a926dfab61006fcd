/*
 * Carries a vector of numbers between a JSON array and a field reached through callbacks. Writing
 * pulls the values from the getter, reading pushes a converted vector to the setter, and
 * validation converts the same way but stores nothing. Reading reports no errors, so a document
 * has to pass validation first.
 */
#pragma once

#include <Core/IJSONConfigurationNode.h>
#include <Core/JSONConversion.h>

#include <QVector>

#include <functional>
#include <utility>

// Declared without a body: only the QVector form below exists, and another container fails to
// compile.
template <typename Container> class JSONConfigurationArray;

// A member holding a JSON array of numbers, bound to a QVector<T> field.
// Instances in use: QVector<int> and QVector<float>.
template <typename T> class JSONConfigurationArray<QVector<T>> : public IJSONConfigurationNode
{
public:
    using Setter = std::function<void(const QVector<T>&)>;
    using Getter = std::function<QVector<T>()>;
    using Validator = std::function<QString(const QVector<T>&)>;

    JSONConfigurationArray(const QString& name, Setter setter, Getter getter, Validator validator)
        : m_name(name), m_setter(std::move(setter)), m_getter(std::move(getter)),
          m_validator(std::move(validator))
    {
    }

    const QString& name() const { return m_name; }

    void writeToJson(QJsonObject& parent) const override
    {
        // Without a getter the member is left out entirely, and validating that output with this
        // node would report a missing field.
        if (!m_getter)
            return;
        const QVector<T> values = m_getter();
        QJsonArray array;
        for (const T& value : values)
            array.append(toJsonValue(value));
        parent.insert(m_name, array);
    }

    // An absent member or one that is not an array reads as an empty vector;
    // elements that do not convert read as T's zero value.
    void readFromJson(const QJsonObject& parent) override
    {
        const QJsonArray array = parent.value(m_name).toArray();
        QVector<T> values;
        values.reserve(array.size());
        for (const QJsonValue& element : array)
        {
            // Zeroed first because the conversion's error text is ignored here; [1, "x", 3] read
            // as int gives 1, 0, 3, so later elements keep their positions.
            T value{};
            fromJsonValue(value, element);
            values.append(value);
        }
        if (m_setter)
            m_setter(values);
    }

    QString validateJson(const QJsonObject& parent, QStringList path) const override
    {
        using namespace JSONConfigurationErrors;
        // Looking the member up separates an absent one from a null one, which is present and gets
        // the not-an-array error instead.
        const auto it = parent.constFind(m_name);
        if (it == parent.constEnd())
            return missingField(fieldPath(path, m_name));
        if (!it.value().isArray())
            return notAnArray(fieldPath(path, m_name));
        const QJsonArray array = it.value().toArray();
        QVector<T> values;
        values.reserve(array.size());
        for (const QJsonValue& element : array)
        {
            T value{};
            const QString typeText = fromJsonValue(value, element);
            // The first bad element ends the check, and the path names the array, not the
            // element's index.
            if (!typeText.isEmpty())
                return typeError(fieldPath(path, m_name), typeText);
            values.append(value);
        }
        // Runs only once every element has converted. An empty array gets here too, so a minimum
        // length is the validator's to enforce.
        if (m_validator)
        {
            const QString text = m_validator(values);
            if (!text.isEmpty())
                return validationError(fieldPath(path, m_name), text);
        }
        return {};
    }

private:
    QString m_name;
    Setter m_setter;
    Getter m_getter;
    Validator m_validator;
};
