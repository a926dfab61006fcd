// Frames of the radar kit's simulated ZR4310 board on a manually stepped
// clock.
#ifndef SEGTRACK_BOARD_FRAMES_H
#define SEGTRACK_BOARD_FRAMES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qdx/device.h"
#include "qdx/frame.h"
#include "qdx/types.h"

namespace segtrack_scene
{

class BoardFrames
{
public:
    // Loads the scene (JSON as the kit's README describes it), opens the
    // board and applies the configuration; ok() tells whether that worked.
    // noise_seed 0 opens the kit's first ZR4310 board; any other number
    // plugs in another board of that chip, whose receiver noise follows a
    // sequence of its own.
    BoardFrames(const std::string& scene_json, const qdx_Device_Config_t& config, uint32_t noise_seed = 0);
    ~BoardFrames();
    BoardFrames(const BoardFrames&) = delete;
    BoardFrames& operator=(const BoardFrames&) = delete;

    bool ok() const { return device_ != nullptr && frame_ != nullptr; }
    // Steps the board's clock by one frame period and fetches that frame;
    // the cube views the frame (chirps x samples x enabled Rx antennas).
    bool next(qdx_Cube_R_s* cube);
    // From frame on (counted from 0), the board shows another scene, whose
    // time starts at that frame.
    void then_at(uint32_t frame, std::string scene_json);

    // The board's default scene without its people (two reflectors), at
    // the board's default noise.
    static std::string empty_default_room();
    // The same at another noise level.
    static std::string empty_default_room(double noise);
    // The default room's reflectors with these targets (JSON objects
    // separated by commas) at the board's default noise.
    static std::string default_room_with(const std::string& targets);

private:
    qdx_Device_t* device_ = nullptr;
    qdx_Frame_R_t* frame_ = nullptr;
    double period_ms_ = 100.0;
    uint32_t frame_index_ = 0;
    std::vector<std::pair<uint32_t, std::string>> stages_;
};

} // namespace segtrack_scene

#endif
