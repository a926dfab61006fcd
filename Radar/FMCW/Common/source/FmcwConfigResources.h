#pragma once
// The embedded default FMCW configurations (":/json/config/defaultConfig*.json"),
// one resource bundle per chip. The plug-in registers them when it is
// loaded; this registers them again and is harmless when they are.

void initFmcwConfigResources();
