#pragma once
// A radar mode's sub-module: a host module plus access to its coordinator.

#include <IModule.h>

class IRadarSubmoduleCoordinator;

class IRadarModule : public IModule
{
public:
    // Valid once the sub-module's init has run.
    virtual IRadarSubmoduleCoordinator* coordinator() = 0;
};
