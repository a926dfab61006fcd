#pragma once

#include <QObject>

// Source of the transmit power of one Tx antenna; NaN when it cannot be read.
class IRadarTxPowerProvider
{
public:
    virtual ~IRadarTxPowerProvider() = default;
    virtual float getTxPower(unsigned int antenna) = 0;
};

// The id lets qt_metacast find the interface on the QObjects that implement it.
Q_DECLARE_INTERFACE(IRadarTxPowerProvider, "IRadarTxPowerProvider")
