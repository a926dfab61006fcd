#pragma once
// Where the baseboard firmware images lie and whether one is newer than the
// firmware of the connected board.

#include <QString>
#include <QUrl>

class IRadarFirmwareSource
{
public:
    // An empty result means no update is offered.
    virtual QString checkIfNewFirmwareIsAvailable(const QString& currentVersion) const = 0;
    virtual QUrl firmwareDir() const = 0;
    virtual QString filenamePattern() const = 0;

protected:
    ~IRadarFirmwareSource() = default;
};
