#pragma once

#include <Core/CoreExport.h>

#include <QString>

#include <memory>

class IJSONConfigurationNode;

// The "json_version" record of a configuration file: the kind of
// configuration ("type") and its format version ("version").
class SORVAN_CORE_EXPORT JSONVersion
{
public:
    JSONVersion();
    JSONVersion(const QString& type, const QString& version);
    virtual ~JSONVersion();

    const QString& version() const { return m_version; }
    const QString& type() const { return m_type; }

    // The node of the record, bound to this object's fields; it must not
    // outlive this object.
    std::unique_ptr<IJSONConfigurationNode> toJsonNode();

    // Empty when both match; the type is compared first.
    QString checkVersion(const QString& type, const QString& version) const;

private:
    QString m_version;
    QString m_type;
};
