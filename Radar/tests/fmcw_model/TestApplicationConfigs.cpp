// Settings of the presence-sensing and segmentation applications.

#include <Radar/FMCW/Common/Config/PresenceSensingConfig.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/SegmentationConfiguration.h>

#include "ModelTestSupport.h"
#include "QtPrinting.h"

#include <Broker.h>
#include <QdxKit.h>

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using ModelTest::load;
using ModelTest::write;

namespace
{
// A broker that cannot make SDK vectors.
class FailingBroker : public Broker
{
public:
    using Broker::Broker;
    // A null vector is the condition that sends copyTo into its failure branch at the end of
    // SdkRecordRoundTripWithItsSegmentVector. Construction is inherited from Broker, so it is
    // built on a QdxKit just as the real one is.
    std::shared_ptr<qdx_Vector_R_s> qvectorToVector(const QVector<float>&) override { return nullptr; }
};

// Builds the valid document that the JSON cases alter one member at a time. Each value must lie
// inside the ranges the validators accept, for example 4 in 1 to 7 and 5 in 1 to 50, or the
// altered member would no longer be the only possible cause of an error.
QJsonObject segmentationJson()
{
    SegmentationConfiguration s;
    s.setMaxDetectionRangeM(4.0f);
    s.setEnableHysteresis(true);
    s.setMaxNumTracks(5);
    s.setSegmentListSize(2);
    // The two levels differ on purpose: if reading or writing crossed the two members, High and
    // Low would come back swapped.
    s.setDetectionSensitivity(RadarConstants::High);
    s.setStaticTargetRemoval(RadarConstants::Low);
    return write(*s.toJsonNode());
}

// Replaces or adds one member inside the named child object. The document is taken by value, so
// the caller's base stays as it was and can serve the next case.
QJsonObject withMember(QJsonObject json, const QString& object, const QString& key, const QJsonValue& value)
{
    QJsonObject inner = json.value(object).toObject();
    inner.insert(key, value);
    // toObject() returned a detached copy, so the edit reaches the document only when the child is
    // inserted again under its name.
    json.insert(object, inner);
    return json;
}
} // namespace

TEST(RadarPresenceSensingConfig, SignalsAndJsonForm)
{
    PresenceSensingConfig ps;
    // The spies are attached before the first setter because a QSignalSpy counts only emissions
    // made after its construction.
    QSignalSpy min(&ps, &PresenceSensingConfig::minDetectionRangeChanged);
    QSignalSpy gui(&ps, &PresenceSensingConfig::guiParamChanged);
    ps.setMinDetectionRange(0.3f);
    // Repeats the stored value, which must not emit again; this is why the minimum's own signal is
    // expected once.
    ps.setMinDetectionRange(0.3f);
    ps.setMaxDetectionRange(5.0f);
    ps.setRangeHysteresisPercentage(10.0f);
    ps.setAbsenceConfirmCount(10);
    ps.setPresenceConfirmCount(2);
    EXPECT_EQ(min.count(), 1);
    // One emission comes from the first minimum and one from the maximum; the repeated minimum
    // adds none.
    EXPECT_EQ(gui.count(), 2); // the plain setters stay silent

    const QJsonObject json = write(*ps.toJsonNode());
    // QJsonObject::keys() is sorted, so the expected list is alphabetical and says nothing about
    // the order in which the tree is declared.
    EXPECT_EQ(json.value(QStringLiteral("presence_sensing")).toObject().keys(),
              QStringList({"absence_confirm_count", "max_detection_range_m", "min_detection_range_m",
                           "presence_confirm_count", "range_hysteresis_percentage"}));
    PresenceSensingConfig loaded;
    // load hands back the error text, empty on success. The same string carries the validation
    // messages compared further down.
    ASSERT_EQ(load(loaded.toJsonNode(), json), QString());
    EXPECT_EQ(loaded.minDetectionRange(), 0.3f);
    EXPECT_EQ(loaded.maxDetectionRange(), 5.0f);
    EXPECT_EQ(loaded.rangeHysteresisPercentage(), 10.0f);
    EXPECT_EQ(loaded.absenceConfirmCount(), 10u);
    EXPECT_EQ(loaded.presenceConfirmCount(), 2u);

    struct Case
    {
        const char* key;
        double value;
        const char* error;
    };
    // One value lies below the lower end, 0 against 0.0001, and one above the upper end, 20.5
    // against 20. Zero is therefore refused in a file although a fresh object holds it.
    const Case cases[] = {
        {"min_detection_range_m", 0.0, "Value 0 not in expected range: [0.0001 - 20]"},
        {"max_detection_range_m", 20.5, "Value 20.5 not in expected range: [0.0001 - 20]"},
    };
    for (const Case& c : cases)
    {
        PresenceSensingConfig target;
        EXPECT_EQ(load(target.toJsonNode(), withMember(json, "presence_sensing", c.key, c.value)),
                  QStringLiteral("Field presence_sensing.%1 validation error: %2").arg(c.key, c.error));
        // In the first case the file's maximum of 5 is valid, yet the target still holds 0. A
        // refused document must not be applied in part, so checking comes before any assignment.
        EXPECT_EQ(target.maxDetectionRange(), 0.0f);
    }
    PresenceSensingConfig anyCounts;
    // A negative percentage loads without an error: this member carries no range check, unlike the
    // two distances.
    EXPECT_EQ(
        load(anyCounts.toJsonNode(), withMember(json, "presence_sensing", "range_hysteresis_percentage", -3)),
        QString());
}

