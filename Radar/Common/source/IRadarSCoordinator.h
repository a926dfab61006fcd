#pragma once
// The standard mode's coordinator as the other parts of that mode see it.

#include <Radar/Common/IRadarSubmoduleCoordinator.h>

#include <Core/Constants.h>

#include <QUrl>

class IRadarSCoordinator : public IRadarSubmoduleCoordinator
{
    Q_OBJECT

public:
    using IRadarSubmoduleCoordinator::IRadarSubmoduleCoordinator;

    // Apply a configuration with a running acquisition paused around it.
    virtual bool applyDefaultConfiguration() = 0;
    virtual bool applyGuiConfiguration() = 0;
    // Makes the replay of url the mode's data source; false while a board
    // holds the mode or when the replay cannot load it.
    virtual bool startPlayback(const QUrl& url) = 0;
    // FIFO overflows since the acquisition last started.
    virtual int fifoOverflowCounter() const = 0;

public slots:
    virtual void onPlaybackActiveChanged(bool value) = 0;

signals:
    void fifoOverflowCounterChanged();
    void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);
    void deviceUnplugged();
};
