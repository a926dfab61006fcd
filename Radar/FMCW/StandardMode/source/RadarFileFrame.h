#pragma once
// One recorded frame in memory. The samples lie antenna by antenna, within an
// antenna chirp by chirp, within a chirp sample by sample.

#include <cstdint>
#include <vector>

struct RadarFileFrame
{
    int32_t frameNumber = 0;
    std::vector<float> samples;
};
