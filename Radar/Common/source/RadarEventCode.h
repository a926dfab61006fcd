#pragma once
// Codes of the events that device-facing objects raise with triggerEvent;
// the coordinator of each mode decides what follows from them.

#include <QMetaType>
#include <cstdint>

enum class RadarEventCode : std::int32_t
{
    Error = 0,
    Warning = 1,
    FifoOverflow = 2,
    DeviceCommunicationError = 3,
    AcquisitionError = 4,
    TemperatureNotSupported = 5,
    BootloaderDetected = 6
};

Q_DECLARE_METATYPE(RadarEventCode)
