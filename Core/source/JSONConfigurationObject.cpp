/*
 * A named node in a tree of JSON settings that owns its children and passes writing, reading and
 * validation on to them. Loading has a fixed order: the bytes are read, parsed and validated by
 * the children, and only then read into them, so a document that fails validation changes nothing.
 * Saving builds a new document from the children and hands it to FileReplacement. The root's own
 * name appears in neither direction. Failures are returned as text, with an empty string for
 * success.
 */
#include <Core/JSONConfigurationObject.h>

#include <Core/FileReplacement.h>
#include <Core/JSONConversion.h>
#include <Core/JSONVersion.h>
#include <Core/RegularFile.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtDebug>

JSONConfigurationObject::JSONConfigurationObject() = default;

JSONConfigurationObject::JSONConfigurationObject(const QString& name) : m_name(name) {}

// Children go first to last, as they were added.
JSONConfigurationObject::~JSONConfigurationObject()
{
    // std::vector does not specify the order in which it destroys its elements, so they are reset
    // one by one here.
    for (auto& child : m_children)
        child.reset();
}

JSONConfigurationObject& JSONConfigurationObject::setName(const QString& name)
{
    m_name = name;
    return *this;
}

void JSONConfigurationObject::addChild(std::unique_ptr<IJSONConfigurationNode>&& child)
{
    if (child)
        m_children.push_back(std::move(child));
}

void JSONConfigurationObject::addChildren(std::unique_ptr<JSONConfigurationObject>& other)
{
    if (!other || other.get() == this)
        return;
    m_children.reserve(m_children.size() + other->m_children.size());
    // The pointers are moved out, so other keeps its entries as nulls; the loops over m_children
    // must therefore skip nulls.
    for (auto& child : other->m_children)
    {
        if (child)
            m_children.push_back(std::move(child));
    }
}

void JSONConfigurationObject::writeToJson(QJsonObject& parent) const
{
    const QJsonValue existing = parent.value(m_name);
    QJsonObject object;
    if (existing.isObject())
    {
        // An object already stored under this name is extended, so keys the children do not write
        // survive: {"x":1} and a child writing y give {"x":1,"y":2}.
        object = existing.toObject();
    }
    else if (!existing.isUndefined() && !existing.isNull())
    {
        qWarning().noquote()
            << QStringLiteral(
                   "Json value with name '%1' is different type than Object. It will be overriden!")
                   .arg(m_name);
    }
    writeChildrenToJson(object);
    // The object is a copy, so the parent sees the children's values only after this insert.
    parent.insert(m_name, object);
}

void JSONConfigurationObject::readFromJson(const QJsonObject& parent)
{
    // A missing field or one of another type gives an empty object, and the children are still
    // called with it.
    readChildrenFromJson(parent.value(m_name).toObject());
}

QString JSONConfigurationObject::validateJson(const QJsonObject& parent, QStringList path) const
{
    using namespace JSONConfigurationErrors;
    const auto it = parent.constFind(m_name);
    if (it == parent.constEnd())
        return missingField(fieldPath(path, m_name));
    if (!it.value().isObject())
        return notAnObject(fieldPath(path, m_name));
    // Appended only now, because fieldPath adds the name itself in the errors above. The path is a
    // by-value copy, so siblings are unaffected.
    path.append(m_name);
    return validateChildren(it.value().toObject(), path);
}

void JSONConfigurationObject::writeChildrenToJson(QJsonObject& object) const
{
    for (const auto& child : m_children)
    {
        if (child)
            child->writeToJson(object);
    }
}

void JSONConfigurationObject::readChildrenFromJson(const QJsonObject& object)
{
    for (const auto& child : m_children)
    {
        if (child)
            child->readFromJson(object);
    }
}

QString JSONConfigurationObject::validateChildren(const QJsonObject& object, const QStringList& path) const
{
    for (const auto& child : m_children)
    {
        if (!child)
            continue;
        // The first error ends the check; later children are not asked.
        QString text = child->validateJson(object, path);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

namespace
{
// A settings file is read only when it is a regular file of a sane size: a
// FIFO would block the reader, a link to a device would never end.
QString readSettingsFile(const QString& path, QByteArray& data)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return QStringLiteral("Cannot open file");
    // A save in place that was killed half-way left the old document kept:
    // it is put back first, or read instead where the file may not be written.
    QByteArray kept;
    const QString unrestored = FileReplacement::recover(path, &kept);
    // The test is for null, not for empty: a kept document of zero bytes is still used in place of
    // the file.
    if (!unrestored.isEmpty() && !kept.isNull())
    {
        data = kept;
        return {};
    }
    const QString error = RegularFile::readAll(path, RegularFile::kSettingsFileCap, data);
    if (!error.isEmpty())
        return QStringLiteral("Cannot open file: %1").arg(error);
    return {};
}
} // namespace

QString JSONConfigurationObject::loadFromFile(const QString& path)
{
    QByteArray data;
    const QString error = readSettingsFile(path, data);
    if (!error.isEmpty())
        return error;
    return parseJson(data);
}

QString JSONConfigurationObject::parseJson(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("JSON parser error: %1").arg(error.errorString());
    // A top level that is an array counts as an empty object.
    const QJsonObject top = document.object();
    QString text = validateChildren(top, QStringList());
    if (!text.isEmpty())
        return text;
    readChildrenFromJson(top);
    return {};
}

QString JSONConfigurationObject::loadVersionFromFile(const QString& path, JSONVersion& version)
{
    QByteArray data;
    const QString error = readSettingsFile(path, data);
    if (!error.isEmpty())
        return error;
    // The node from toJsonNode writes straight into version, so a temporary root with that one
    // child is enough. Other top-level fields are neither checked nor read, and version stays
    // unchanged when validation fails.
    JSONConfigurationObject root;
    root.addChild(version.toJsonNode());
    return root.parseJson(data);
}

QByteArray JSONConfigurationObject::toDocument() const
{
    QJsonObject object;
    writeChildrenToJson(object);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool JSONConfigurationObject::saveToFile(const QString& path, QString* reason) const
{
    const QString failure = FileReplacement::replace(path, toDocument());
    if (reason)
        *reason = failure;
    return failure.isEmpty();
}
