#pragma once
// Replay speed of the standard mode: recorded frame period divided by it.

#include <QObject>
#include <QVector>

#include <memory>

class JSONConfigurationObject;

class RadarPlaybackUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int playbackSpeed READ playbackSpeed WRITE setPlaybackSpeed NOTIFY playbackSpeedChanged)
    Q_PROPERTY(QVector<int> speeds READ speeds CONSTANT)

public:
    explicit RadarPlaybackUserSettings(QObject* parent = nullptr);

    // The speeds the view offers.
    static QVector<int> speeds() { return {1, 2, 4, 8}; }

    int playbackSpeed() const { return m_playbackSpeed; }
    void setPlaybackSpeed(int value);

    // "playback" with "playback_speed", one of the offered speeds.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    void playbackSpeedChanged();

private:
    int m_playbackSpeed = 1;
};
