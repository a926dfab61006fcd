#pragma once

#include <Core/CoreExport.h>

class IPlayback;

// The host's playback menu. The pointer stays valid from its registration
// until its unregistration.
class SORVAN_CORE_EXPORT IPlaybackRegister
{
public:
    virtual ~IPlaybackRegister();
    virtual void registerPlayback(IPlayback* playback) = 0;
    virtual void unregisterPlayback(IPlayback* playback) = 0;
};
