/*
 * Keeps the simulated bench: the plugged boards, their serial ports, the active scene, and the
 * port changes and flash failures that tests arrange. Scheduled changes have no thread of their
 * own; attachedBoards() and ports() apply the due ones before they answer. mutex_ guards these
 * lists and is not recursive, so methods release it before they call another one that locks it,
 * lock a board or run the change callback. Boards are shared with open handles, so removal marks a
 * board as unplugged and leaves its users a valid object.
 */
#include "world.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim_clock.h"

namespace qdx::sim
{
namespace
{

const char* const kBaseboardVendor = "0C7D";
const char* const kBootloaderVendor = "03EB";
const char* const kBootloaderProduct = "6124";

std::string lower(std::string text)
{
    for (char& c : text)
    {
        // tolower() is undefined for negative values, which a plain char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string upper(std::string text)
{
    for (char& c : text)
    {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Accepts either case; addPort() stores upper case, so comparing with the constants above works.
bool isUsbId(const std::string& id)
{
    return id.size() == 4 && std::all_of(id.begin(), id.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Every board kind by default; QDX_SIM_BOARDS narrows it down ("" = none).
std::vector<const ChipSpec*> defaultChips()
{
    std::vector<const ChipSpec*> chips;
    const char* env = std::getenv("QDX_SIM_BOARDS");
    if (!env)
    {
        std::size_t count = 0;
        const ChipSpec* const* all = allChips(count);
        chips.assign(all, all + count);
        return chips;
    }
    std::stringstream list(env);
    std::string name;
    while (std::getline(list, name, ','))
    {
        // Spaces around names are allowed, and an entry left empty is skipped without a message. A
        // name given twice yields two boards of that chip.
        name.erase(std::remove_if(name.begin(), name.end(),
                                  [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                   name.end());
        if (const ChipSpec* chip = chipByName(name))
        {
            chips.push_back(chip);
        }
        else if (!name.empty())
        {
            std::fprintf(stderr, "radar_kit: QDX_SIM_BOARDS names an unknown chip \"%s\"\n", name.c_str());
        }
    }
    return chips;
}

// An unset or empty variable selects the embedded scene quietly; an unreadable file or a bad scene
// is reported first.
std::shared_ptr<Scene> startScene()
{
    if (const char* path = std::getenv("QDX_SIM_SCENE"))
    {
        if (*path)
        {
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            std::string error = file ? "" : "cannot read the file";
            auto scene = file ? Scene::fromJson(text.str(), error) : nullptr;
            if (scene)
            {
                return scene;
            }
            std::fprintf(stderr, "radar_kit: scene %s not loaded (%s); using the embedded scene\n", path,
                         error.c_str());
        }
    }
    return Scene::embeddedDefault();
}

} // namespace

World& World::instance()
{
    static World world;
    return world;
}

World::World()
{
    setupDefaults();
}

// Appends to boards_ and ports_ without clearing them, so reset() empties both first. The scene is
// loaded before the lock is taken, which keeps file access from holding up other threads.
void World::setupDefaults()
{
    auto scene = startScene();
    scene->origin = SimClock::instance().now();
    std::lock_guard<std::mutex> lock(mutex_);
    scene_ = std::move(scene);
    const double now = SimClock::instance().now();
    for (const ChipSpec* chip : defaultChips())
    {
        const std::string uuid = makeUuid(*chip);
        const std::string port = "/dev/ttyACM" + std::to_string(nextPort_++);
        boards_.push_back(std::make_shared<Board>(*chip, uuid, port, now));
        const std::string pid = chip->kind == ChipKind::Doppler ? "1058" : "0251";
        ports_.push_back(Port{port, kBaseboardVendor, pid, pid, uuid, false});
    }
}

// The caller holds mutex_, because the counter changes here. Counting from 0, the first id ends in
// 0001; snprintf cuts a longer text to the buffer.
std::string World::makeUuid(const ChipSpec& chip)
{
    // Board-like identifiers that stay the same from run to run.
    char text[QDX_DEVICE_UUID_SIZE];
    std::snprintf(text, sizeof text, "sim-%s-%04u", lower(chip.name).c_str(), ++nextUuid_);
    return text;
}

std::vector<std::shared_ptr<Board>> World::attachedBoards() const
{
    // Has to run before the lock, because applyDue() takes mutex_ itself, as do the methods it
    // calls.
    const_cast<World*>(this)->applyDue();
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<Board>> result;
    for (const auto& board : boards_)
    {
        // A board whose baseboard sits in its bootloader is not reachable.
        const bool inBootloader =
            std::any_of(ports_.begin(), ports_.end(),
                        [&](const Port& p) { return p.boardUuid == board->uuid && p.bootloader; });
        if (!inBootloader)
        {
            result.push_back(board);
        }
    }
    return result;
}

std::shared_ptr<Board> World::findBoard(const std::string& uuid) const
{
    for (const auto& board : attachedBoards())
    {
        if (board->uuid == uuid)
        {
            return board;
        }
    }
    return nullptr;
}

// Unlike findBoard(), also finds a board whose baseboard is in its bootloader, and leaves due
// changes pending.
std::shared_ptr<Board> World::findPluggedBoard(const std::string& uuid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& board : boards_)
    {
        if (board->uuid == uuid)
        {
            return board;
        }
    }
    return nullptr;
}

// Checks each board under its own mutex, which is released on return, so another thread may open
// the board before the caller does.
std::shared_ptr<Board> World::findFreeBoard(ChipKind kind) const
{
    for (const auto& board : attachedBoards())
    {
        std::lock_guard<std::mutex> lock(board->mutex);
        if (board->chip.kind == kind && board->plugged && !board->open)
        {
            return board;
        }
    }
    return nullptr;
}

// Returns 0 or an error, and sets uuidOut only on success. A null or empty uuid asks for a
// generated one.
uint32_t World::plug(uint32_t shieldType, const char* uuid, std::string& uuidOut)
{
    const ChipSpec* chip = chipByShieldType(shieldType);
    if (!chip)
    {
        return QDX_ERROR_DOMAIN;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string id = uuid && *uuid ? std::string(uuid) : makeUuid(*chip);
        // The size includes the terminator, so the longest id is one character shorter.
        if (id.size() >= QDX_DEVICE_UUID_SIZE)
        {
            return QDX_ERROR_DOMAIN;
        }
        if (std::any_of(boards_.begin(), boards_.end(), [&](const auto& b) { return b->uuid == id; }))
        {
            return QDX_ERROR_DEVICE_BUSY;
        }
        const std::string port = "/dev/ttyACM" + std::to_string(nextPort_++);
        boards_.push_back(std::make_shared<Board>(*chip, id, port, SimClock::instance().now()));
        const std::string pid = chip->kind == ChipKind::Doppler ? "1058" : "0251";
        ports_.push_back(Port{port, kBaseboardVendor, pid, pid, id, false});
        uuidOut = id;
    }
    notifyChange();
    return 0;
}

// Takes the board and its ports off the lists under mutex_, then marks the board under its own
// mutex. Handles keep the Board alive through their shared_ptr, and plugged tells them that it is
// gone.
uint32_t World::unplug(const std::string& uuid)
{
    std::shared_ptr<Board> board;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it =
            std::find_if(boards_.begin(), boards_.end(), [&](const auto& b) { return b->uuid == uuid; });
        if (it == boards_.end())
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        board = *it;
        boards_.erase(it);
        ports_.erase(
            std::remove_if(ports_.begin(), ports_.end(), [&](const Port& p) { return p.boardUuid == uuid; }),
            ports_.end());
    }
    {
        std::lock_guard<std::mutex> lock(board->mutex);
        board->updateThermal(SimClock::instance().now());
        board->plugged = false;
    }
    notifyChange();
    return 0;
}

// Pending changes go too, as they name ports that no longer exist. Swapping the list out lets the
// boards be marked once mutex_ is free.
void World::unplugAll()
{
    std::vector<std::shared_ptr<Board>> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old.swap(boards_);
        ports_.clear();
        scheduled_.clear();
    }
    for (const auto& board : old)
    {
        std::lock_guard<std::mutex> lock(board->mutex);
        board->plugged = false;
    }
    notifyChange();
}

// Restarts the numbering as well, so the first default board gets /dev/ttyACM0 and an id ending in
// 0001. The change callback stays registered and is called once at the end, when the new boards
// are in place.
void World::reset()
{
    {
        std::vector<std::shared_ptr<Board>> old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            old.swap(boards_);
            ports_.clear();
            listDelayMs_ = 0;
            scheduled_.clear();
            nextPort_ = 0;
            nextUuid_ = 0;
            for (FlashFailure& f : flash_)
            {
                f = FlashFailure{};
            }
        }
        for (const auto& board : old)
        {
            std::lock_guard<std::mutex> lock(board->mutex);
            board->plugged = false;
        }
    }
    injection.clearAll();
    // Also ends manual mode. Simulated time is not set back, so setupDefaults() takes the current
    // time as the origin of the scene.
    SimClock::instance().setScale(1.0);
    setupDefaults();
    notifyChange();
}

void World::setChangeCallback(qdx_Sim_Change_Callback_t callback, void* user)
{
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
    callbackUser_ = user;
}

// Copies the callback and calls it without the lock, so it may call back into World. A callback
// replaced meanwhile can still run once with its old user pointer.
void World::notifyChange()
{
    qdx_Sim_Change_Callback_t callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback = callback_;
        user = callbackUser_;
    }
    if (callback)
    {
        callback(user);
    }
}

void World::setListDelayMs(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listDelayMs_ = ms;
}

uint32_t World::listDelayMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return listDelayMs_;
}

// Adds a port without a board, or rewrites the ids of the port of that name and leaves its board
// link as it is.
uint32_t World::addPort(const std::string& name, const std::string& vendorId, const std::string& productId)
{
    if (name.empty() || name.size() >= QDX_SIM_PORT_NAME_SIZE || !isUsbId(vendorId) || !isUsbId(productId))
    {
        return QDX_ERROR_DOMAIN;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(ports_.begin(), ports_.end(), [&](const Port& p) { return p.name == name; });
        if (it == ports_.end())
        {
            ports_.push_back(Port{name, upper(vendorId), upper(productId), upper(productId), "", false});
        }
        else
        {
            it->vendorId = upper(vendorId);
            it->productId = upper(productId);
            it->bootloader = it->vendorId == kBootloaderVendor && it->productId == kBootloaderProduct;
            // The bootloader ids are not kept as the base, so setBootloader() can later restore
            // the normal product id.
            if (!it->bootloader)
            {
                it->baseProductId = it->productId;
            }
        }
    }
    notifyChange();
    return 0;
}

uint32_t World::removePort(const std::string& name)
{
    std::string board;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(ports_.begin(), ports_.end(), [&](const Port& p) { return p.name == name; });
        if (it == ports_.end())
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        board = it->boardUuid;
        ports_.erase(it);
    }
    // Without its baseboard the board is gone as well.
    if (!board.empty() && unplug(board) == 0)
    {
        // unplug() has already notified; the call below is for ports without a board and for
        // boards that were gone before.
        return 0;
    }
    notifyChange();
    return 0;
}

std::vector<Port> World::ports() const
{
    const_cast<World*>(this)->applyDue();
    std::lock_guard<std::mutex> lock(mutex_);
    return ports_;
}

// Switches the USB ids with the mode: a default port with 0C7D:0251 shows 03EB:6124 in the
// bootloader and gets 0251 back from baseProductId. The board is looked up under mutex_ but marked
// after its release.
uint32_t World::setBootloader(const std::string& name, bool bootloader)
{
    std::shared_ptr<Board> board;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(ports_.begin(), ports_.end(), [&](const Port& p) { return p.name == name; });
        if (it == ports_.end())
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        it->bootloader = bootloader;
        it->vendorId = bootloader ? kBootloaderVendor : kBaseboardVendor;
        it->productId = bootloader ? kBootloaderProduct : it->baseProductId;
        for (const auto& b : boards_)
        {
            if (b->uuid == it->boardUuid)
            {
                board = b;
            }
        }
    }
    if (board)
    {
        std::lock_guard<std::mutex> lock(board->mutex);
        board->bootloader = bootloader;
    }
    notifyChange();
    return 0;
}

// The port has to exist now; it may be gone when the change falls due, and the error is then
// ignored. A negative delay counts as 0.
uint32_t World::schedule(const std::string& name, qdx_Sim_Port_Change_t change, double delaySeconds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::none_of(ports_.begin(), ports_.end(), [&](const Port& p) { return p.name == name; }))
    {
        return QDX_ERROR_DEVICE_NOT_FOUND;
    }
    scheduled_.push_back(Scheduled{name, change, SimClock::instance().now() + std::max(0.0, delaySeconds)});
    return 0;
}

