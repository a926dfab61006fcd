/*
 * Gives tests a settings struct, a configuration tree bound to its fields and JSON documents that
 * fit the tree. sceneTree connects each field through boundValue or boundArray, whose setters
 * write the field and raise one shared call counter. The with... helpers start from the valid
 * document and change a single member, so a test can vary one thing at a time.
 */
#pragma once

#include <Core/JSONConfigurationArray.h>
#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>

#include <QJsonDocument>

#include <memory>

// A small configuration with one member of every bound type, and the tree
// that describes it:
//   device_config { fmcw_scene { tx_power_level, name, enabled, gain, count,
//                                port, level, big }, rx [int], weights [float] }
struct SceneSettings
{
    // The initial values all differ from those in validSceneDocument, so a test can tell a written
    // field from an untouched one. This one also lies outside the range that sceneTree accepts.
    int txPowerLevel = -100;
    QString name = QStringLiteral("unchanged");
    bool enabled = false;
    float gain = -1.0f;
    unsigned int count = 7;
    unsigned short port = 7;
    unsigned char level = 7;
    unsigned long long big = 7;
    QVector<int> rx{9};
    QVector<float> weights{9.0f};
    // Shared by the setters of all ten bound fields, so zero shows that nothing was written at
    // all.
    int setterCalls = 0;
};

// Both limits are accepted. An empty string means valid; otherwise the text is the error, so 32
// against 0 and 31 gives "Value 32 not in expected range: [0 - 31]".
inline QString rangeCheck(int value, int low, int high)
{
    if (value < low || value > high)
        return QStringLiteral("Value %1 not in expected range: [%2 - %3]").arg(value).arg(low).arg(high);
    return {};
}

// The lambdas keep references to field and calls, so both must outlive the node and stay at the
// same address. The getter returns a copy of the field.
template <typename T>
std::unique_ptr<IJSONConfigurationNode> boundValue(const QString& name, T& field, int& calls,
                                                   std::function<QString(const T&)> validator = nullptr)
{
    // Without a validator every value is accepted; the replacement spares the node an empty
    // function.
    if (!validator)
        validator = [](const T&) { return QString(); };
    return std::make_unique<JSONConfigurationValue<T>>(
        name,
        [&field, &calls](const T& value)
        {
            field = value;
            ++calls;
        },
        [&field] { return field; }, validator);
}

// The counterpart of boundValue for whole arrays: one setter call replaces the complete vector and
// counts once, and the validator sees all elements together.
template <typename T>
std::unique_ptr<IJSONConfigurationNode>
boundArray(const QString& name, QVector<T>& field, int& calls,
           std::function<QString(const QVector<T>&)> validator = nullptr)
{
    if (!validator)
        validator = [](const QVector<T>&) { return QString(); };
    return std::make_unique<JSONConfigurationArray<QVector<T>>>(
        name,
        [&field, &calls](const QVector<T>& value)
        {
            field = value;
            ++calls;
        },
        [&field] { return field; }, validator);
}

inline std::unique_ptr<JSONConfigurationObject> sceneTree(SceneSettings& s)
{
    auto scene = std::make_unique<JSONConfigurationObject>(QStringLiteral("fmcw_scene"));
    // The type is named explicitly because it could not be deduced from a lambda passed for the
    // std::function parameter.
    scene->addChild(boundValue<int>(QStringLiteral("tx_power_level"), s.txPowerLevel, s.setterCalls,
                                    [](const int& v) { return rangeCheck(v, 0, 31); }));
    scene->addChild(boundValue<QString>(QStringLiteral("name"), s.name, s.setterCalls));
    scene->addChild(boundValue<bool>(QStringLiteral("enabled"), s.enabled, s.setterCalls));
    scene->addChild(boundValue<float>(QStringLiteral("gain"), s.gain, s.setterCalls));
    scene->addChild(boundValue<unsigned int>(QStringLiteral("count"), s.count, s.setterCalls));
    scene->addChild(boundValue<unsigned short>(QStringLiteral("port"), s.port, s.setterCalls));
    scene->addChild(boundValue<unsigned char>(QStringLiteral("level"), s.level, s.setterCalls));
    scene->addChild(boundValue<unsigned long long>(QStringLiteral("big"), s.big, s.setterCalls));

    auto device = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_config"));
    device->addChild(std::move(scene));
    // Only the length is checked, not the elements: one to three entries pass, an empty array does
    // not.
    device->addChild(boundArray<int>(QStringLiteral("rx"), s.rx, s.setterCalls,
                                     [](const QVector<int>& v)
                                     {
                                         return (v.size() < 1 || v.size() > 3)
                                                    ? QStringLiteral("Array length must be in range [1-3]")
                                                    : QString();
                                     }));
    device->addChild(boundArray<float>(QStringLiteral("weights"), s.weights, s.setterCalls));

    // The unnamed root stands for the document itself, with device_config as its only member.
    auto root = std::make_unique<JSONConfigurationObject>();
    root->addChild(std::move(device));
    return root;
}

// A valid document for sceneTree.
inline QJsonObject validSceneDocument()
{
    // Several values sit at a limit: 31 is the top of the accepted range, 65535 and 255 are the
    // largest 16-bit and 8-bit values. 4000000000 fits an unsigned but not a signed 32-bit
    // integer, and 60500000768 needs more than 32 bits yet is exact as a double. The fractions are
    // exact in binary, so they can be compared after conversion to float.
    QJsonObject scene{{"tx_power_level", 31}, {"name", "scene A"},     {"enabled", true},
                      {"gain", 0.5},          {"count", 4000000000.0}, {"port", 65535},
                      {"level", 255},         {"big", 60500000768.0}};
    QJsonObject device{
        {"fmcw_scene", scene}, {"rx", QJsonArray{1, 2, 3}}, {"weights", QJsonArray{0.25, -1.5}}};
    return QJsonObject{{"device_config", device}};
}

inline QByteArray toBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Replaces (or with an undefined value removes) device_config.fmcw_scene.<member>.
inline QJsonObject withSceneMember(const QString& member, const QJsonValue& value)
{
    QJsonObject document = validSceneDocument();
    QJsonObject device = document["device_config"].toObject();
    QJsonObject scene = device["fmcw_scene"].toObject();
    // Undefined is not null: a null value is stored as a member, and a name not yet present is
    // added.
    if (value.isUndefined())
        scene.remove(member);
    else
        scene[member] = value;
    // toObject returned copies, so the changed objects must be written back from the inside out or
    // the document would stay as it was.
    device["fmcw_scene"] = scene;
    document["device_config"] = device;
    return document;
}

// Does the same one level higher, for members such as rx and weights; undefined again removes the
// member.
inline QJsonObject withDeviceMember(const QString& member, const QJsonValue& value)
{
    QJsonObject document = validSceneDocument();
    QJsonObject device = document["device_config"].toObject();
    if (value.isUndefined())
        device.remove(member);
    else
        device[member] = value;
    document["device_config"] = device;
    return document;
}
