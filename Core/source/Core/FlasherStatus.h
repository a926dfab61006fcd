#pragma once

#include <Core/CoreExport.h>

#include <QObject>

// The states of a firmware flasher as the host shows them; QML can name the
// values once the host registers the type.
class SORVAN_CORE_EXPORT FlasherStatus
{
    Q_GADGET

public:
    enum Status
    {
        NOT_STARTED = 0,
        NO_DEVICE = 1,
        STARTED = 2,
        BOOTLOADER = 3,
        BOOTLOADER_FAILURE = 4,
        FLASHING = 5,
        FLASHING_FAILURE = 6,
        FINISHED_SUCCESS = 7,
        FINISHED_FAILURE = 8,
        TIMEOUT = 9
    };
    Q_ENUM(Status)

    // A run is going on: a flash asked for now is ignored.
    static bool isRunning(Status status)
    {
        return status == STARTED || status == BOOTLOADER || status == FLASHING;
    }
};
