#include "RadarS.h"

RadarS::RadarS()
    : RadarBareSubmodule(QStringLiteral("RadarS"), {{512, QStringLiteral("Standard")},
                                                    {513, QStringLiteral("Standard")},
                                                    {514, QStringLiteral("Standard")}})
{
}

void RadarS::initResources()
{
    Q_INIT_RESOURCE(radars_qml);
}
