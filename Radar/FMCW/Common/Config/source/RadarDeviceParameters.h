/*
 * Declares an observable holder for the derived chirp and frame values, readable from QML through
 * properties and from C++ through getters. Writes pass through setters that emit the matching
 * signal only on a change, and assign() and the JSON node build on those same setters. Everything
 * starts at zero or empty, which stands until a first assignment or load.
 */
#pragma once
// The chirp and frame parameters the SDK derived from the metrics: what the
// board really runs.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

// A forward declaration is enough to return the node, but code that destroys the returned
// unique_ptr needs the full type from Core/JSONConfigurationObject.h.
class JSONConfigurationObject;

// Being a QObject it cannot be copied with =, which is why assign() exists.
class RadarDeviceParameters : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint32_t numSamplesPerChirp READ numSamplesPerChirp WRITE setNumSamplesPerChirp NOTIFY
                   numSamplesPerChirpChanged)
    Q_PROPERTY(uint32_t numChirpsPerFrame READ numChirpsPerFrame WRITE setNumChirpsPerFrame NOTIFY
                   numChirpsPerFrameChanged)
    Q_PROPERTY(float frameRepetitionTimeS READ frameRepetitionTimeS WRITE setFrameRepetitionTimeS NOTIFY
                   frameRepetitionTimeSChanged)
    Q_PROPERTY(uint64_t lowerFrequencyHz READ lowerFrequencyHz WRITE setLowerFrequencyHz NOTIFY
                   lowerFrequencyHzChanged)
    Q_PROPERTY(uint64_t upperFrequencyHz READ upperFrequencyHz WRITE setUpperFrequencyHz NOTIFY
                   upperFrequencyHzChanged)
    Q_PROPERTY(float chirpRepetitionTimeS READ chirpRepetitionTimeS WRITE setChirpRepetitionTimeS NOTIFY
                   chirpRepetitionTimeSChanged)
    Q_PROPERTY(float pulseRepetitionTimeS READ pulseRepetitionTimeS WRITE setPulseRepetitionTimeS NOTIFY
                   pulseRepetitionTimeSChanged)
    Q_PROPERTY(QString mimoMode READ mimoMode WRITE setMimoMode NOTIFY mimoModeChanged)
    Q_PROPERTY(float chirpTime READ chirpTime NOTIFY chirpTimeChanged)

public:
    // The parent is optional because the object can also live as a plain member, as in
    // RadarDeviceConfiguration, where the enclosing object destroys it.
    explicit RadarDeviceParameters(QObject* parent = nullptr);

    uint32_t numSamplesPerChirp() const { return m_numSamplesPerChirp; }
    uint32_t numChirpsPerFrame() const { return m_numChirpsPerFrame; }
    float frameRepetitionTimeS() const { return m_frameRepetitionTimeS; }
    // Whole hertz in 64 bits, since radar carrier frequencies exceed the 32-bit limit of about
    // 4.29 GHz.
    uint64_t lowerFrequencyHz() const { return m_lowerFrequencyHz; }
    uint64_t upperFrequencyHz() const { return m_upperFrequencyHz; }
    float chirpRepetitionTimeS() const { return m_chirpRepetitionTimeS; }
    float pulseRepetitionTimeS() const { return m_pulseRepetitionTimeS; }
    // "off" or "tdm" (time-division multiplexing); empty before the first
    // configuration.
    QString mimoMode() const { return m_mimoMode; }
    float chirpTime() const { return m_chirpTime; }

    // The setters accept any value without a range check and stay silent when it equals the stored
    // one.
    void setNumSamplesPerChirp(uint32_t value);
    void setNumChirpsPerFrame(uint32_t value);
    void setFrameRepetitionTimeS(float value);
    void setLowerFrequencyHz(uint64_t value);
    void setUpperFrequencyHz(uint64_t value);
    void setChirpRepetitionTimeS(float value);
    void setPulseRepetitionTimeS(float value);
    void setMimoMode(const QString& value);
    // The chirpTime property names no WRITE function, so QML can read and observe it, while
    // changes come from C++ or from the JSON node.
    void setChirpTime(float value);

    // Copies all nine values and keeps this object's identity, parent and connections.
    void assign(const RadarDeviceParameters& other);
    // Object "radar_device_parameters".
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    // The signals carry no value; a slot reads it back through the getter, which already returns
    // the new one.
    void numSamplesPerChirpChanged();
    void numChirpsPerFrameChanged();
    void frameRepetitionTimeSChanged();
    void lowerFrequencyHzChanged();
    void upperFrequencyHzChanged();
    void chirpRepetitionTimeSChanged();
    void pulseRepetitionTimeSChanged();
    void mimoModeChanged();
    void chirpTimeChanged();

private:
    // Zero until the first setter call, so code that divides by these counts or times has to
    // handle an object not yet filled.
    uint32_t m_numSamplesPerChirp = 0;
    uint32_t m_numChirpsPerFrame = 0;
    float m_frameRepetitionTimeS = 0.0f;
    uint64_t m_lowerFrequencyHz = 0;
    uint64_t m_upperFrequencyHz = 0;
    float m_chirpRepetitionTimeS = 0.0f;
    float m_pulseRepetitionTimeS = 0.0f;
    QString m_mimoMode;
    float m_chirpTime = 0.0f;
};
