// The simulated surroundings of the library: attached boards, serial ports,
// the scene, injected failures and the change callback.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board.h"
#include "injection.h"
#include "qdx/sim.h"
#include "scene.h"

namespace qdx::sim
{

struct Port
{
    std::string name;
    std::string vendorId;
    std::string productId;
    std::string baseProductId; // product id as a baseboard
    std::string boardUuid;     // board behind the port, empty for a bare port
    bool bootloader = false;
};

class World
{
public:
    static World& instance();

    Injection injection;

    // Boards attached now, in plug order.
    std::vector<std::shared_ptr<Board>> attachedBoards() const;
    std::shared_ptr<Board> findBoard(const std::string& uuid) const;
    // Also a board whose baseboard sits in its bootloader.
    std::shared_ptr<Board> findPluggedBoard(const std::string& uuid) const;
    // First attached, plugged board of a chip kind that is not open.
    std::shared_ptr<Board> findFreeBoard(ChipKind kind) const;

    uint32_t plug(uint32_t shieldType, const char* uuid, std::string& uuidOut);
    uint32_t unplug(const std::string& uuid);
    void unplugAll();
    void reset();

    void setChangeCallback(qdx_Sim_Change_Callback_t callback, void* user);
    void setListDelayMs(uint32_t ms);
    uint32_t listDelayMs() const;

    // Serial ports.
    uint32_t addPort(const std::string& name, const std::string& vendorId, const std::string& productId);
    uint32_t removePort(const std::string& name);
    std::vector<Port> ports() const;
    uint32_t setBootloader(const std::string& name, bool bootloader);
    uint32_t schedule(const std::string& name, qdx_Sim_Port_Change_t change, double delaySeconds);

    // Flash failures.
    void flashInject(qdx_Sim_Flash_Step_t step, uint32_t count);
    void flashClear();
    bool flashTake(qdx_Sim_Flash_Step_t step);

    std::shared_ptr<const Scene> scene() const;
    // Takes the scene over; its time starts now.
    void setScene(std::shared_ptr<Scene> scene);

private:
    World();
    void setupDefaults();
    // Carries out the scheduled port changes that are due.
    void applyDue();
    void notifyChange();
    std::string makeUuid(const ChipSpec& chip);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Board>> boards_;
    std::vector<Port> ports_;
    std::shared_ptr<const Scene> scene_;
    qdx_Sim_Change_Callback_t callback_ = nullptr;
    void* callbackUser_ = nullptr;
    uint32_t listDelayMs_ = 0;
    struct Scheduled
    {
        std::string port;
        qdx_Sim_Port_Change_t change;
        double at;
    };
    std::vector<Scheduled> scheduled_;
    uint32_t nextPort_ = 0;
    uint32_t nextUuid_ = 0;
    struct FlashFailure
    {
        bool active = false;
        uint32_t remaining = 0;
    };
    FlashFailure flash_[QDX_SIM_FLASH_STEP_COUNT];
};

} // namespace qdx::sim
