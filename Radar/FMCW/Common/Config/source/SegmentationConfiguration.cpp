/*
 * Keeps one set of segmentation settings and carries it between QML properties, the SDK record,
 * JSON nodes and other instances. Nearly all writes go through the setters, which compare first,
 * store, and only then emit, so a slot reads the new value. Values that follow the device emit
 * just their own signal, while user-editable ones add guiParamChanged. The setters store what they
 * are given; the limits for configuration files sit in the validators attached by toJsonNode. A
 * new setting has to be added to copyFrom, copyTo, assign and operator!= alike, or it gets lost on
 * one of these paths.
 */
#include <Radar/FMCW/Common/Config/SegmentationConfiguration.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/FMCW/Common/Config/ConfigValidators.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>

#include <Core/JSONConfigurationArray.h>
#include <Core/JSONConfigurationObject.h>
#include <IBroker.h>

#include <QDebug>

namespace
{
constexpr int kFieldOfViewDegrees = 120;
// The texts of segmentsValidator and setSegmentListSize spell this limit out as [1-3], so they
// must change together with it.
constexpr int kMaxSegments = 3;

// Returns true when the field took a new value, which tells the setter to emit. The comparison is
// exact: 0.0 and -0.0 count as equal, and a NaN differs even from itself, so setting NaN twice
// reports a change both times.
template <typename T> bool storeIfChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Element-wise exact comparison; a NaN never matches.
bool sameList(const QVector<float>& a, const QVector<float>& b)
{
    // Has to come first: the loop takes its bound from a and would otherwise read past the end of
    // a shorter b.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
    {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

// An empty text means the list is accepted, otherwise the text is the reason for refusal. The
// length is checked first, then each width on its own, and the first bad width ends the check. For
// example {40, 40, 40} passes, while an empty list or four widths fail on the length.
QString segmentsValidator(const QVector<float>& values)
{
    if (values.isEmpty() || values.size() > kMaxSegments)
        return QStringLiteral("Array length must be in range [1-3]");
    const auto inRange = ConfigValidators::floatInRange(1.0f, static_cast<float>(kFieldOfViewDegrees));
    for (float v : values)
    {
        const QString text = inRange(v);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}
} // namespace

SegmentationConfiguration::SegmentationConfiguration(QObject* parent) : QObject(parent) {}

// Does not emit guiParamChanged, as this value follows the device; updateFromDeviceConfiguration
// emits that signal once for the whole group.
void SegmentationConfiguration::setNumSamplesPerChirp(uint32_t value)
{
    if (storeIfChanged(m_numSamplesPerChirp, value))
        emit numSamplesPerChirpChanged();
}

void SegmentationConfiguration::setNumChirpsPerFrame(uint32_t value)
{
    if (storeIfChanged(m_numChirpsPerFrame, value))
        emit numChirpsPerFrameChanged();
}

void SegmentationConfiguration::setBandwidthHz(float value)
{
    if (storeIfChanged(m_bandwidthHz, value))
        emit bandwidthHzChanged();
}

void SegmentationConfiguration::setChirpRepetitionTimeS(float value)
{
    if (storeIfChanged(m_chirpRepetitionTimeS, value))
        emit chirpRepetitionTimeSChanged();
}

void SegmentationConfiguration::setCenterFrequencyHz(float value)
{
    if (storeIfChanged(m_centerFrequencyHz, value))
        emit centerFrequencyHzChanged();
}

void SegmentationConfiguration::setMaxDetectionRangeM(float value)
{
    if (!storeIfChanged(m_maxDetectionRangeM, value))
        return;
    emit maxDetectionRangeMChanged();
    emit guiParamChanged();
}

void SegmentationConfiguration::setEnableHysteresis(bool value)
{
    if (!storeIfChanged(m_enableHysteresis, value))
        return;
    emit enableHysteresisChanged();
    emit guiParamChanged();
}

void SegmentationConfiguration::setMaxNumTracks(uint32_t value)
{
    if (!storeIfChanged(m_maxNumTracks, value))
        return;
    emit maxNumTracksChanged();
    emit guiParamChanged();
}

// Takes a list of any length, including the empty one that copyFrom passes when there is no vector
// to read.
void SegmentationConfiguration::setSegmentsDegrees(const QVector<float>& value)
{
    if (sameList(m_segmentsDegrees, value))
        return;
    m_segmentsDegrees = value;
    emit segmentsDegreesChanged();
    emit guiParamChanged();
}

void SegmentationConfiguration::setDetectionSensitivity(RadarConstants::Level value)
{
    if (!storeIfChanged(m_detectionSensitivity, value))
        return;
    emit detectionSensitivityChanged();
    emit guiParamChanged();
}

void SegmentationConfiguration::setStaticTargetRemoval(RadarConstants::Level value)
{
    if (!storeIfChanged(m_staticTargetRemoval, value))
        return;
    emit staticTargetRemovalChanged();
    emit guiParamChanged();
}

void SegmentationConfiguration::setSegmentListSize(int size)
{
    if (size < 1 || size > kMaxSegments)
    {
        qWarning() << "Number of segments" << size << "out of range [1-3], ignored";
        return;
    }
    // An unchanged count keeps the widths the user has edited: {30, 50} with size 2 stays as it
    // is, while size 3 replaces it with {40, 40, 40}.
    if (size == m_segmentsDegrees.size())
        return;
    // The division is done in integers before the cast. It is exact for the permitted sizes (120,
    // 60 and 40); another field of view or a higher limit could lose the fraction.
    m_segmentsDegrees = QVector<float>(size, static_cast<float>(kFieldOfViewDegrees / size));
    emit segmentsDegreesChanged();
    emit guiParamChanged();
}

void SegmentationConfiguration::setSegment(int index, float value)
{
    // The index tests must precede the comparison, which reads the element. Setting the width
    // already held emits nothing.
    if (index < 0 || index >= m_segmentsDegrees.size() || m_segmentsDegrees[index] == value)
        return;
    m_segmentsDegrees[index] = value;
    emit segmentsDegreesChanged();
    emit guiParamChanged();
}

// Each setter signals by itself, so guiParamChanged can be emitted up to six times in one call,
// and a directly connected slot may see new values beside old ones until the last setter has run.
void SegmentationConfiguration::copyFrom(const qdx_Segmentation_Config_t& in, IBroker* broker)
{
    setNumSamplesPerChirp(in.num_samples_per_chirp);
    setNumChirpsPerFrame(in.num_chirps_per_frame);
    setBandwidthHz(in.bandwidth_hz);
    setChirpRepetitionTimeS(in.chirp_repetition_time_s);
    setCenterFrequencyHz(in.center_frequency_hz);
    setMaxDetectionRangeM(in.max_detection_range_m);
    // The cast relies on the Level enumerators having the SDK's numbers; copyTo casts back on the
    // same assumption.
    setDetectionSensitivity(static_cast<RadarConstants::Level>(in.detection_sensitivity));
    setStaticTargetRemoval(static_cast<RadarConstants::Level>(in.static_target_removal));
    setEnableHysteresis(in.enable_hysteresis != 0);
    setMaxNumTracks(in.max_num_tracks);

    // Stays empty when the record has no vector or there is no broker, and the list held so far is
    // then cleared, not kept.
    QVector<float> segments;
    if (in.segments_degrees && broker)
    {
        // The record owns its vector; the view only borrows it for the copy.
        const std::shared_ptr<const qdx_Vector_R_s> view(in.segments_degrees, [](const qdx_Vector_R_s*) {});
        segments = broker->vectorToQVector(view);
    }
    setSegmentsDegrees(segments);
}

bool SegmentationConfiguration::copyTo(qdx_Segmentation_Config_t& out,
                                       std::vector<std::shared_ptr<qdx_Vector_R_s>>& keepAlive,
                                       IBroker* broker) const
{
    // Made before anything is written, since this is the only step that can fail.
    std::shared_ptr<qdx_Vector_R_s> segments = broker ? broker->qvectorToVector(m_segmentsDegrees) : nullptr;
    if (!segments)
        return false;
    // The record takes a bare pointer, which owns nothing. Without this entry the local shared_ptr
    // could be the last owner, and the pointer would dangle on return.
    keepAlive.push_back(segments);
    out.segments_degrees = segments.get();
    out.num_samples_per_chirp = m_numSamplesPerChirp;
    out.num_chirps_per_frame = m_numChirpsPerFrame;
    out.bandwidth_hz = m_bandwidthHz;
    out.chirp_repetition_time_s = m_chirpRepetitionTimeS;
    out.center_frequency_hz = m_centerFrequencyHz;
    out.max_detection_range_m = m_maxDetectionRangeM;
    out.detection_sensitivity = static_cast<uint32_t>(m_detectionSensitivity);
    out.static_target_removal = static_cast<uint32_t>(m_staticTargetRemoval);
    // Writes 1 or 0 whatever the SDK had delivered: copyFrom takes any non-zero flag as true, so a
    // 5 read there goes out as 1.
    out.enable_hysteresis = m_enableHysteresis ? 1 : 0;
    out.max_num_tracks = m_maxNumTracks;
    return true;
}

// Needs a configuration whose parameters and metrics exist, as both are dereferenced unchecked.
// The bandwidth is not touched here.
void SegmentationConfiguration::updateFromDeviceConfiguration(const RadarDeviceConfiguration& configuration)
{
    const RadarDeviceParameters* parameters = configuration.parameters();
    setNumSamplesPerChirp(parameters->numSamplesPerChirp());
    setNumChirpsPerFrame(parameters->numChirpsPerFrame());
    setChirpRepetitionTimeS(parameters->chirpRepetitionTimeS());
    setCenterFrequencyHz(configuration.metrics()->centerFrequencyHz());
    emit guiParamChanged();
}

void SegmentationConfiguration::assign(const SegmentationConfiguration& other)
{
    // Matters when a field is NaN: it would compare as changed, and assigning the object to itself
    // would emit signals.
    if (&other == this)
        return;
    setNumSamplesPerChirp(other.m_numSamplesPerChirp);
    setNumChirpsPerFrame(other.m_numChirpsPerFrame);
    setBandwidthHz(other.m_bandwidthHz);
    setChirpRepetitionTimeS(other.m_chirpRepetitionTimeS);
    setCenterFrequencyHz(other.m_centerFrequencyHz);
    setMaxDetectionRangeM(other.m_maxDetectionRangeM);
    setEnableHysteresis(other.m_enableHysteresis);
    setMaxNumTracks(other.m_maxNumTracks);
    setSegmentsDegrees(other.m_segmentsDegrees);
    setDetectionSensitivity(other.m_detectionSensitivity);
    setStaticTargetRemoval(other.m_staticTargetRemoval);
}

// Follows the setters' idea of a change, so an object that holds a NaN differs even from itself.
bool SegmentationConfiguration::operator!=(const SegmentationConfiguration& other) const
{
    return !(m_numSamplesPerChirp == other.m_numSamplesPerChirp &&
             m_numChirpsPerFrame == other.m_numChirpsPerFrame && m_bandwidthHz == other.m_bandwidthHz &&
             m_chirpRepetitionTimeS == other.m_chirpRepetitionTimeS &&
             m_centerFrequencyHz == other.m_centerFrequencyHz &&
             m_maxDetectionRangeM == other.m_maxDetectionRangeM &&
             m_enableHysteresis == other.m_enableHysteresis && m_maxNumTracks == other.m_maxNumTracks &&
             sameList(m_segmentsDegrees, other.m_segmentsDegrees) &&
             m_detectionSensitivity == other.m_detectionSensitivity &&
             m_staticTargetRemoval == other.m_staticTargetRemoval);
}

// The lambdas capture this, so the node must not be used after this object is gone. Values read
// from a file go through the setters and therefore signal like edits by the user.
std::unique_ptr<JSONConfigurationObject> SegmentationConfiguration::toJsonNode()
{
    using ConfigNodes::value;
    using ConfigValidators::enumFromText;
    using ConfigValidators::enumToText;
    using ConfigValidators::enumValidator;
    using Level = RadarConstants::Level;
    using FloatList = QVector<float>;

    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("segmentation"));
    // A newly built object holds 0 here, outside the accepted range, until copyFrom, assign or a
    // setter has filled it; the same goes for max_num_tracks and the empty segment list.
    node->addChild(value<float>(
        QStringLiteral("max_detection_range_m"), [this](const float& v) { setMaxDetectionRangeM(v); },
        [this] { return m_maxDetectionRangeM; }, ConfigValidators::floatInRange(1.0f, 7.0f)));
    node->addChild(value<bool>(
        QStringLiteral("enable_hysteresis"), [this](const bool& v) { setEnableHysteresis(v); },
        [this] { return m_enableHysteresis; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("max_num_tracks"), [this](const unsigned int& v) { setMaxNumTracks(v); },
        [this] { return m_maxNumTracks; }, ConfigValidators::unsignedInRange(1u, 50u)));
    node->addChild(std::make_unique<JSONConfigurationArray<FloatList>>(
        QStringLiteral("segments_degrees"), [this](const FloatList& v) { setSegmentsDegrees(v); },
        [this] { return m_segmentsDegrees; }, &segmentsValidator));
    // Both levels are kept in the file as text, so files do not depend on the enumerators'
    // numbers.
    node->addChild(value<QString>(
        QStringLiteral("detection_sensitivity"),
        [this](const QString& v) { setDetectionSensitivity(enumFromText<Level>(v)); },
        [this] { return enumToText(m_detectionSensitivity); }, enumValidator<Level>()));
    node->addChild(value<QString>(
        QStringLiteral("static_target_removal"),
        [this](const QString& v) { setStaticTargetRemoval(enumFromText<Level>(v)); },
        [this] { return enumToText(m_staticTargetRemoval); }, enumValidator<Level>()));
    return node;
}

// Has no validator, unlike the range and track values above. It captures this too, with the same
// limit on its lifetime.
std::unique_ptr<IJSONConfigurationNode> SegmentationConfiguration::toBandwidthJsonNode()
{
    return ConfigNodes::value<float>(
        QStringLiteral("bandwidth_hz"), [this](const float& v) { setBandwidthHz(v); },
        [this] { return m_bandwidthHz; });
}
