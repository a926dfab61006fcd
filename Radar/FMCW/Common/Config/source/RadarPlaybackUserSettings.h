#pragma once
// Replay speed of the standard mode: recorded frame period divided by it.

#include <QObject>
#include <QVariantList>
#include <QVector>

#include <memory>

class JSONConfigurationObject;

class RadarPlaybackUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int playbackSpeed READ playbackSpeed WRITE setPlaybackSpeed NOTIFY playbackSpeedChanged)
    Q_PROPERTY(QVariantList speeds READ speedList CONSTANT)

public:
    explicit RadarPlaybackUserSettings(QObject* parent = nullptr);

    // The speeds the view offers.
    static QVector<int> speeds() { return {1, 2, 4, 8}; }
    // The same for QML.
    static QVariantList speedList();

    int playbackSpeed() const { return m_playbackSpeed; }
    void setPlaybackSpeed(int value);

    // "playback" with "playback_speed", one of the offered speeds.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    void playbackSpeedChanged();

private:
    int m_playbackSpeed = 1;
};
