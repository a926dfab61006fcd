#pragma once
// A firmware source that offers a set version and records what it was asked.

#include <Radar/Common/IRadarFirmwareSource.h>

#include <QStringList>
#include <QUrl>

class FakeFirmwareSource : public IRadarFirmwareSource
{
public:
    QString checkIfNewFirmwareIsAvailable(const QString& currentVersion) const override
    {
        asked << currentVersion;
        return offered;
    }
    QUrl firmwareDir() const override { return {}; }
    QString filenamePattern() const override { return {}; }
    QString offered;
    mutable QStringList asked;
};
