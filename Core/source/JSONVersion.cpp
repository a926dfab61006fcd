/*
 * Holds the type and version that mark a JSON document, exposes them as a "json_version" node and
 * compares them with expected values. Loading accepts any strings; a mismatch shows up only when
 * checkVersion is called.
 */
#include <Core/JSONVersion.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>

JSONVersion::JSONVersion() = default;

JSONVersion::JSONVersion(const QString& type, const QString& version) : m_version(version), m_type(type) {}

JSONVersion::~JSONVersion() = default;

std::unique_ptr<IJSONConfigurationNode> JSONVersion::toJsonNode()
{
    auto acceptAll = [](const QString&) { return QString(); };
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("json_version"));
    // The accessors capture this, so the version object must outlive the node and stay at its
    // address.
    node->addChild(std::make_unique<JSONConfigurationValue<QString>>(
        QStringLiteral("version"), [this](const QString& value) { m_version = value; },
        [this] { return m_version; }, acceptAll));
    node->addChild(std::make_unique<JSONConfigurationValue<QString>>(
        QStringLiteral("type"), [this](const QString& value) { m_type = value; }, [this] { return m_type; },
        acceptAll));
    return node;
}

QString JSONVersion::checkVersion(const QString& type, const QString& version) const
{
    // The type is compared first, so a document of another type is reported as such whatever its
    // version.
    if (type != m_type)
        return QStringLiteral("Invalid json type");
    if (version != m_version)
        return QStringLiteral("Invalid json version");
    return {};
}
