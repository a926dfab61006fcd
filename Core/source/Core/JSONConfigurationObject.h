#pragma once

#include <Core/IJSONConfigurationNode.h>

#include <QByteArray>

#include <memory>
#include <vector>

class JSONVersion;

// A JSON object member whose children are further nodes. An object without
// a name is the root of a configuration file and offers the file operations.
//
// Loading validates the whole document first and assigns nothing when any
// member is missing, of the wrong type, out of its type's range or refused by
// a validator; the first error in depth-first child order is returned.
class SORVAN_CORE_EXPORT JSONConfigurationObject : public IJSONConfigurationNode
{
public:
    JSONConfigurationObject();
    explicit JSONConfigurationObject(const QString& name);
    ~JSONConfigurationObject() override;

    JSONConfigurationObject(const JSONConfigurationObject&) = delete;
    JSONConfigurationObject& operator=(const JSONConfigurationObject&) = delete;

    const QString& name() const { return m_name; }
    JSONConfigurationObject& setName(const QString& name);

    // Appends one child; ownership moves in and child is left null.
    void addChild(std::unique_ptr<IJSONConfigurationNode>&& child);
    // Moves every child of other to the end of this object's children, in
    // order. other keeps null entries and is only fit to be destroyed.
    void addChildren(std::unique_ptr<JSONConfigurationObject>& other);

    void writeToJson(QJsonObject& parent) const override;
    void readFromJson(const QJsonObject& parent) override;
    QString validateJson(const QJsonObject& parent, QStringList path) const override;

    virtual void writeChildrenToJson(QJsonObject& object) const;
    virtual void readChildrenFromJson(const QJsonObject& object);
    virtual QString validateChildren(const QJsonObject& object, const QStringList& path) const;

    // File operations of a root; every one returns an empty text on success.
    QString loadFromFile(const QString& path);
    QString parseJson(const QByteArray& data);
    // Fills version from the file's "json_version" record without reading or
    // changing this object.
    QString loadVersionFromFile(const QString& path, JSONVersion& version);
    // Writes the children as indented JSON with sorted keys. The file is
    // replaced atomically: when writing fails the previous file stays whole
    // and `reason`, when given, receives the system's reason.
    bool saveToFile(const QString& path, QString* reason = nullptr) const;
    // What saveToFile writes.
    QByteArray toDocument() const;

private:
    QString m_name;
    std::vector<std::unique_ptr<IJSONConfigurationNode>> m_children;
};