TEST(RadarSegmentationConfiguration, SegmentListEditing)
{
    SegmentationConfiguration s;
    QSignalSpy segments(&s, &SegmentationConfiguration::segmentsDegreesChanged);
    QSignalSpy gui(&s, &SegmentationConfiguration::guiParamChanged);

    // A new size shares 120 degrees evenly: 120 / 3 = 40 for three segments, 120 / 2 = 60 for two
    // and 120 for one.
    s.setSegmentListSize(3);
    EXPECT_EQ(s.segmentsDegrees(), QVector<float>({40.0f, 40.0f, 40.0f}));
    // The index counts from zero, so 1 addresses the middle segment. Its neighbours keep their
    // widths; nothing rebalances the list to 120 degrees.
    s.setSegment(1, 50.0f);
    EXPECT_EQ(s.segmentsDegrees(), QVector<float>({40.0f, 50.0f, 40.0f}));
    EXPECT_EQ(segments.count(), 2);
    EXPECT_EQ(gui.count(), 2);

    // Nothing happens for an index outside the list, the same value, the
    // same size or a size outside 1..3.
    s.setSegment(3, 10.0f);
    s.setSegment(-1, 10.0f);
    s.setSegment(1, 50.0f);
    // Asking for the present size must leave the edited 50 alone. Sharing out the degrees again
    // would turn the list back into three times 40 and emit a third signal.
    s.setSegmentListSize(3);
    s.setSegmentListSize(0);
    s.setSegmentListSize(4);
    EXPECT_EQ(segments.count(), 2);

    // A real change of size discards the edited widths and starts from an even split.
    s.setSegmentListSize(2);
    EXPECT_EQ(s.segmentsDegrees(), QVector<float>({60.0f, 60.0f}));
    s.setSegmentListSize(1);
    EXPECT_EQ(s.segmentsDegrees(), QVector<float>({120.0f}));

    // A NaN always counts as a change.
    const QVector<float> withNan{std::nanf("")};
    // NaN compares unequal to itself, so the elements never match the stored ones. Passing the
    // same list twice matters too: a comparison that treats shared container data as equal would
    // miss the second change.
    s.setSegmentsDegrees(withNan);
    s.setSegmentsDegrees(withNan);
    // Two signals from the first edits, two from the resizes to 2 and 1, and two from the NaN
    // lists.
    EXPECT_EQ(segments.count(), 6);
}

