// One FMCW configuration as a whole: copies, reset, comparison by
// application, recalculation and the JSON trees of the files.

#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/IRecalcConfigurationHandler.h>

#include "ModelTestSupport.h"
#include "QtPrinting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using ModelTest::load;
using ModelTest::write;

namespace
{
// Stands in for the device: records the calls and sets what the SDK would.
class RecordingHandler : public IRecalcConfigurationHandler
{
public:
    // Writes straight into the configuration it is given, as recalcConfig() expects of a handler.
    // Whatever recalcConfig() sets itself must come after this call, or it would be overwritten
    // with computedFramePeriod.
    bool recalculateConfiguration(RadarDeviceConfiguration& cfg) override
    {
        ++calls;
        cfg.parameters()->setNumSamplesPerChirp(64);
        cfg.metrics()->setFrameRepetitionTimeS(computedFramePeriod);
        return true;
    }
    int calls = 0;
    // Deliberately different from the 0.1 that segmentation forces, so the final frame period
    // tells which of the two wrote last.
    float computedFramePeriod = 0.12f;
};

// Gives every part of the configuration at least one value that differs from its default, so a
// part skipped by assign() or reset() shows up. It selects Segmentation, which callers that need
// another application must override afterwards.
void populate(RadarDeviceConfiguration& c)
{
    c.setApplication(RadarConstants::Segmentation);
    c.deviceInfo()->setDeviceName(QStringLiteral("ZR4310"));
    c.deviceInfo()->setNumRxAntennas(3);
    c.deviceInfo()->setNumTxAntennas(1);
    c.parameters()->setNumChirpsPerFrame(32);
    c.parameters()->setMimoMode(QStringLiteral("off"));
    // The limits are positional minimum and maximum pairs. The unrounded 0.6234 is chosen because
    // it floors to 0.6 and so reveals which of the two forms a copy carries.
    c.limits()->copyFrom(
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.6234f, 19.2f, 0.1f, 0.5f, 0.01f, 0.5f, 0.2f, 5.0f, 0.05f, 2.0f});
    // Mask 0b0101 enables Rx 1 and Rx 3, which needs the three Rx antennas set above once these
    // metrics are checked on loading; 0b0001 is Tx 1.
    c.metrics()->copyFrom({1000000, 0b0101, 0b0001, 31, 33, 0.15f, 9.6f, 2.45f, 0.0765f, 0.1f, 60.5e9f});
    c.presencesensing()->setMinDetectionRange(0.3f);
    c.presencesensing()->setAbsenceConfirmCount(10);
    c.segmentation()->setSegmentListSize(3);
    c.dopplerSpeedAxis()->setMax(2.45f);
    c.frequencyDomainAxis()->setStep(0.5f);
    // The flag is true by default, so false is the value that makes a copy or a reset visible.
    c.setOptimalAppConfig(false);
}
} // namespace

TEST(RadarDeviceConfiguration, AssignCopiesEveryPartButTheHandler)
{
    // Two separate handlers are needed to tell a kept pointer from a copied one.
    RecordingHandler handlerA;
    RecordingHandler handlerB;
    RadarDeviceConfiguration source(&handlerA);
    populate(source);
    RadarDeviceConfiguration copy(&handlerB);
    QSignalSpy application(&copy, &RadarDeviceConfiguration::applicationChanged);
    QSignalSpy optimal(&copy, &RadarDeviceConfiguration::optimalAppConfigChanged);

    copy.assign(source);
    // The handler belongs to the object that was constructed with it. Copying it would make the
    // copy recalculate through the source's handler.
    EXPECT_EQ(copy.recalcHandler(), &handlerB);
    EXPECT_EQ(copy.application(), RadarConstants::Segmentation);
    EXPECT_EQ(copy.deviceInfo()->deviceName(), QStringLiteral("ZR4310"));
    EXPECT_EQ(copy.parameters()->numChirpsPerFrame(), 32u);
    EXPECT_EQ(copy.limits()->maxRangeMMin(), 0.6f);
    // The copy only sees the floored minimum.
    EXPECT_EQ(copy.limits()->unroundedMaxRangeMMin(), 0.6f);
    EXPECT_EQ(copy.limits()->frameRepetitionTimeSMax(), 2.0f);
    EXPECT_TRUE(*copy.metrics() == *source.metrics());
    EXPECT_EQ(copy.presencesensing()->minDetectionRange(), 0.3f);
    EXPECT_EQ(copy.presencesensing()->absenceConfirmCount(), 10u);
    // The segmentation settings are compared through their inequality operator, hence the negated
    // form.
    EXPECT_FALSE(*copy.segmentation() != *source.segmentation());
    EXPECT_EQ(copy.dopplerSpeedAxis()->max(), 2.45f);
    EXPECT_EQ(copy.frequencyDomainAxis()->step(), 0.5f);
    EXPECT_FALSE(copy.optimalAppConfig());
    EXPECT_EQ(application.count(), 1);
    EXPECT_EQ(optimal.count(), 1);
    EXPECT_TRUE(copy == source);
}

