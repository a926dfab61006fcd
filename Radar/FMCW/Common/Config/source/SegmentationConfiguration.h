#pragma once
// Settings of the people-segmentation application, mirroring the SDK's
// segmentation record.

#include <Radar/Common/RadarConstants.h>

#include <QObject>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

#include <qdx/radar_segmentation.h>

class IBroker;
class IJSONConfigurationNode;
class JSONConfigurationObject;
class RadarDeviceConfiguration;

class SegmentationConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint32_t numSamplesPerChirp READ numSamplesPerChirp WRITE setNumSamplesPerChirp NOTIFY
                   numSamplesPerChirpChanged)
    Q_PROPERTY(uint32_t numChirpsPerFrame READ numChirpsPerFrame WRITE setNumChirpsPerFrame NOTIFY
                   numChirpsPerFrameChanged)
    Q_PROPERTY(float bandwidthHz READ bandwidthHz WRITE setBandwidthHz NOTIFY bandwidthHzChanged)
    Q_PROPERTY(float chirpRepetitionTimeS READ chirpRepetitionTimeS WRITE setChirpRepetitionTimeS NOTIFY
                   chirpRepetitionTimeSChanged)
    Q_PROPERTY(float centerFrequencyHz READ centerFrequencyHz WRITE setCenterFrequencyHz NOTIFY
                   centerFrequencyHzChanged)
    Q_PROPERTY(float maxDetectionRangeM READ maxDetectionRangeM WRITE setMaxDetectionRangeM NOTIFY
                   maxDetectionRangeMChanged)
    Q_PROPERTY(
        bool enableHysteresis READ enableHysteresis WRITE setEnableHysteresis NOTIFY enableHysteresisChanged)
    Q_PROPERTY(uint32_t maxNumTracks READ maxNumTracks WRITE setMaxNumTracks NOTIFY maxNumTracksChanged)
    Q_PROPERTY(QVector<float> segmentsDegrees READ segmentsDegrees WRITE setSegmentsDegrees NOTIFY
                   segmentsDegreesChanged)
    Q_PROPERTY(RadarConstants::Level detectionSensitivity READ detectionSensitivity WRITE
                   setDetectionSensitivity NOTIFY detectionSensitivityChanged)
    Q_PROPERTY(RadarConstants::Level staticTargetRemoval READ staticTargetRemoval WRITE setStaticTargetRemoval
                   NOTIFY staticTargetRemovalChanged)

public:
    explicit SegmentationConfiguration(QObject* parent = nullptr);

    uint32_t numSamplesPerChirp() const { return m_numSamplesPerChirp; }
    uint32_t numChirpsPerFrame() const { return m_numChirpsPerFrame; }
    float bandwidthHz() const { return m_bandwidthHz; }
    float chirpRepetitionTimeS() const { return m_chirpRepetitionTimeS; }
    float centerFrequencyHz() const { return m_centerFrequencyHz; }
    float maxDetectionRangeM() const { return m_maxDetectionRangeM; }
    bool enableHysteresis() const { return m_enableHysteresis; }
    uint32_t maxNumTracks() const { return m_maxNumTracks; }
    // Widths of the angular segments in degrees, 1 to 3 of them.
    QVector<float> segmentsDegrees() const { return m_segmentsDegrees; }
    RadarConstants::Level detectionSensitivity() const { return m_detectionSensitivity; }
    RadarConstants::Level staticTargetRemoval() const { return m_staticTargetRemoval; }

    void setNumSamplesPerChirp(uint32_t value);
    void setNumChirpsPerFrame(uint32_t value);
    void setBandwidthHz(float value);
    void setChirpRepetitionTimeS(float value);
    void setCenterFrequencyHz(float value);
    // The user-editable values below also emit guiParamChanged on a change.
    void setMaxDetectionRangeM(float value);
    void setEnableHysteresis(bool value);
    void setMaxNumTracks(uint32_t value);
    // A NaN element always counts as a change.
    void setSegmentsDegrees(const QVector<float>& value);
    void setDetectionSensitivity(RadarConstants::Level value);
    void setStaticTargetRemoval(RadarConstants::Level value);

    // Splits the field of view into size equal segments (120 / size degrees
    // each) when size differs from the current count; sizes outside 1..3
    // are ignored.
    Q_INVOKABLE void setSegmentListSize(int size);
    // Indexes outside the list are ignored.
    Q_INVOKABLE void setSegment(int index, float value);

    void copyFrom(const qdx_Segmentation_Config_t& in, IBroker* broker);
    // The SDK vector made for the segment widths is appended to keepAlive,
    // so it lives as long as the caller keeps out. False when the vector
    // cannot be made; out is then unchanged.
    bool copyTo(qdx_Segmentation_Config_t& out, std::vector<std::shared_ptr<qdx_Vector_R_s>>& keepAlive,
                IBroker* broker) const;
    // Samples, chirps and chirp repetition time from the parameters, centre
    // frequency from the metrics; guiParamChanged in every case.
    void updateFromDeviceConfiguration(const RadarDeviceConfiguration& configuration);
    void assign(const SegmentationConfiguration& other);

    // Exact comparison of every field.
    bool operator!=(const SegmentationConfiguration& other) const;
    bool operator==(const SegmentationConfiguration& other) const { return !(*this != other); }

    // Object "segmentation" with the user-editable values.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();
    // Value "bandwidth_hz", kept beside "segmentation" in extended files.
    std::unique_ptr<IJSONConfigurationNode> toBandwidthJsonNode();

signals:
    void numSamplesPerChirpChanged();
    void numChirpsPerFrameChanged();
    void bandwidthHzChanged();
    void chirpRepetitionTimeSChanged();
    void centerFrequencyHzChanged();
    void maxDetectionRangeMChanged();
    void enableHysteresisChanged();
    void maxNumTracksChanged();
    void segmentsDegreesChanged();
    void detectionSensitivityChanged();
    void staticTargetRemovalChanged();
    void guiParamChanged();

private:
    uint32_t m_numSamplesPerChirp = 0;
    uint32_t m_numChirpsPerFrame = 0;
    float m_bandwidthHz = 0.0f;
    float m_chirpRepetitionTimeS = 0.0f;
    float m_centerFrequencyHz = 0.0f;
    float m_maxDetectionRangeM = 0.0f;
    bool m_enableHysteresis = false;
    uint32_t m_maxNumTracks = 0;
    QVector<float> m_segmentsDegrees;
    RadarConstants::Level m_detectionSensitivity = RadarConstants::Med;
    RadarConstants::Level m_staticTargetRemoval = RadarConstants::Med;
};
