/*
 * Builds the JSON object "core", whose leaves pair a key with a setter, a getter and a check over
 * the live settings objects, so the tree holds no copy of a setting. Small helpers make the leaves
 * and the common checks; a check answers with an empty string for an accepted value and with the
 * error text otherwise. The units, recording and logging groups are filled first and then moved
 * into the root. The leaves hold plain pointers to the settings, which therefore must outlive the
 * tree.
 */
#include "CoreSettingsNode.h"

#include <Core/CoreUserSettings.h>
#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>
#include <Core/Logging.h>
#include <Core/RecordingUserSettings.h>
#include <Core/Unit.h>
#include <Core/UnitsConverter.h>

#include <QUrl>

namespace
{

template <typename T>
std::unique_ptr<IJSONConfigurationNode> value(const QString& name, std::function<void(const T&)> set,
                                              std::function<T()> get,
                                              std::function<QString(const T&)> check = {})
{
    // An empty std::function throws when it is called, so a leaf without a rule gets a check that
    // accepts whatever comes.
    if (!check)
        check = [](const T&) { return QString(); };
    return std::make_unique<JSONConfigurationValue<T>>(name, std::move(set), std::move(get),
                                                       std::move(check));
}

std::function<QString(const int&)> range(int low, int high)
{
    // Both ends are accepted: range(0, 59) passes 0 and 59, while 60 gives "Value 60 not in
    // expected range: [0 - 59]".
    return [low, high](const int& v)
    {
        return v >= low && v <= high
                   ? QString()
                   : QStringLiteral("Value %1 not in expected range: [%2 - %3]").arg(v).arg(low).arg(high);
    };
}

std::function<QString(const QString&)> oneOf(const QStringList& labels)
{
    // The list is captured by value because the caller's list is a local that is gone by the time
    // the check runs. The match is exact, including upper and lower case.
    return [labels](const QString& v)
    { return labels.contains(v) ? QString() : QStringLiteral("Invalid value: %1").arg(v); };
}

} // namespace

