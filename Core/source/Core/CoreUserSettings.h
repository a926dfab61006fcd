/*
 * Gathers four groups of settings and three plain values behind Qt properties. The groups are
 * constant properties, so QML reads each pointer once and is never told of a replacement; the
 * plain values have change signals that keep bindings current. The refresh interval alone is
 * prepared for use across threads.
 */
#pragma once

#include <Core/Logging.h>
#include <Core/RecordingUserSettings.h>
#include <Core/UnitsConverter.h>
#include <Core/ViewCustomization.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

// The user's application-wide settings, owned by the host and read by the
// host's QML and by the modules.
class SORVAN_CORE_EXPORT CoreUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(UnitsConverter* unitsConverter READ unitsConverter CONSTANT)
    Q_PROPERTY(ViewCustomization* viewCustomization READ viewCustomization CONSTANT)
    Q_PROPERTY(Logging* logging READ logging CONSTANT)
    Q_PROPERTY(RecordingUserSettings* recording READ recording CONSTANT)
    Q_PROPERTY(quint32 minimumRefreshInterval READ minimumRefreshInterval WRITE setMinimumRefreshInterval
                   NOTIFY minimumRefreshIntervalChanged)
    Q_PROPERTY(bool checkFirmaweUpdate READ checkFirmaweUpdate WRITE setCheckFirmaweUpdate NOTIFY
                   checkFirmaweUpdateChanged)
    Q_PROPERTY(QString lastJsonConfigPath READ lastJsonConfigPath WRITE setLastJsonConfigPath NOTIFY
                   lastJsonConfigPathChanged)

public:
    // Defaults: refresh interval 100 ms, firmware update check on, no last path.
    explicit CoreUserSettings(QObject* parent = nullptr);
    ~CoreUserSettings() override;

    UnitsConverter* unitsConverter();
    ViewCustomization* viewCustomization();
    Logging* logging();
    RecordingUserSettings* recording();

    // Milliseconds; also read by acquisition loops on their worker threads.
    uint32_t minimumRefreshInterval() const;
    void setMinimumRefreshInterval(uint32_t milliseconds);
    bool checkFirmaweUpdate() const;
    void setCheckFirmaweUpdate(bool value);
    QString lastJsonConfigPath() const;
    void setLastJsonConfigPath(const QString& path);

signals:
    void minimumRefreshIntervalChanged();
    void checkFirmaweUpdateChanged();
    void lastJsonConfigPathChanged();

private:
    // Members by value, so a group's pointer must not be used after this object is destroyed.
    UnitsConverter m_unitsConverter;
    ViewCustomization m_viewCustomization;
    Logging m_logging;
    RecordingUserSettings m_recording;
    // Atomic because workers may read it while another thread sets it. It has no initializer here,
    // so the constructor has to supply the 100 ms.
    std::atomic<uint32_t> m_minimumRefreshInterval;
    // Plain, unlike the interval: reading it from a worker during a change would be a data race.
    bool m_checkFirmaweUpdate = true;
    QString m_lastJsonConfigPath;
};
