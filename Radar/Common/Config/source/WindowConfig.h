/*
 * Declares the window parameters as writable QML properties with change signals. They are edited
 * in place or loaded through the JSON node, and copyTo writes them to the SDK record in one go.
 */
#pragma once
// Window function of one FFT stage, mirroring the SDK's window record.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include <qdx/range_spectrum.h>

class IJSONConfigurationNode;

class WindowConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(uint32_t size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(float attenuationDB READ attenuationDB WRITE setAttenuationDB NOTIFY attenuationDBChanged)
    Q_PROPERTY(float scale READ scale WRITE setScale NOTIFY scaleChanged)

public:
    explicit WindowConfig(QObject* parent = nullptr);

    QString type() const { return m_type; }
    uint32_t size() const { return m_size; }
    float attenuationDB() const { return m_attenuationDB; }
    float scale() const { return m_scale; }
    void setType(const QString& value);
    // Accepts any length; the upper limit applies to values from a file.
    void setSize(uint32_t value);
    void setAttenuationDB(float value);
    void setScale(float value);

    // A type text not in the window table is sent as Blackman.
    void copyTo(qdx_Window_Config_t& out) const;
    // The node reads and writes this object through callbacks, so this object must outlive it.
    std::unique_ptr<IJSONConfigurationNode> toJsonNode();

signals:
    void typeChanged();
    void sizeChanged();
    void attenuationDBChanged();
    void scaleChanged();

private:
    // The zero and blank starting values are placeholders; RangeSpectrumUserSettings fills in
    // usable ones when it is built.
    QString m_type;
    uint32_t m_size = 0;
    float m_attenuationDB = 0.0f;
    float m_scale = 0.0f;
};