// Takes due entries off the list before running them, so a nested call, such as a callback asking
// for ports(), does not run them again. With a change at 5.0 and the clock at 4.9999995, 5.0 >
// 5.0000005 fails and the change runs.
void World::applyDue()
{
    std::vector<Scheduled> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (scheduled_.empty())
        {
            return;
        }
        const double now = SimClock::instance().now();
        // A microsecond of tolerance keeps a clock advanced by exactly the
        // delay from missing the change through rounding.
        auto split = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                           [now](const Scheduled& s) { return s.at > now + 1e-6; });
        due.assign(split, scheduled_.end());
        scheduled_.erase(split, scheduled_.end());
    }
    // Changes run in time order, and those with equal times keep the order they were scheduled in.
    std::stable_sort(due.begin(), due.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.at < b.at; });
    for (const Scheduled& s : due)
    {
        if (s.change == QDX_SIM_PORT_REMOVE)
        {
            removePort(s.port);
        }
        else
        {
            setBootloader(s.port, s.change == QDX_SIM_PORT_TO_BOOTLOADER);
        }
    }
}

void World::flashInject(qdx_Sim_Flash_Step_t step, uint32_t count)
{
    if (step < 0 || step >= QDX_SIM_FLASH_STEP_COUNT)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier injection for the same step, including what was left of its count.
    flash_[step] = FlashFailure{true, count};
}

void World::flashClear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (FlashFailure& f : flash_)
    {
        f = FlashFailure{};
    }
}

bool World::flashTake(qdx_Sim_Flash_Step_t step)
{
    if (step < 0 || step >= QDX_SIM_FLASH_STEP_COUNT)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    FlashFailure& f = flash_[step];
    if (!f.active)
    {
        return false;
    }
    // A count of 2 fails two calls and then turns inactive; 0 skips the countdown and lasts until
    // it is cleared or replaced.
    if (f.remaining > 0 && --f.remaining == 0)
    {
        f.active = false;
    }
    return true;
}

// The shared_ptr keeps a scene alive for its reader even if setScene() replaces it meanwhile.
std::shared_ptr<const Scene> World::scene() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return scene_;
}

// scene must not be null. Its origin is set before it is published, so readers see its people
// start from now.
void World::setScene(std::shared_ptr<Scene> scene)
{
    scene->origin = SimClock::instance().now();
    std::lock_guard<std::mutex> lock(mutex_);
    scene_ = std::move(scene);
}

} // namespace qdx::sim
