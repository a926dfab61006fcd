#pragma once
// The standard mode's replay of recordings: the host's playback operations
// and, for the acquisition loop, a source of frames like the board.

#include "IRadarDataProvider.h"
#include "RadarEventCode.h"

#include <Core/IPlayback.h>

#include <QString>

class IRadarPlayback : public IPlayback, public IRadarDataProvider
{
    Q_OBJECT
    Q_INTERFACES(IRadarDataProvider)

public:
    using IPlayback::IPlayback;
    ~IRadarPlayback() override = default;

signals:
    // The reader thread has ended.
    void finished();
    void totalFramesNumberChanged(int value);
    void triggerEvent(RadarEventCode code, QString message, QString details);
};
