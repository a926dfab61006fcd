// Device list, opening and closing, dummy devices, device queries and the
// device configuration record.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "api_support.h"
#include "handles.h"
#include "qdx/device.h"
#include "sim_clock.h"

using namespace qdx::sim;

namespace qdx::sim
{

// Session numbers start at 1, so 0 is free to mean "no session": closing a board sets its session
// to 0, and dummy devices are created with 0. The counter is atomic because handles of both board
// kinds may be opened from several threads at once, and two handles must not get the same number.
uint64_t nextSession()
{
    static std::atomic<uint64_t> session{0};
    return ++session;
}

} // namespace qdx::sim

namespace
{

// Common start of a query on a device handle: null check, injected result,
// then the board must still be reachable (dummy devices have no board).
// Reachability is read without the board's mutex: a query of the chip does
// not wait for a frame being fetched.
uint32_t beginQuery(const qdx_Device_t* device, qdx_Sim_Op_t op)
{
    if (!device)
    {
        return QDX_ERROR_NULL_POINTER;
    }
    const uint32_t code = injected(op, device->board ? device->board->uuid : std::string());
    if (code != 0)
    {
        // An injected empty result ends the check here with success, before the board is asked
        // whether it is online. The caller then answers from the chip data as usual.
        return code == QDX_SIM_EMPTY_RESULT ? 0 : code;
    }
    if (device->board && !device->board->online())
    {
        return QDX_ERROR_COMMUNICATION_LOST;
    }
    return 0;
}

// Releases the handle whatever happens; the result is not reported.
uint32_t closeDevice(qdx_Device_t* device)
{
    if (!device)
    {
        return 0;
    }
    // The uuid is copied now because the injected result is looked up after the handle is gone.
    const std::string uuid = device->board ? device->board->uuid : "";
    if (device->board)
    {
        Board& board = *device->board;
        std::lock_guard<std::mutex> lock(board.mutex);
        // A handle whose session no longer matches leaves the board untouched. If session 3 has
        // lapsed and the board was opened again as session 4, closing the old handle must not end
        // session 4.
        if (board.session == device->session)
        {
            const double now = SimClock::instance().now();
            board.setEmission(false, now);
            board.updateThermal(now);
            board.fmcw = FmcwState{};
            board.open = false;
            board.session = 0;
            board.stats.open_handles = 0;
        }
    }
    // The lock's scope has ended by now. The board is reached through this handle, so its mutex
    // must not still be held when the handle is deleted.
    deleteHandle(device);
    // A dummy device has no uuid and gets no injected close result. For a real board an injected
    // error is returned although the handle has been released, so the caller must not close it
    // again.
    const uint32_t code = uuid.empty() ? 0 : injected(QDX_SIM_OP_DEVICE_CLOSE, uuid);
    return code == QDX_SIM_EMPTY_RESULT ? 0 : code;
}

void fillDeviceInfo(const ChipSpec& chip, qdx_Device_Info_t& info)
{
    // Clearing the record first leaves no old data in fields that are not set below. snprintf cuts
    // a long description to the buffer and still terminates it.
    info = qdx_Device_Info_t{};
    std::snprintf(info.description, sizeof info.description, "%s", chip.description);
    info.min_rf_frequency_hz = chip.minRfHz;
    info.max_rf_frequency_hz = chip.maxRfHz;
    info.num_rx_antennas = chip.numRx;
    info.num_tx_antennas = chip.numTx;
}

} // namespace

