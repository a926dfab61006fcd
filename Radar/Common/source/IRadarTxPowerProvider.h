#pragma once

// Source of the transmit power of one Tx antenna; NaN when it cannot be read.
class IRadarTxPowerProvider
{
public:
    virtual ~IRadarTxPowerProvider() = default;
    virtual float getTxPower(unsigned int antenna) = 0;
};
