#pragma once
// A replay of a standard-mode recording: the host's playback interface plus
// the frame source the acquisition pipeline pulls from, so that replayed
// frames take the same path as a board's.

#include <Radar/Common/RadarEventCode.h>
#include <Radar/FMCW/Common/IRadarDataProvider.h>

#include <Core/IPlayback.h>

#include <QString>

class IRadarPlayback : public IPlayback, public IRadarDataProvider
{
    Q_OBJECT
    Q_INTERFACES(IRadarDataProvider)

public:
    using IPlayback::IPlayback;
    ~IRadarPlayback() override = default;

    // The replay is active but still finds out how many frames its
    // recording holds; it delivers frames only after that.
    virtual bool isOpening() const { return false; }

signals:
    // The reader thread has ended.
    void finished();
    void totalFramesNumberChanged(int value);
    void isOpeningChanged(bool opening);
    void triggerEvent(RadarEventCode code, QString message, QString details);
};
