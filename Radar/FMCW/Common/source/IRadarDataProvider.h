#pragma once
// Source of frames for the acquisition loop: the FMCW device or a replay.

#include <Radar/FMCW/Common/SharedFrame.h>

#include <QObject>

#include <utility>

class RadarDeviceConfiguration;

class IRadarDataProvider
{
public:
    virtual ~IRadarDataProvider() = default;

    // The next frame for the applied configuration. first: whether the
    // acquisition may go on; second: the frame, or null when there is none
    // this time (a frame may be missing while first is still true).
    virtual std::pair<bool, SharedFrame> getFrame(RadarDeviceConfiguration& cfg) = 0;
};

Q_DECLARE_INTERFACE(IRadarDataProvider, "IRadarDataProvider")