TEST(RadarSegmentationConfiguration, JsonValidatorsAndLevelNames)
{
    const QJsonObject json = segmentationJson();
    const QJsonObject members = json.value(QStringLiteral("segmentation")).toObject();
    // The bandwidth is not among these members; it has a tree of its own, toBandwidthJsonNode(),
    // which is read at the end of this test.
    EXPECT_EQ(members.keys(),
              QStringList({"detection_sensitivity", "enable_hysteresis", "max_detection_range_m",
                           "max_num_tracks", "segments_degrees", "static_target_removal"}));
    EXPECT_EQ(members.value(QStringLiteral("detection_sensitivity")).toString(), QStringLiteral("High"));
    EXPECT_EQ(members.value(QStringLiteral("segments_degrees")).toArray(), QJsonArray({60.0, 60.0}));

    SegmentationConfiguration loaded;
    ASSERT_EQ(load(loaded.toJsonNode(), json), QString());
    EXPECT_EQ(loaded.maxDetectionRangeM(), 4.0f);
    EXPECT_TRUE(loaded.enableHysteresis());
    EXPECT_EQ(loaded.maxNumTracks(), 5u);
    EXPECT_EQ(loaded.segmentsDegrees(), QVector<float>({60.0f, 60.0f}));
    EXPECT_EQ(loaded.detectionSensitivity(), RadarConstants::High);
    EXPECT_EQ(loaded.staticTargetRemoval(), RadarConstants::Low);

    struct Case
    {
        const char* key;
        QJsonValue value;
        const char* error; // empty: accepted
    };
    // The cases sit on or near the limits: 50 tracks pass and 51 fail, a width of 120 passes and
    // 0.5 fails, and arrays of zero and four entries bracket the permitted length. Level names are
    // case-sensitive, so "low" is refused.
    const Case cases[] = {
        {"segments_degrees", QJsonArray(), "Array length must be in range [1-3]"},
        {"segments_degrees", QJsonArray({10, 10, 10, 10}), "Array length must be in range [1-3]"},
        {"segments_degrees", QJsonArray({40, 0.5}), "Value 0.5 not in expected range: [1 - 120]"},
        {"segments_degrees", QJsonArray({120}), ""},
        {"max_num_tracks", 51, "Value 51 not in expected range: [1 - 50]"},
        {"max_num_tracks", 50, ""},
        {"max_num_tracks", 0, "Value 0 not in expected range: [1 - 50]"},
        {"max_detection_range_m", 0.9, "Value 0.9 not in expected range: [1 - 7]"},
        {"max_detection_range_m", 7.5, "Value 7.5 not in expected range: [1 - 7]"},
        {"detection_sensitivity", "Medium", "Invalid value: Medium"},
        {"static_target_removal", "low", "Invalid value: low"},
        {"static_target_removal", "", "Invalid value: "},
    };
    for (const Case& c : cases)
    {
        SegmentationConfiguration target;
        // The first character decides: an empty error text means that the load must succeed. The
        // refused empty level name still fits this scheme, because its message begins with
        // "Invalid value: " and so is not empty.
        const QString expected =
            *c.error ? QStringLiteral("Field segmentation.%1 validation error: %2").arg(c.key, c.error)
                     : QString();
        EXPECT_EQ(load(target.toJsonNode(), withMember(json, "segmentation", c.key, c.value)), expected)
            << c.key;
    }

    // A number converts to the enumeration; one that names no level is kept
    // as 0 and written so that it reads back.
    SegmentationConfiguration numbered;
    // The digits arrive as a JSON string and are converted to the enumeration's value; 3 stands
    // for Low, the same number the SDK record carries.
    ASSERT_EQ(load(numbered.toJsonNode(), withMember(json, "segmentation", "detection_sensitivity", "3")),
              QString());
    EXPECT_EQ(numbered.detectionSensitivity(), RadarConstants::Low);
    // Loading into the object that already holds Low shows that the unknown number really
    // overwrites the level with 0.
    ASSERT_EQ(load(numbered.toJsonNode(), withMember(json, "segmentation", "detection_sensitivity", "7")),
              QString());
    EXPECT_EQ(static_cast<int>(numbered.detectionSensitivity()), 0);
    SegmentationConfiguration again;
    EXPECT_EQ(load(again.toJsonNode(), write(*numbered.toJsonNode())), QString());
    EXPECT_EQ(static_cast<int>(again.detectionSensitivity()), 0);

    SegmentationConfiguration bandwidth;
    // Here bandwidth_hz is a top-level key, without the "segmentation" object around it.
    ASSERT_EQ(load(bandwidth.toBandwidthJsonNode(), {{QStringLiteral("bandwidth_hz"), 1.5e9}}), QString());
    EXPECT_EQ(bandwidth.bandwidthHz(), 1.5e9f);
}

