#include "RadarCW.h"

RadarCW::RadarCW()
    : RadarBareSubmodule(
          QStringLiteral("RadarCW"),
          {{512, QStringLiteral("CW")}, {513, QStringLiteral("CW")}, {514, QStringLiteral("CW")}})
{
}

void RadarCW::initResources()
{
    Q_INIT_RESOURCE(radarcw_qml);
}
