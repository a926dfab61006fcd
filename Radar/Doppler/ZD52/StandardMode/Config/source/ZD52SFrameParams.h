#pragma once
// Frame settings of the Doppler board: samples per pulse, pulse repetition
// time (s) and frame repetition rate (frames per second).

#include <QObject>

#include <cstdint>
#include <memory>

#include "qdx/device_doppler.h"

class JSONConfigurationObject;

class ZD52SFrameParams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float frameRepetitionRate READ frameRepetitionRate WRITE setFrameRepetitionRate NOTIFY
                   frameRepetitionRateChanged)
    Q_PROPERTY(uint16_t numOfSamples READ numOfSamples WRITE setNumOfSamples NOTIFY numOfSamplesChanged)
    Q_PROPERTY(float pulseRepetitionTime READ pulseRepetitionTime WRITE setPulseRepetitionTime NOTIFY
                   pulseRepetitionTimeChanged)

public:
    explicit ZD52SFrameParams(QObject* parent = nullptr);

    float frameRepetitionRate() const { return m_frameRepetitionRate; }
    uint16_t numOfSamples() const { return m_numOfSamples; }
    float pulseRepetitionTime() const { return m_pulseRepetitionTime; }
    void setFrameRepetitionRate(float value);
    void setNumOfSamples(uint16_t value);
    void setPulseRepetitionTime(float value);

    // The three values through the setters.
    void assign(const ZD52SFrameParams& other);
    // The rate differs by more than 0.001 Hz, the pulse time by more than
    // 0.001 us (NaN always differs), or the counts differ.
    bool operator!=(const ZD52SFrameParams& other) const;
    bool operator==(const ZD52SFrameParams& other) const { return !(*this != other); }

    // The frame part of an SDK record (from byte 32), through the setters so
    // that bound views follow.
    void copyFrom(const qdx_Velume_Config_t& record);
    // Writes the frame part, with one pulse per frame.
    void copyTo(qdx_Velume_Config_t& record) const;

    // "frame_params"; every value is accepted.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    void frameRepetitionRateChanged();
    void numOfSamplesChanged();
    void pulseRepetitionTimeChanged();
    void guiParamChanged();

private:
    float m_frameRepetitionRate = 0.0f;
    uint16_t m_numOfSamples = 0;
    float m_pulseRepetitionTime = 0.0f;
};
