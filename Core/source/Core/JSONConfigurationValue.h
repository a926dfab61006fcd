#pragma once

#include <Core/IJSONConfigurationNode.h>
#include <Core/JSONConversion.h>

#include <functional>
#include <utility>

// A leaf member bound to a field through a setter, a getter and a validator
// (an empty validator text means valid). Instances in use: QString, bool,
// float, int, unsigned int, unsigned short, unsigned char, unsigned long long.
//
// A settings class describes itself for one load or save, for example
//   auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("fft_config"));
//   node->addChild(std::make_unique<JSONConfigurationValue<int>>(
//       QStringLiteral("size"), [this](const int& v) { setSize(v); }, [this] { return size(); },
//       [](const int& v) { return v < 2 ? QStringLiteral("Invalid value: %1").arg(v) : QString(); }));
// and a root (an unnamed JSONConfigurationObject) loads or saves the file:
// root.loadFromFile(path) returns the first error text, and when there is
// one no setter of the whole tree has been called.
template <typename T> class JSONConfigurationValue : public IJSONConfigurationNode
{
public:
    using Setter = std::function<void(const T&)>;
    using Getter = std::function<T()>;
    using Validator = std::function<QString(const T&)>;

    JSONConfigurationValue(const QString& name, Setter setter, Getter getter, Validator validator)
        : m_name(name), m_setter(std::move(setter)), m_getter(std::move(getter)),
          m_validator(std::move(validator))
    {
    }

    const QString& name() const { return m_name; }

    void writeToJson(QJsonObject& parent) const override
    {
        if (m_getter)
            parent.insert(m_name, toJsonValue(m_getter()));
    }

    // Reads with the same conversion as validation, so a fractional number in
    // an integer member is stored as it was checked (truncated toward zero).
    // A value that does not convert gives T's zero value.
    void readFromJson(const QJsonObject& parent) override
    {
        T value{};
        fromJsonValue(value, parent.value(m_name));
        if (m_setter)
            m_setter(value);
    }

    QString validateJson(const QJsonObject& parent, QStringList path) const override
    {
        using namespace JSONConfigurationErrors;
        const auto it = parent.constFind(m_name);
        if (it == parent.constEnd())
            return missingField(fieldPath(path, m_name));
        T value{};
        const QString typeText = fromJsonValue(value, it.value());
        if (!typeText.isEmpty())
            return typeError(fieldPath(path, m_name), typeText);
        if (m_validator)
        {
            const QString text = m_validator(value);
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
