#pragma once
// Replay speed of the standard mode: recorded frame period divided by it.

#include <QObject>

class RadarPlaybackUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int playbackSpeed READ playbackSpeed WRITE setPlaybackSpeed NOTIFY playbackSpeedChanged)

public:
    explicit RadarPlaybackUserSettings(QObject* parent = nullptr);

    int playbackSpeed() const { return m_playbackSpeed; }
    void setPlaybackSpeed(int value);

signals:
    void playbackSpeedChanged();

private:
    int m_playbackSpeed = 1;
};