TEST(RadarSegmentationConfiguration, SdkRecordRoundTripWithItsSegmentVector)
{
    // Declared before the broker that receives its address, so that it is destroyed after the
    // broker.
    QdxKit sdk;
    Broker broker(&sdk);

    SegmentationConfiguration source;
    source.setNumSamplesPerChirp(64);
    source.setNumChirpsPerFrame(32);
    source.setBandwidthHz(1.0e9f);
    source.setChirpRepetitionTimeS(0.0004f);
    source.setCenterFrequencyHz(60.5e9f);
    source.setMaxDetectionRangeM(5.0f);
    source.setEnableHysteresis(true);
    source.setMaxNumTracks(4);
    // The middle width differs from its neighbours, so reading data[1] also checks the element's
    // position.
    source.setSegmentsDegrees({30.0f, 60.0f, 30.0f});
    source.setDetectionSensitivity(RadarConstants::High);
    source.setStaticTargetRemoval(RadarConstants::Low);

    qdx_Segmentation_Config_t record{};
    // The record stores only a raw pointer to the SDK vector. This list holds the owning handle
    // and has to live for as long as the record is read, including by copyFrom below.
    std::vector<std::shared_ptr<qdx_Vector_R_s>> keepAlive;
    ASSERT_TRUE(source.copyTo(record, keepAlive, &broker));
    ASSERT_EQ(keepAlive.size(), 1u);
    ASSERT_EQ(record.segments_degrees, keepAlive.front().get());
    ASSERT_EQ(record.segments_degrees->len, 3u);
    EXPECT_EQ(record.segments_degrees->data[1], 60.0f);
    EXPECT_EQ(record.num_samples_per_chirp, 64u);
    EXPECT_EQ(record.num_chirps_per_frame, 32u);
    EXPECT_EQ(record.bandwidth_hz, 1.0e9f);
    EXPECT_EQ(record.chirp_repetition_time_s, 0.0004f);
    EXPECT_EQ(record.center_frequency_hz, 60.5e9f);
    EXPECT_EQ(record.max_detection_range_m, 5.0f);
    // Levels cross into the record as plain numbers, 1 for High and 3 for Low, and the hysteresis
    // flag becomes 1.
    EXPECT_EQ(record.detection_sensitivity, 1u);
    EXPECT_EQ(record.static_target_removal, 3u);
    EXPECT_EQ(record.enable_hysteresis, 1u);
    EXPECT_EQ(record.max_num_tracks, 4u);

    SegmentationConfiguration copy;
    QSignalSpy segments(&copy, &SegmentationConfiguration::segmentsDegreesChanged);
    copy.copyFrom(record, &broker);
    EXPECT_FALSE(copy != source);
    EXPECT_EQ(segments.count(), 1);

    // A record without a vector gives an empty list.
    record.segments_degrees = nullptr;
    // The copy held three segments before this call, so the empty list proves that a null vector
    // clears the old ones instead of leaving them.
    copy.copyFrom(record, &broker);
    EXPECT_TRUE(copy.segmentsDegrees().isEmpty());

    // Without an SDK vector nothing is written and no handle may be made.
    FailingBroker failing(&sdk);
    qdx_Segmentation_Config_t untouched{};
    std::vector<std::shared_ptr<qdx_Vector_R_s>> none;
    EXPECT_FALSE(source.copyTo(untouched, none, &failing));
    EXPECT_TRUE(none.empty());
    // The source holds 64 samples, so a 0 here shows that copyTo gave up without having filled in
    // the plain fields.
    EXPECT_EQ(untouched.num_samples_per_chirp, 0u);
}

