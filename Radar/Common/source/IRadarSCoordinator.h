#pragma once
// The standard mode's coordinator as the other parts of that mode see it.

#include "IRadarSubmoduleCoordinator.h"

#include <Core/Constants.h>

class IRadarSCoordinator : public IRadarSubmoduleCoordinator
{
    Q_OBJECT

public:
    using IRadarSubmoduleCoordinator::IRadarSubmoduleCoordinator;

public slots:
    virtual void onPlaybackActiveChanged(bool value) = 0;

signals:
    void fifoOverflowCounterChanged();
    void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);
    void deviceUnplugged();
};