TEST(RadarDeviceConfiguration, ResetReturnsToDefaults)
{
    RecordingHandler handler;
    RadarDeviceConfiguration c(&handler);
    populate(c);
    QSignalSpy application(&c, &RadarDeviceConfiguration::applicationChanged);
    QSignalSpy optimal(&c, &RadarDeviceConfiguration::optimalAppConfigChanged);
    // The spies are bound to the metrics and limits objects that exist now. They count the reset
    // only if it changes these objects in place; replacing them would cut off everything connected
    // to them.
    QSignalSpy range(c.metrics(), &Metrics::maxRangeMChanged);
    QSignalSpy speed(c.metrics(), &Metrics::maxSpeedMsChanged);
    QSignalSpy limits(c.limits(), &MetricsLimits::maxRangeMLimitChanged);

    c.reset();
    EXPECT_EQ(c.recalcHandler(), &handler);
    EXPECT_EQ(c.application(), RadarConstants::None);
    EXPECT_TRUE(c.optimalAppConfig());
    EXPECT_EQ(c.metrics()->maxRangeM(), 0.0f);
    EXPECT_EQ(c.metrics()->sampleRateHz(), 0u);
    EXPECT_EQ(c.metrics()->rx()->mask(), 0u);
    EXPECT_EQ(c.metrics()->tx()->mask(), 0u);
    // lowest() is the most negative float, meaning no lower bound; min() would be the smallest
    // positive normal number and would exclude zero.
    EXPECT_EQ(c.limits()->maxRangeMMin(), std::numeric_limits<float>::lowest());
    EXPECT_EQ(c.limits()->ifGainDbMax(), 4294967295u);
    EXPECT_EQ(c.deviceInfo()->deviceName(), QStringLiteral("N/A"));
    EXPECT_TRUE(c.segmentation()->segmentsDegrees().isEmpty());
    EXPECT_EQ(c.parameters()->mimoMode(), QString());
    EXPECT_EQ(application.count(), 1);
    EXPECT_EQ(optimal.count(), 1);
    EXPECT_EQ(range.count(), 1);
    EXPECT_EQ(speed.count(), 1);
    // Both ends of the maximum range limit change, and each emits the shared signal once.
    EXPECT_EQ(limits.count(), 2);

    // A second reset finds the defaults already in place, so no value changes and no signal
    // follows.
    c.reset();
    EXPECT_EQ(application.count(), 1);
    EXPECT_EQ(range.count(), 1);
}

