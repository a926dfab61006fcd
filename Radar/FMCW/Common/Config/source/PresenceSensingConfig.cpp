/*
 * Connects the presence-sensing settings to their signals and to JSON. Both range setters notify
 * only on a real change. The node tree holds lambdas on this object, so a value read from JSON
 * passes through the same setters as an edit, and writing takes the current fields. The object
 * must therefore outlive any node it hands out.
 */
#include <Radar/FMCW/Common/Config/PresenceSensingConfig.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/FMCW/Common/Config/ConfigValidators.h>

#include <Core/JSONConfigurationObject.h>

PresenceSensingConfig::PresenceSensingConfig(QObject* parent) : QObject(parent) {}

void PresenceSensingConfig::setMinDetectionRange(float value)
{
    // Setting the same value again emits nothing, which keeps a two-way binding from looping.
    if (m_minDetectionRange == value)
        return;
    m_minDetectionRange = value;
    emit minDetectionRangeChanged();
    emit guiParamChanged();
}

void PresenceSensingConfig::setMaxDetectionRange(float value)
{
    if (m_maxDetectionRange == value)
        return;
    m_maxDetectionRange = value;
    emit maxDetectionRangeChanged();
    emit guiParamChanged();
}

std::unique_ptr<JSONConfigurationObject> PresenceSensingConfig::toJsonNode()
{
    using ConfigNodes::value;
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("presence_sensing"));
    // The limits belong to the JSON value alone: the setter takes any float, and the field's
    // initial 0 lies below 0.0001.
    node->addChild(value<float>(
        QStringLiteral("min_detection_range_m"), [this](const float& v) { setMinDetectionRange(v); },
        [this] { return m_minDetectionRange; }, ConfigValidators::floatInRange(0.0001f, 20.0f)));
    node->addChild(value<float>(
        QStringLiteral("max_detection_range_m"), [this](const float& v) { setMaxDetectionRange(v); },
        [this] { return m_maxDetectionRange; }, ConfigValidators::floatInRange(0.0001f, 20.0f)));
    // This value and the two counts below are given no validator.
    node->addChild(value<float>(
        QStringLiteral("range_hysteresis_percentage"),
        [this](const float& v) { setRangeHysteresisPercentage(v); },
        [this] { return m_rangeHysteresisPercentage; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("absence_confirm_count"), [this](const unsigned int& v) { setAbsenceConfirmCount(v); },
        [this] { return m_absenceConfirmCount; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("presence_confirm_count"),
        [this](const unsigned int& v) { setPresenceConfirmCount(v); },
        [this] { return m_presenceConfirmCount; }));
    return node;
}
