#include "RadarPlaybackUserSettings.h"

RadarPlaybackUserSettings::RadarPlaybackUserSettings(QObject* parent) : QObject(parent) {}

void RadarPlaybackUserSettings::setPlaybackSpeed(int value)
{
    if (m_playbackSpeed == value)
        return;
    m_playbackSpeed = value;
    emit playbackSpeedChanged();
}
