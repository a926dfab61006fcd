/*
 * Keeps the playback sources in order of registration, which decides both lookups: the first
 * active or supporting source wins. Changes in a source and in the list itself both come out as
 * stateChanged.
 */
#include "PlaybackRegister.h"

#include <QDebug>

PlaybackRegister::PlaybackRegister(QObject* parent) : QObject(parent) {}

void PlaybackRegister::registerPlayback(IPlayback* playback)
{
    // Null and duplicates are dropped silently; connecting twice would emit stateChanged twice per
    // change.
    if (!playback || m_playbacks.contains(playback))
        return;
    m_playbacks.append(playback);
    connect(playback, &IPlayback::isActiveChanged, this, &PlaybackRegister::stateChanged);
    connect(playback, &IPlayback::isPausedChanged, this, &PlaybackRegister::stateChanged);
    emit stateChanged();
}

void PlaybackRegister::unregisterPlayback(IPlayback* playback)
{
    if (!m_playbacks.removeOne(playback))
        return;
    // Ends both connections made at registration.
    playback->QObject::disconnect(this);
    emit stateChanged();
}

IPlayback* PlaybackRegister::active() const
{
    for (IPlayback* playback : m_playbacks)
    {
        if (playback->isActive())
            return playback;
    }
    return nullptr;
}

IPlayback* PlaybackRegister::sourceFor(const QString& path) const
{
    for (IPlayback* playback : m_playbacks)
    {
        if (playback->isSupportedFile(path))
            return playback;
    }
    return nullptr;
}
