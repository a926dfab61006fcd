// Frames of the simulated ZR4310 board on a manually stepped clock.
#include "BoardFrames.h"

#include "qdx/device_fmcw.h"
#include "qdx/error.h"
#include "qdx/sim.h"

#include <utility>

namespace segtrack_scene
{

// Plays JSON scenes on the simulated board and hands out one frame per step of a manual clock. The
// constructor goes from scene to board to configuration to frame buffer and returns at the first
// failure, which leaves device_ or frame_ null for ok() to see. next() then loads a scene that is
// due, advances the clock and fetches. Both ends of the object's life reset the simulator as a
// whole, so two objects alive together would disturb each other.
BoardFrames::BoardFrames(const std::string& scene_json, const qdx_Device_Config_t& config,
                         uint32_t noise_seed)
{
    qdx_sim_reset();
    qdx_sim_time_set_manual(1);
    char error[256] = {};
    if (qdx_sim_scene_load_json(scene_json.c_str(), error, sizeof(error)) != QDX_ERROR_NONE)
        return;
    period_ms_ = config.frame_repetition_time_s * 1000.0;
    // A simulated board's noise is seeded by its uuid.
    std::string uuid = "sim-zr4310-0001";
    if (noise_seed != 0)
    {
        uuid = "sim-zr4310-seed-" + std::to_string(noise_seed);
        if (qdx_sim_plug(QDX_SHIELD_TYPE_ZR4310, uuid.c_str(), nullptr) != QDX_ERROR_NONE)
            return;
    }
    qdx_Device_t* device = nullptr;
    if (qdx_device_open(uuid.c_str(), &device) != QDX_ERROR_NONE)
        return;
    device_ = device;
    if (qdx_device_set_config(device_, &config) != QDX_ERROR_NONE)
        return;
    // One antenna per set bit of the mask: 0b101 gives 2.
    frame_ = qdx_frame_create_r(static_cast<uint8_t>(__builtin_popcount(config.rx_mask)),
                                config.num_chirps_per_frame, config.num_samples_per_chirp);
}

BoardFrames::~BoardFrames()
{
    qdx_frame_destroy_r(frame_);
    if (device_ != nullptr)
        qdx_device_close(device_);
    qdx_sim_reset();
    qdx_error_get_and_clear();
}

bool BoardFrames::next(qdx_Cube_R_s* cube)
{
    if (!ok())
        return false;
    // A frame is rendered at its start: the scene loaded now starts with it.
    for (const auto& [frame, scene] : stages_)
    {
        // A stage is compared for equality with the coming frame, so one added for a frame already
        // fetched is never loaded.
        char error[256] = {};
        if (frame == frame_index_ &&
            qdx_sim_scene_load_json(scene.c_str(), error, sizeof(error)) != QDX_ERROR_NONE)
            return false;
    }
    ++frame_index_;
    qdx_sim_time_advance_ms(period_ms_);
    if (qdx_device_next_frame_timeout(device_, frame_, static_cast<uint32_t>(period_ms_)) != QDX_ERROR_NONE)
        return false;
    *cube = qdx_frame_get_cube_r(frame_);
    return true;
}

namespace
{
const char* const kDefaultRoomReflectors = R"("targets": [
      {"type": "reflector", "position": [1.0, 7.5], "rcs": 3.0},
      {"type": "reflector", "position": [-2.5, 4.0], "rcs": 1.0}])";
}

std::string BoardFrames::empty_default_room()
{
    return std::string("{") + kDefaultRoomReflectors + "}";
}

void BoardFrames::then_at(uint32_t frame, std::string scene_json)
{
    stages_.emplace_back(frame, std::move(scene_json));
}

std::string BoardFrames::default_room_with(const std::string& targets)
{
    std::string room = std::string("{") + kDefaultRoomReflectors;
    // The text ends in the array's closing bracket, so the insertion goes just before it and the
    // comma follows the last reflector. Empty targets would leave that comma dangling.
    room.insert(room.size() - 1, ",\n      " + targets);
    return room + "}";
}

std::string BoardFrames::empty_default_room(double noise)
{
    return "{\"noise\": " + std::to_string(noise) + ", " + kDefaultRoomReflectors + "}";
}

} // namespace segtrack_scene
