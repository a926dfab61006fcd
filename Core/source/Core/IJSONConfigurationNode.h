#pragma once

#include <Core/CoreExport.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One node of a configuration tree. A tree binds JSON members to fields of
// live objects and holds no values itself; the same tree writes the fields
// to JSON, validates a document and reads a validated document back.
class SORVAN_CORE_EXPORT IJSONConfigurationNode
{
public:
    virtual ~IJSONConfigurationNode();

    // Puts this node's content under its name into parent.
    virtual void writeToJson(QJsonObject& parent) const = 0;
    // Hands this node's content in parent to the bound setters, unchecked.
    virtual void readFromJson(const QJsonObject& parent) = 0;
    // Returns the first error text for this node's content, empty when valid.
    // The path holds the names of the enclosing objects from the root down;
    // every call works on its own copy.
    virtual QString validateJson(const QJsonObject& parent, QStringList path) const = 0;
};
