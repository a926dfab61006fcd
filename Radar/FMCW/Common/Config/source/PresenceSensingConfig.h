/*
 * Holds the detection range, hysteresis and confirm counts for presence sensing. Only the two
 * range limits are Qt properties with change signals; the other three are plain values that a
 * listener has to read again by itself. The JSON node reads and writes all five through these
 * getters' fields and setters.
 */
#pragma once
// Settings of the presence-sensing application.

#include <QObject>
#include <cstdint>
#include <memory>

class JSONConfigurationObject;

class PresenceSensingConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float minDetectionRange READ minDetectionRange WRITE setMinDetectionRange NOTIFY
                   minDetectionRangeChanged)
    Q_PROPERTY(float maxDetectionRange READ maxDetectionRange WRITE setMaxDetectionRange NOTIFY
                   maxDetectionRangeChanged)

public:
    explicit PresenceSensingConfig(QObject* parent = nullptr);

    float minDetectionRange() const { return m_minDetectionRange; }
    float maxDetectionRange() const { return m_maxDetectionRange; }
    float rangeHysteresisPercentage() const { return m_rangeHysteresisPercentage; }
    uint32_t absenceConfirmCount() const { return m_absenceConfirmCount; }
    uint32_t presenceConfirmCount() const { return m_presenceConfirmCount; }

    // Both emit their own signal, then guiParamChanged, on a change.
    void setMinDetectionRange(float value);
    void setMaxDetectionRange(float value);
    // Plain stores without a signal.
    void setRangeHysteresisPercentage(float value) { m_rangeHysteresisPercentage = value; }
    void setAbsenceConfirmCount(uint32_t value) { m_absenceConfirmCount = value; }
    void setPresenceConfirmCount(uint32_t value) { m_presenceConfirmCount = value; }

    // Object "presence_sensing".
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    void minDetectionRangeChanged();
    void maxDetectionRangeChanged();
    // Follows either range signal, so one connection is enough to hear about both limits.
    void guiParamChanged();

private:
    // All five values start at zero and stay so until a setter or a loaded file fills them.
    float m_minDetectionRange = 0.0f;
    float m_maxDetectionRange = 0.0f;
    float m_rangeHysteresisPercentage = 0.0f;
    uint32_t m_absenceConfirmCount = 0;
    uint32_t m_presenceConfirmCount = 0;
};