extern "C"
{

    // On any failure after the null check the caller's pointer is null, since it is cleared first
    // and set only at the very end.
    QDX_API uint32_t qdx_device_list_create(qdx_Device_List_t** list)
    {
        if (!list)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        *list = nullptr;
        // The delay is slept in real time, not on the simulated clock. It comes before the boards
        // are collected, so a board attached during the wait is still listed.
        if (const uint32_t delay = World::instance().listDelayMs())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        const uint32_t code = injected(QDX_SIM_OP_DEVICE_LIST_CREATE, "");
        if (code != 0 && code != QDX_SIM_EMPTY_RESULT)
        {
            return QDX_SIM_REPORT(code);
        }
        auto* result = newHandle<qdx_Device_List_s>();
        if (!result)
        {
            return QDX_ERROR_ALLOCATION;
        }
        // An injected empty result yields a valid list with no entries, which the caller must
        // still destroy. Otherwise the entries are copies made now: boards attached or removed
        // later do not change the list.
        if (code != QDX_SIM_EMPTY_RESULT)
        {
            for (const auto& board : World::instance().attachedBoards())
            {
                qdx_Device_List_Entry_t entry{};
                entry.shield_type = board->chip.shieldType;
                std::snprintf(entry.uuid, sizeof entry.uuid, "%s", board->uuid.c_str());
                result->entries.push_back(entry);
            }
        }
        *list = result;
        return 0;
    }

    QDX_API uint32_t qdx_device_list_size(const qdx_Device_List_t* list, uint32_t* size)
    {
        if (!list || !size)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        const uint32_t code = injected(QDX_SIM_OP_DEVICE_LIST_SIZE, "");
        if (code != 0 && code != QDX_SIM_EMPTY_RESULT)
        {
            return QDX_SIM_REPORT(code);
        }
        *size = static_cast<uint32_t>(list->entries.size());
        return 0;
    }

    QDX_API uint32_t qdx_device_list_entry(const qdx_Device_List_t* list, uint32_t index,
                                           qdx_Device_List_Entry_t* entry)
    {
        if (!list || !entry)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        // The uuid is picked before the range check so that a result can be injected for one
        // particular board. An injected error therefore wins over the domain error for a bad
        // index. With 2 entries, indices 0 and 1 are valid and 2 is refused.
        const std::string uuid = index < list->entries.size() ? list->entries[index].uuid : "";
        const uint32_t code = injected(QDX_SIM_OP_DEVICE_LIST_ENTRY, uuid);
        if (code != 0 && code != QDX_SIM_EMPTY_RESULT)
        {
            return QDX_SIM_REPORT(code);
        }
        if (index >= list->entries.size())
        {
            return QDX_SIM_REPORT(QDX_ERROR_DOMAIN);
        }
        *entry = list->entries[index];
        return 0;
    }

    QDX_API uint32_t qdx_device_list_destroy(qdx_Device_List_t* list)
    {
        if (!list)
        {
            return 0;
        }
        // The list is freed before the injected result is fetched, so it is gone even when an
        // error is returned. A null list counts as success.
        deleteHandle(list);
        const uint32_t code = injected(QDX_SIM_OP_DEVICE_LIST_DESTROY, "");
        return code == QDX_SIM_EMPTY_RESULT ? 0 : QDX_SIM_REPORT(code);
    }

    QDX_API uint32_t qdx_device_open(const char* uuid, qdx_Device_t** device)
    {
        if (!uuid || !device)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        *device = nullptr;
        const uint32_t code = injected(QDX_SIM_OP_DEVICE_OPEN, uuid);
        // Success with a null device: after an injected empty result the caller has to test the
        // pointer as well as the code.
        if (code == QDX_SIM_EMPTY_RESULT)
        {
            return 0;
        }
        if (code != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        auto board = World::instance().findBoard(uuid);
        if (!board)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_NOT_FOUND);
        }
        // Only FMCW boards open here; Doppler boards go through qdx_velume_open, which keeps its
        // own handle type and board state.
        if (board->chip.kind != ChipKind::Fmcw)
        {
            return QDX_SIM_REPORT(QDX_ERROR_FIRMWARE_NOT_SUPPORTED);
        }
        // Held from the check of the open flag until it is set. Without it two threads could both
        // find the board free and both open it.
        std::lock_guard<std::mutex> lock(board->mutex);
        if (!board->online())
        {
            return QDX_SIM_REPORT(QDX_ERROR_COMMUNICATION);
        }
        if (board->open)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_BUSY);
        }
        // The handle is made before the board is changed, so a failed allocation leaves the board
        // closed and free for the next attempt.
        auto* handle = newHandle<RadarDeviceBase>(&board->chip, board, nextSession());
        if (!handle)
        {
            return QDX_ERROR_ALLOCATION;
        }
        board->open = true;
        board->session = handle->session;
        // A new session starts unconfigured: qdx_device_set_config has to run before a frame can
        // be fetched.
        board->fmcw = FmcwState{};
        board->stats.open_handles = 1;
        *device = handle;
        return 0;
    }

    QDX_API uint32_t qdx_device_close(qdx_Device_t* device)
    {
        return QDX_SIM_REPORT(closeDevice(device));
    }

    QDX_API qdx_Device_t* qdx_device_create_dummy(uint32_t device_type)
    {
        const ChipSpec* chip = chipByDeviceType(device_type);
        if (!chip)
        {
            QDX_SIM_REPORT(QDX_ERROR_DOMAIN);
            return nullptr;
        }
        // No board and session 0. Such a handle serves the queries that need only chip data;
        // operations that need hardware test for the missing board and return an error.
        return newHandle<RadarDeviceBase>(chip, nullptr, uint64_t{0});
    }

    QDX_API void qdx_device_destroy(qdx_Device_t* device)
    {
        // Leaves the caller's error state as it is.
        closeDevice(device);
    }

    QDX_API uint32_t qdx_device_get_num_rx_antennas(const qdx_Device_t* device)
    {
        const uint32_t code = beginQuery(device, QDX_SIM_OP_DEVICE_NUM_RX_ANTENNAS);
        if (code != 0)
        {
            // The count has no room for an error code, so failure is a count of 0 and the reason
            // goes out through the report macro.
            QDX_SIM_REPORT(code);
            return 0;
        }
        return device->chip->numRx;
    }

    QDX_API uint32_t qdx_device_get_num_tx_antennas(const qdx_Device_t* device)
    {
        const uint32_t code = beginQuery(device, QDX_SIM_OP_DEVICE_NUM_TX_ANTENNAS);
        if (code != 0)
        {
            QDX_SIM_REPORT(code);
            return 0;
        }
        return device->chip->numTx;
    }

    QDX_API uint32_t qdx_device_get_info(const qdx_Device_t* device, qdx_Device_Info_t* info)
    {
        if (!info)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        const uint32_t code = beginQuery(device, QDX_SIM_OP_DEVICE_INFO);
        if (code != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        fillDeviceInfo(*device->chip, *info);
        return 0;
    }

    QDX_API uint32_t qdx_device_get_firmware_info(const qdx_Device_t* device, qdx_Firmware_Info_t* info)
    {
        if (!info)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        const uint32_t code = beginQuery(device, QDX_SIM_OP_DEVICE_FIRMWARE_INFO);
        if (code != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        *info = qdx_Firmware_Info_t{};
        // Version 2.1.0 stands for dummy devices. With a board, the three numbers are replaced
        // under its mutex, so they belong together.
        info->version_major = 2;
        info->version_minor = 1;
        info->version_build = 0;
        if (device->board)
        {
            std::lock_guard<std::mutex> lock(device->board->mutex);
            info->version_major = device->board->firmware[0];
            info->version_minor = device->board->firmware[1];
            info->version_build = device->board->firmware[2];
        }
        std::snprintf(info->description, sizeof info->description, "Radar baseboard HBX9 firmware for %s",
                      device->chip->name);
        return 0;
    }

    QDX_API uint32_t qdx_device_get_type(const qdx_Device_t* device, uint32_t* device_type)
    {
        if (!device_type)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        const uint32_t code = beginQuery(device, QDX_SIM_OP_DEVICE_TYPE);
        if (code != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        *device_type = device->chip->deviceType;
        return 0;
    }

    QDX_API float qdx_devconf_get_bandwidth(const qdx_Device_Config_t* config)
    {
        if (!config)
        {
            QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
            return 0.0f;
        }
        // The frequencies are unsigned, so subtracting a larger lower bound would wrap to a huge
        // value. Equal bounds are valid and give 0, which makes 0 alone no proof of an error.
        if (config->upper_frequency_hz < config->lower_frequency_hz)
        {
            QDX_SIM_REPORT(QDX_ERROR_DOMAIN);
            return 0.0f;
        }
        // Subtract as integers, convert afterwards: near 60 GHz neighbouring floats lie 4096 Hz
        // apart, so converting each bound first would lose precision in the difference.
        return static_cast<float>(config->upper_frequency_hz - config->lower_frequency_hz);
    }

    QDX_API float qdx_devconf_get_center_frequency(const qdx_Device_Config_t* config)
    {
        if (!config)
        {
            QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
            return 0.0f;
        }
        // Midpoint without overflowing 64 bits.
        const uint64_t lo = std::min(config->lower_frequency_hz, config->upper_frequency_hz);
        const uint64_t hi = std::max(config->lower_frequency_hz, config->upper_frequency_hz);
        // Sorting the bounds first keeps hi - lo from wrapping, so swapped bounds are accepted
        // here, unlike in the bandwidth. 58 GHz and 62 GHz give 58 + 4 / 2 = 60 GHz; an odd
        // difference rounds down by half a hertz.
        return static_cast<float>(lo + (hi - lo) / 2);
    }

    QDX_API uint32_t qdx_devconf_get_pulse_repetition_time(const qdx_Device_Config_t* config, float* seconds)
    {
        if (!config || !seconds)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        const uint32_t code = injected(QDX_SIM_OP_PULSE_REPETITION_TIME, "");
        if (code != 0 && code != QDX_SIM_EMPTY_RESULT)
        {
            return QDX_SIM_REPORT(code);
        }
        uint32_t tx = 0;
        // Each step clears the lowest set bit, so the loop runs once per enabled antenna: mask 5
        // becomes 4, then 0, and tx ends at 2.
        for (uint32_t mask = config->tx_mask; mask; mask &= mask - 1)
        {
            ++tx;
        }
        // In TDM mode the transmit antennas take turns, so one antenna repeats only after all have
        // sent. Two antennas at a chirp repetition time of 0.5 ms give 1 ms. Other modes, a single
        // antenna or an empty mask use one slot.
        const uint32_t slots = config->mimo_mode == QDX_MIMO_TDM && tx > 1 ? tx : 1u;
        *seconds = config->chirp_repetition_time_s * static_cast<float>(slots);
        return 0;
    }

} // extern "C"