TEST(RadarSegmentationConfiguration, SdkDefaultsPassTheFileChecks)
{
    QdxKit sdk;
    Broker broker(&sdk);
    qdx_Device_Config_t device{};
    qdx_Segmentation_Config_t record{};
    // The call reports success with a null result. It also allocates the segment vector that the
    // record then points to.
    ASSERT_EQ(sdk.segmentationDefaultConfig(QDX_DEVICE_TYPE_ZR4310, device, record), nullptr);
    SegmentationConfiguration defaults;
    defaults.copyFrom(record, &broker);
    // The vector from the default configuration must be released by the caller, and only after
    // copyFrom has read it. The record's pointer must not be followed from here on.
    sdk.destroyVector(record.segments_degrees);

    EXPECT_FALSE(defaults.segmentsDegrees().isEmpty());
    SegmentationConfiguration reloaded;
    // The SDK's own defaults have to satisfy the file validators, or an unchanged default
    // configuration could be saved but not opened again.
    EXPECT_EQ(load(reloaded.toJsonNode(), write(*defaults.toJsonNode())), QString());
    EXPECT_EQ(reloaded.segmentsDegrees(), defaults.segmentsDegrees());
}

TEST(RadarSegmentationConfiguration, AssignInequalityAndDeviceUpdate)
{
    SegmentationConfiguration a;
    SegmentationConfiguration b;
    EXPECT_FALSE(a != b);
    b.setSegmentListSize(2);
    EXPECT_TRUE(a != b);
    a.assign(b);
    EXPECT_FALSE(a != b);
    b.setCenterFrequencyHz(1.0f);
    EXPECT_TRUE(a != b);
    // Brings the centre frequencies back in line, so the inequality expected next can come only
    // from the static target removal.
    a.setCenterFrequencyHz(1.0f);
    a.setStaticTargetRemoval(RadarConstants::High);
    EXPECT_TRUE(a != b);

    RadarDeviceConfiguration configuration(nullptr);
    configuration.parameters()->setNumSamplesPerChirp(128);
    configuration.parameters()->setNumChirpsPerFrame(64);
    configuration.parameters()->setChirpRepetitionTimeS(0.0003f);
    // The centre frequency is taken from the metrics, while the chirp values come from the
    // parameters; both parts must be filled before the update.
    configuration.metrics()->setCenterFrequencyHz(60.5e9f);
    SegmentationConfiguration s;
    s.setBandwidthHz(2.0e9f);
    QSignalSpy gui(&s, &SegmentationConfiguration::guiParamChanged);
    s.updateFromDeviceConfiguration(configuration);
    EXPECT_EQ(s.numSamplesPerChirp(), 128u);
    EXPECT_EQ(s.numChirpsPerFrame(), 64u);
    EXPECT_EQ(s.chirpRepetitionTimeS(), 0.0003f);
    EXPECT_EQ(s.centerFrequencyHz(), 60.5e9f);
    EXPECT_EQ(s.bandwidthHz(), 2.0e9f); // the bandwidth stays
    s.updateFromDeviceConfiguration(configuration);
    EXPECT_EQ(gui.count(), 2); // also without a change
}