TEST(RadarDeviceConfiguration, ComparisonFollowsTheApplication)
{
    struct Case
    {
        RadarConstants::Application application;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(RadarDeviceConfiguration&);
        bool differ;
    };
    // The application and the metrics count in every comparison, while presence sensing or
    // segmentation settings count only when that application is selected. A changed chirp count is
    // ignored. Floats are compared with a tolerance: 2.4505 against 2.45 is still equal, 3.0 is
    // not.
    const Case cases[] = {
        {RadarConstants::None, [](RadarDeviceConfiguration&) {}, false},
        {RadarConstants::None,
         [](RadarDeviceConfiguration& c) { c.presencesensing()->setMinDetectionRange(1); }, false},
        {RadarConstants::None, [](RadarDeviceConfiguration& c) { c.segmentation()->setMaxNumTracks(3); },
         false},
        {RadarConstants::None, [](RadarDeviceConfiguration& c) { c.parameters()->setNumChirpsPerFrame(1); },
         false},
        {RadarConstants::None, [](RadarDeviceConfiguration& c) { c.metrics()->setMaxSpeedMs(3.0f); }, true},
        {RadarConstants::None, [](RadarDeviceConfiguration& c) { c.metrics()->setMaxSpeedMs(2.4505f); },
         false},
        {RadarConstants::None,
         [](RadarDeviceConfiguration& c) { c.setApplication(RadarConstants::Segmentation); }, true},
        {RadarConstants::PresenceSensing,
         [](RadarDeviceConfiguration& c) { c.presencesensing()->setMinDetectionRange(1); }, true},
        {RadarConstants::PresenceSensing,
         [](RadarDeviceConfiguration& c) { c.presencesensing()->setRangeHysteresisPercentage(5); }, true},
        {RadarConstants::PresenceSensing,
         [](RadarDeviceConfiguration& c) { c.presencesensing()->setPresenceConfirmCount(5); }, true},
        {RadarConstants::PresenceSensing,
         [](RadarDeviceConfiguration& c) { c.presencesensing()->setAbsenceConfirmCount(3); }, true},
        {RadarConstants::PresenceSensing,
         [](RadarDeviceConfiguration& c) { c.segmentation()->setMaxNumTracks(3); }, false},
        {RadarConstants::Segmentation,
         [](RadarDeviceConfiguration& c) { c.segmentation()->setMaxNumTracks(3); }, true},
        {RadarConstants::Segmentation,
         [](RadarDeviceConfiguration& c) { c.presencesensing()->setAbsenceConfirmCount(3); }, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        RadarDeviceConfiguration a(nullptr);
        RadarDeviceConfiguration b(nullptr);
        populate(a);
        // Must follow populate(), which sets Segmentation, and precede the copy, so that both
        // sides start with the case's application.
        a.setApplication(c.application);
        b.assign(a);
        c.change(b);
        EXPECT_EQ(a != b, c.differ) << "case " << index;
        // Both operators are checked, since they have to stay exact opposites.
        EXPECT_EQ(a == b, !c.differ) << "case " << index;
        ++index;
    }
}

TEST(RadarDeviceConfiguration, RecalcForcesSegmentationFramePeriodWhenTheBoardAllowsIt)
{
    struct Case
    {
        RadarConstants::Application application;
        float minFramePeriod;
        float expected;
    };
    // With a minimum of 0.05 the board allows 0.1, so segmentation gets 0.1. With 0.2 it does not,
    // and the handler's 0.12 stays. Other applications keep 0.12 whatever the limit is.
    const Case cases[] = {
        {RadarConstants::Segmentation, 0.05f, 0.1f},
        // The float nearest to 0.1 is above 0.1 once widened.
        {RadarConstants::Segmentation, 0.1f, 0.12f},
        {RadarConstants::Segmentation, 0.2f, 0.12f},
        {RadarConstants::PresenceSensing, 0.05f, 0.12f},
        {RadarConstants::None, 0.05f, 0.12f},
    };
    for (const Case& c : cases)
    {
        RecordingHandler handler;
        RadarDeviceConfiguration cfg(&handler);
        cfg.setApplication(c.application);
        // The limit is read during the recalculation and therefore has to be set before it.
        cfg.limits()->setFrameRepetitionTimeSMin(c.minFramePeriod);
        cfg.recalcConfig();
        // Forcing the frame period must not start a second recalculation.
        EXPECT_EQ(handler.calls, 1);
        EXPECT_EQ(cfg.parameters()->numSamplesPerChirp(), 64u);
        EXPECT_EQ(cfg.metrics()->frameRepetitionTimeS(), c.expected) << c.minFramePeriod;
    }

    RadarDeviceConfiguration withoutHandler(nullptr);
    withoutHandler.setApplication(RadarConstants::Segmentation);
    withoutHandler.recalcConfig();
    // Without a handler the rule still applies: the untouched minimum is the lowest float, which
    // lies below 0.1, so the period is forced.
    EXPECT_EQ(withoutHandler.metrics()->frameRepetitionTimeS(), 0.1f);
}

TEST(RadarDeviceConfiguration, JsonTreesOfTheFiles)
{
    RadarDeviceConfiguration source(nullptr);
    populate(source);
    // populate() chose Segmentation; the extended tree is to be written with PresenceSensing.
    source.setApplication(RadarConstants::PresenceSensing);

    const QJsonObject plain = write(*source.toJsonNode());
    EXPECT_EQ(plain.keys(), QStringList({QStringLiteral("device_configuration")}));
    EXPECT_EQ(plain.value(QStringLiteral("device_configuration")).toObject().keys(),
              QStringList({QStringLiteral("device_config")}));

    const QJsonObject extended = write(*source.toExtendedJsonNode());
    const QJsonObject members = extended.value(QStringLiteral("device_configuration_extended")).toObject();
    // The extended tree holds the limits but not the metrics themselves. Those are written by the
    // plain tree, so restoring both takes two loads.
    EXPECT_EQ(members.keys(),
              QStringList({"application", "device_info", "metrics_limits", "radar_device_parameters"}));
    EXPECT_EQ(members.value(QStringLiteral("application")).toString(), QStringLiteral("PresenceSensing"));

    RadarDeviceConfiguration loaded(nullptr);
    QSignalSpy application(&loaded, &RadarDeviceConfiguration::applicationChanged);
    ASSERT_EQ(load(loaded.toExtendedJsonNode(), extended), QString());
    EXPECT_EQ(loaded.application(), RadarConstants::PresenceSensing);
    EXPECT_EQ(application.count(), 1);
    EXPECT_EQ(loaded.deviceInfo()->numRxAntennas(), 3u);
    EXPECT_EQ(loaded.parameters()->numChirpsPerFrame(), 32u);
    EXPECT_EQ(loaded.limits()->maxRangeMMin(), 0.6f);

    // The metrics read after the device info check antennas against it.
    RadarDeviceConfiguration withMetrics(nullptr);
    // The metrics contain Rx 3, so the validator needs the antenna count before the file is read.
    withMetrics.deviceInfo()->assign(*loaded.deviceInfo());
    ASSERT_EQ(load(withMetrics.toJsonNode(), plain), QString());
    EXPECT_TRUE(*withMetrics.metrics() == *source.metrics());

    struct Case
    {
        const char* text;
        const char* error;
        RadarConstants::Application stored;
    };
    // Exact names and numeric text are accepted, but 7 matches no application and is stored as
    // None. A wrong case or an empty text is refused.
    const Case cases[] = {
        {"Segmentation", "", RadarConstants::Segmentation},
        {"None", "", RadarConstants::None},
        {"7", "", RadarConstants::None},
        {"segmentation", "Invalid value: segmentation", RadarConstants::PresenceSensing},
        {"", "Invalid value: ", RadarConstants::PresenceSensing},
    };
    for (const Case& c : cases)
    {
        QJsonObject json = extended;
        QJsonObject inner = members;
        inner.insert(QStringLiteral("application"), QLatin1String(c.text));
        json.insert(QStringLiteral("device_configuration_extended"), inner);
        RadarDeviceConfiguration target(nullptr);
        // The starting value differs from what each accepted text stores, so a successful load
        // must change it and a refused one must leave it.
        target.setApplication(RadarConstants::PresenceSensing);
        const QString expected =
            *c.error ? QStringLiteral("Field device_configuration_extended.application validation error: %1")
                           .arg(QLatin1String(c.error))
                     : QString();
        EXPECT_EQ(load(target.toExtendedJsonNode(), json), expected) << c.text;
        EXPECT_EQ(target.application(), c.stored) << c.text;
    }
}
