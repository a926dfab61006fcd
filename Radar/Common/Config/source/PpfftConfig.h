/*
 * Keeps the type, size and flags of an FFT together with its window settings and offers them to
 * QML as properties, to configuration files as a JSON node and to the SDK as a filled record.
 */
#pragma once
// FFT settings of one spectrum stage, mirroring the SDK's pre-processed FFT
// record.

#include <Radar/Common/Config/WindowConfig.h>

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

// Declared only, to keep the JSON header out of this one; code that destroys the pointer from
// toJsonNode needs the full type.
class JSONConfigurationObject;

class PpfftConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(int size READ sizeProperty WRITE setSizeProperty NOTIFY sizeChanged)
    Q_PROPERTY(bool meanRemoval READ meanRemoval WRITE setMeanRemoval NOTIFY meanRemovalEnabledChanged)
    Q_PROPERTY(bool normalizedWindow READ normalizedWindow WRITE setNormalizedWindow NOTIFY
                   isNormalizedWindowChanged)
    Q_PROPERTY(WindowConfig* window READ window CONSTANT)

public:
    explicit PpfftConfig(QObject* parent = nullptr);

    QString type() const { return m_type; }
    uint32_t size() const { return m_size; }
    bool meanRemoval() const { return m_meanRemoval; }
    bool normalizedWindow() const { return m_normalizedWindow; }
    // Points to a member, so it stays the same for the life of this object, as CONSTANT promises,
    // and must not be deleted by the caller.
    WindowConfig* window() { return &m_window; }
    const WindowConfig* window() const { return &m_window; }

    void setType(const QString& value);
    void setSize(uint32_t value);
    void setMeanRemoval(bool value);
    void setNormalizedWindow(bool value);

    // A type text not in the FFT table is sent as FFT_TYPE_R2C.
    void copyTo(qdx_PPFFT_Config_t& out) const;
    // Object "fft_config"; callers that keep two FFT stages rename it.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    void typeChanged();
    void sizeChanged();
    void meanRemovalEnabledChanged();
    void isNormalizedWindowChanged();

private:
    int sizeProperty() const { return static_cast<int>(m_size); }
    // QML works with int, the stored size is unsigned: a negative value such as -5 becomes 0
    // instead of wrapping to a huge size.
    void setSizeProperty(int value) { setSize(value < 0 ? 0u : static_cast<uint32_t>(value)); }

    QString m_type;
    uint32_t m_size = 0;
    bool m_meanRemoval = false;
    WindowConfig m_window;
    bool m_normalizedWindow = false;
};
