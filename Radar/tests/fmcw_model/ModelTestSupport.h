#pragma once
// Small helpers of the configuration-model tests: JSON through a node tree,
// and a log capture.

#include "../support/RadarTestLog.h"
#include <Core/IJSONConfigurationNode.h>
#include <Core/JSONConfigurationObject.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace ModelTest
{
// What the node writes, as the members of a top-level object.
inline QJsonObject write(IJSONConfigurationNode& node)
{
    QJsonObject json;
    node.writeToJson(json);
    return json;
}

// Loads json through node as a file would be loaded; the error text or empty.
inline QString load(std::unique_ptr<IJSONConfigurationNode> node, const QJsonObject& json)
{
    JSONConfigurationObject root;
    root.addChild(std::move(node));
    return root.parseJson(QJsonDocument(json).toJson());
}

// The warnings written while it exists.
class WarningCapture : public RadarTest::LogCapture
{
public:
    QStringList warnings() const { return messages(QtWarningMsg); }
};
} // namespace ModelTest
