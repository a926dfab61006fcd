#pragma once
// Enumerations shared by the radar modes and published to QML as
// "cpp.RadarConstants". The holder has no data and no methods.

#include <QObject>

class RadarConstants
{
    Q_GADGET

public:
    enum Application
    {
        None = 0,
        PresenceSensing = 1,
        Segmentation = 2
    };
    Q_ENUM(Application)

    enum Level
    {
        High = 1,
        Med = 2,
        Low = 3
    };
    Q_ENUM(Level)

    enum ModulationTypeEnumDef
    {
        DOPPLER = 0,
        FMCW = 1
    };
    Q_ENUM(ModulationTypeEnumDef)

    enum DataFormatEnumDef
    {
        DATA_REAL = 0,
        DATA_COMPLEX = 1,
        DATA_COMPLEX_INTERLEAVED = 2
    };
    Q_ENUM(DataFormatEnumDef)

    enum ChirpShapeEnumDef
    {
        UP_CHIRP = 0,
        DOWN_CHIRP = 1,
        UP_DOWN_CHIRP = 2,
        DOWN_UP_CHIRP = 3
    };
    Q_ENUM(ChirpShapeEnumDef)

    enum RadarType
    {
        Unknown = 0,
        ZR4330 = 1,
        ZR4310 = 2,
        ZR4311P = 3
    };
    Q_ENUM(RadarType)
};
