#pragma once
// FMCW standard sub-module: registers its coordinator's pairs and its QML view.

#include "RadarBareSubmodule.h"

class RadarS : public RadarBareSubmodule
{
public:
    RadarS();
    void initResources() override;
};
