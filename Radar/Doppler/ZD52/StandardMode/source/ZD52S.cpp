#include "ZD52S.h"

ZD52S::ZD52S() : RadarBareSubmodule(QStringLiteral("ZD52S"), {{1025, QStringLiteral("Standard")}}) {}

void ZD52S::initResources()
{
    Q_INIT_RESOURCE(zd52s_qml);
}
