#pragma once
// What the radar coordinator needs of the coordinator of one radar mode.

#include <Radar/Common/IRadarEventHandler.h>

#include <QList>
#include <QPair>
#include <QString>

class IRadarSubmoduleCoordinator : public IRadarEventHandler
{
    Q_OBJECT

public:
    using IRadarEventHandler::IRadarEventHandler;

    void onRadarEvent(RadarEventCode code, QString message, QString details) override = 0;
    // The mode's name, equal to its QML module name.
    virtual const QString& name() const = 0;
    // Identifier of the connected board.
    virtual QString uuid() const = 0;
    virtual int shieldType() const = 0;
    virtual bool isConnected() const = 0;
    // Opens the board and starts working with it; true on success.
    virtual bool connect(const QString& uuid, int shieldType) = 0;
    virtual void disconnect() = 0;
    virtual void startAcquisition() = 0;
    virtual void stopAcquisition() = 0;
    virtual bool isAcquisitionActive() const = 0;
    // Called when the board list no longer shows the connected board: asks
    // the board once and closes it, with the communication-loss message, when
    // it does not answer. A mode that opens no board has nothing to ask.
    virtual void checkBoardAnswers() {}
    // The (shield type, user mode) pairs this coordinator serves.
    virtual QList<QPair<int, QString>> supportedModes() const = 0;

signals:
    void isConnectedChanged(bool connected);
    void isAcquisitionActiveChanged(bool newState);
};
