/*
 * Forwards calls to the wrapped playback and answers with idle values when there is none: false, 0
 * or an empty frame. Loading takes another path, through the start function, which receives the
 * URL alone. State changes travel from the playback's signals to this object's own, and the active
 * state goes on from here to the coordinator.
 */
#include <Radar/FMCW/StandardMode/RadarPlaybackProxy.h>

#include <Radar/Common/IRadarSCoordinator.h>

RadarPlaybackProxy::RadarPlaybackProxy(IRadarPlayback* playback, IRadarSCoordinator* coordinator,
                                       StartPlayback startPlayback, QObject* parent)
    : IRadarPlayback(parent), m_playback(playback), m_coordinator(coordinator),
      m_startPlayback(std::move(startPlayback))
{
    if (m_playback)
    {
        connect(m_playback, &IPlayback::isActiveChanged, this, &IPlayback::isActiveChanged);
        connect(m_playback, &IPlayback::isPausedChanged, this, &IPlayback::isPausedChanged);
        // A text recording is counted after load: its length is known when
        // the opening ends.
        connect(m_playback, &IRadarPlayback::isOpeningChanged, this, &IRadarPlayback::isOpeningChanged);
    }
    // The source is the proxy's own signal, so the coordinator hears of a change through the
    // forwarding above and needs no link to the playback.
    if (m_coordinator)
        connect(this, &IPlayback::isActiveChanged, m_coordinator,
                &IRadarSCoordinator::onPlaybackActiveChanged);
}

RadarPlaybackProxy::~RadarPlaybackProxy() = default;

bool RadarPlaybackProxy::isSupportedFile(const QString& path) const
{
    return m_playback && m_playback->isSupportedFile(path);
}

bool RadarPlaybackProxy::load(const QUrl& url)
{
    // Calling an empty std::function would throw std::bad_function_call; a proxy built without one
    // refuses the load instead.
    return m_startPlayback && m_startPlayback(url);
}

void RadarPlaybackProxy::pause()
{
    if (m_playback)
        m_playback->pause();
}

void RadarPlaybackProxy::resume()
{
    if (m_playback)
        m_playback->resume();
}

void RadarPlaybackProxy::stop()
{
    if (m_playback)
        m_playback->stop();
}

bool RadarPlaybackProxy::isPaused() const
{
    return m_playback && m_playback->isPaused();
}

bool RadarPlaybackProxy::isActive() const
{
    return m_playback && m_playback->isActive();
}

bool RadarPlaybackProxy::isOpening() const
{
    return m_playback && m_playback->isOpening();
}

int RadarPlaybackProxy::totalFramesNumber() const
{
    return m_playback ? m_playback->totalFramesNumber() : 0;
}

std::pair<bool, SharedFrame> RadarPlaybackProxy::getFrame(RadarDeviceConfiguration& cfg)
{
    // Without a playback, cfg is left as the caller passed it.
    return m_playback ? m_playback->getFrame(cfg) : std::pair<bool, SharedFrame>{false, nullptr};
}
