#pragma once
// Small helpers of the configuration-model tests: JSON through a node tree,
// and a log capture.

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

// Collects the warnings logged while it exists.
class WarningCapture
{
public:
    WarningCapture() { s_active = this, m_previous = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    const QStringList& warnings() const { return m_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (s_active && type == QtWarningMsg)
            s_active->m_warnings.append(text);
    }

    inline static WarningCapture* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};
} // namespace ModelTest
