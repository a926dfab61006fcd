#pragma once
// The CW mode's coordinator as the mode's view sees it: the frame's
// coordinator operations plus configuration apply and emission control.

#include <Radar/Common/IRadarSubmoduleCoordinator.h>

#include <Core/Constants.h>

class IRadarCWCoordinator : public IRadarSubmoduleCoordinator
{
    Q_OBJECT

public:
    using IRadarSubmoduleCoordinator::IRadarSubmoduleCoordinator;

public slots:
    // Both apply with the emission paused: a running emission is stopped
    // first and started again afterwards with the newly applied settings.
    virtual bool applyDefaultConfig() = 0;
    virtual bool applyGuiConfig() = 0;
    // False when no Tx antenna is enabled or the board refuses.
    virtual bool startEmission() = 0;
    virtual bool stopEmission() = 0;
    // True also during the pauses of a duty cycle below 100.
    virtual bool isEmissionActive() = 0;

signals:
    void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);
    void isEmissionActiveChanged();
};
