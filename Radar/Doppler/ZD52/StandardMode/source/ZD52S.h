#pragma once
// Doppler sub-module: registers its coordinator's pairs and its QML view.

#include "RadarBareSubmodule.h"

class ZD52S : public RadarBareSubmodule
{
public:
    ZD52S();
    void initResources() override;
};
