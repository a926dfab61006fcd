// One-person scenes played by the simulated board itself (its own echo
// model and noise), with the ground truth the board's walkers follow.
#ifndef SEGTRACK_BOARD_SCENES_H
#define SEGTRACK_BOARD_SCENES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SceneSynth.h"

namespace segtrack_scene
{

struct BoardScene
{
    Scene truth; // name, duration and the person's path; not rendered
    std::string first_json;
    std::vector<std::pair<uint32_t, std::string>> stages; // later scenes from these frames on
};

std::vector<BoardScene> board_one_person_scenes();

} // namespace segtrack_scene

#endif
