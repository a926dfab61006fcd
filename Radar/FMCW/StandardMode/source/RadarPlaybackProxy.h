#pragma once
// The standard mode's playback as the host sees it. Every operation goes to
// the playback except load, which goes to the coordinator, so that it can
// make the playback the acquisition's data provider first. The playback's
// state signals are passed on, and the coordinator hears when the replay
// becomes active or inactive.

#include <Radar/FMCW/Common/IRadarPlayback.h>

#include <functional>

class IRadarSCoordinator;

class RadarPlaybackProxy : public IRadarPlayback
{
    Q_OBJECT

public:
    // The coordinator's startPlayback (url) -> bool.
    using StartPlayback = std::function<bool(const QUrl&)>;

    // Neither pointer is owned; both must outlive the proxy.
    RadarPlaybackProxy(IRadarPlayback* playback, IRadarSCoordinator* coordinator, StartPlayback startPlayback,
                       QObject* parent = nullptr);
    ~RadarPlaybackProxy() override;

    bool isSupportedFile(const QString& path) const override;
    bool load(const QUrl& url) override;
    void pause() override;
    void resume() override;
    void stop() override;
    bool isPaused() const override;
    bool isActive() const override;
    int totalFramesNumber() const override;
    bool isOpening() const override;

    std::pair<bool, SharedFrame> getFrame(RadarDeviceConfiguration& cfg) override;

private:
    IRadarPlayback* const m_playback;
    IRadarSCoordinator* const m_coordinator;
    const StartPlayback m_startPlayback;
};