std::unique_ptr<JSONConfigurationObject> coreSettingsNode(CoreUserSettings& settings)
{
    auto core = std::make_unique<JSONConfigurationObject>(QStringLiteral("core"));
    CoreUserSettings* s = &settings;

    // The bounds are written out here because range() checks an int and this value is unsigned. 10
    // and 10000 pass, 9 is refused.
    core->addChild(value<unsigned int>(
        QStringLiteral("minimum_refresh_interval"),
        [s](const unsigned int& v) { s->setMinimumRefreshInterval(v); },
        [s] { return unsigned(s->minimumRefreshInterval()); },
        [](const unsigned int& v)
        {
            return v >= 10 && v <= 10000 ? QString()
                                         : QStringLiteral("Value %1 not in expected range: [%2 - %3]")
                                               .arg(v)
                                               .arg(10)
                                               .arg(10000);
        }));
    core->addChild(value<bool>(
        QStringLiteral("check_firmware_update"), [s](const bool& v) { s->setCheckFirmaweUpdate(v); },
        [s] { return s->checkFirmaweUpdate(); }));
    // No check is passed, so the path is taken as it stands, even an empty one.
    core->addChild(value<QString>(
        QStringLiteral("last_json_config_path"), [s](const QString& v) { s->setLastJsonConfigPath(v); },
        [s] { return s->lastJsonConfigPath(); }));

    UnitsConverter* units = s->unitsConverter();
    auto unitsNode = std::make_unique<JSONConfigurationObject>(QStringLiteral("units"));
    // The accepted words are the labels the converter has at this moment. The document holds a
    // label, as the getter returns it, and the setter gets that label back. A label that changed
    // later would be refused by a tree built before.
    const QStringList rangeLabels{units->getRangeMeters()->getLabel(),
                                  units->getRangeCentimeters()->getLabel(),
                                  units->getRangeMillimeters()->getLabel(), units->getRangeInch()->getLabel(),
                                  units->getRangeFoot()->getLabel()};
    const QStringList speedLabels{units->getSpeedMetersPerSecond()->getLabel(),
                                  units->getSpeedKilometersPerHour()->getLabel(),
                                  units->getSpeedMilesPerHour()->getLabel()};
    const QStringList tempLabels{units->getTempCelsius()->getLabel(), units->getTempKelvin()->getLabel(),
                                 units->getTempFahrenheit()->getLabel()};
    // The current unit is looked up at the time of reading, not captured, so the leaf follows a
    // change made elsewhere in the program.
    unitsNode->addChild(value<QString>(
        QStringLiteral("range"), [units](const QString& v) { units->setCurrentRangeUnit(v); },
        [units] { return units->getCurrentRangeUnit()->getLabel(); }, oneOf(rangeLabels)));
    unitsNode->addChild(value<QString>(
        QStringLiteral("speed"), [units](const QString& v) { units->setCurrentSpeedUnit(v); },
        [units] { return units->getCurrentSpeedUnit()->getLabel(); }, oneOf(speedLabels)));
    unitsNode->addChild(value<QString>(
        QStringLiteral("temperature"), [units](const QString& v) { units->setCurrentTempUnit(v); },
        [units] { return units->getCurrentTempUnit()->getLabel(); }, oneOf(tempLabels)));
    // The move leaves unitsNode null, so the group has to be filled before this line.
    core->addChild(std::move(unitsNode));

    RecordingUserSettings* r = s->recording();
    auto recording = std::make_unique<JSONConfigurationObject>(QStringLiteral("recording"));
    // The setting is a QUrl and the document holds its string form. Text without a scheme becomes
    // a relative URL; it is not turned into a file URL.
    recording->addChild(value<QString>(
        QStringLiteral("default_path"), [r](const QString& v) { r->setDefaultRecordingPath(QUrl(v)); },
        [r] { return r->defaultRecordingPath().toString(); }));
    recording->addChild(value<bool>(
        QStringLiteral("is_custom_name"), [r](const bool& v) { r->setIsCustomName(v); },
        [r] { return r->isCustomName(); }));
    recording->addChild(value<QString>(
        QStringLiteral("custom_name"), [r](const QString& v) { r->setCustomName(v); },
        [r] { return r->customName(); }));
    recording->addChild(value<bool>(
        QStringLiteral("time_limit"), [r](const bool& v) { r->setTimeLimitOnRecording(v); },
        [r] { return r->timeLimitOnRecording(); }));
    // At least one frame is required, so 0 is refused here, unlike in the time fields below.
    recording->addChild(value<int>(
        QStringLiteral("num_of_frames"), [r](const int& v) { r->setNumOfFrames(v); },
        [r] { return r->numOfFrames(); }, range(1, 100000000)));
    // The four parts of the duration are checked one by one and not as a sum: the upper ends
    // together allow 1000 h 59 min 59 s 999 ms.
    recording->addChild(value<int>(
        QStringLiteral("hours"), [r](const int& v) { r->setHours(v); }, [r] { return r->hours(); },
        range(0, 1000)));
    recording->addChild(value<int>(
        QStringLiteral("minutes"), [r](const int& v) { r->setMinutes(v); }, [r] { return r->minutes(); },
        range(0, 59)));
    recording->addChild(value<int>(
        QStringLiteral("seconds"), [r](const int& v) { r->setSeconds(v); }, [r] { return r->seconds(); },
        range(0, 59)));
    recording->addChild(value<int>(
        QStringLiteral("milliseconds"), [r](const int& v) { r->setMilliseconds(v); },
        [r] { return r->milliseconds(); }, range(0, 999)));
    core->addChild(std::move(recording));

    // As with the units and the recording settings, the object is fetched once and captured by
    // pointer, so it has to stay the same one while the tree is in use.
    Logging* l = s->logging();
    auto logging = std::make_unique<JSONConfigurationObject>(QStringLiteral("logging"));
    // Children are read in order, and writing true to auto_clear cleans up at
    // once: the stored limit must be in place before, or the clean-up at load
    // runs with the default limit and deletes logs the user asked to keep.
    logging->addChild(value<QString>(
        QStringLiteral("clear_limit"), [l](const QString& v) { l->setClearLimit(v); },
        [l] { return l->clearLimit(); }, oneOf(l->clearOptions())));
    logging->addChild(value<bool>(
        QStringLiteral("auto_clear"), [l](const bool& v) { l->setAutoClearLogs(v); },
        [l] { return l->autoClearLogs(); }));
    core->addChild(std::move(logging));
    return core;
}
