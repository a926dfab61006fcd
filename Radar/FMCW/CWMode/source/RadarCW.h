#pragma once
// Continuous-wave sub-module: registers its coordinator's pairs and its QML view.

#include "RadarBareSubmodule.h"

class RadarCW : public RadarBareSubmodule
{
public:
    RadarCW();
    void initResources() override;
};
