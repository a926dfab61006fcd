/*
 * Keeps two recording options that announce their changes and two counters that do not, and
 * exposes them through two separate JSON nodes. Both nodes are named "recording" but belong to
 * different documents: toJsonNode() serves the user settings and toCountersJsonNode() an extended
 * file. The callbacks of both capture this object, so it must outlive the nodes.
 */
#include <Radar/FMCW/Common/Config/RadarRecordingUserSettings.h>

#include <Radar/Common/Config/ConfigNodes.h>

#include <Core/JSONConfigurationObject.h>

RadarRecordingUserSettings::RadarRecordingUserSettings(QObject* parent) : QObject(parent) {}

void RadarRecordingUserSettings::setApplicationOutput(bool value)
{
    if (m_applicationOutput == value)
        return;
    m_applicationOutput = value;
    emit applicationOutputChanged();
}

void RadarRecordingUserSettings::setTxtFile(bool value)
{
    if (m_txtFile == value)
        return;
    m_txtFile = value;
    emit txtFileChanged();
}

std::unique_ptr<JSONConfigurationObject> RadarRecordingUserSettings::toJsonNode()
{
    using ConfigNodes::value;
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("recording"));
    // Loading goes through the setter, so bound views follow a settings file.
    node->addChild(value<bool>(
        QStringLiteral("application_output"), [this](const bool& v) { setApplicationOutput(v); },
        [this] { return m_applicationOutput; }));
    node->addChild(value<bool>(
        QStringLiteral("txt_file"), [this](const bool& v) { setTxtFile(v); }, [this] { return m_txtFile; }));
    return node;
}

std::unique_ptr<JSONConfigurationObject> RadarRecordingUserSettings::toCountersJsonNode()
{
    using ConfigNodes::value;
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("recording"));
    // Written straight to the member because the counters have no change signal; code showing them
    // must read them again after a load.
    node->addChild(value<int>(
        QStringLiteral("recorded_data"), [this](const int& v) { m_recordedData = v; },
        [this] { return m_recordedData; }));
    node->addChild(value<int>(
        QStringLiteral("parsed_data"), [this](const int& v) { m_parsedData = v; },
        [this] { return m_parsedData; }));
    return node;
}
