// Test control of the simulated boards (qdx/sim.h).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "qdx/device_cw.h"
#include "qdx/device_doppler.h"
#include "qdx/sim.h"
#include "sim_clock.h"
#include "world.h"

using namespace qdx::sim;

// The records the facade and the plug-in read byte by byte.
static_assert(sizeof(qdx_Device_Shield_Type_t) == 4, "shield type is 4 bytes");
// The uuid follows directly after the 4-byte shield type, so a reader stepping through the bytes
// finds it with no padding between them. A field inserted before it stops the build here instead
// of shifting what such a reader sees.
static_assert(offsetof(qdx_Device_List_Entry_t, uuid) == 4, "uuid at byte 4");
static_assert(sizeof(qdx_CW_Default_Config_t) == 128, "CW default record is 128 bytes");
static_assert(offsetof(qdx_CW_Default_Config_t, rf_frequency_hz) == 40, "CW RF at 40");
static_assert(offsetof(qdx_CW_Default_Config_t, sample_rate_hz_min) == 64, "CW sample rate limits at 64");
static_assert(offsetof(qdx_CW_Default_Config_t, adc) == 80, "CW ADC record at 80");
static_assert(offsetof(qdx_CW_Default_Config_t, baseband) == 100, "CW baseband record at 100");
static_assert(offsetof(qdx_CW_Default_Config_t, test_signal) == 116, "CW test signal at 116");
// These sizes tie the CW offsets together: the ADC record at 80 plus 20 bytes gives 100 for the
// baseband record, plus 16 gives 116 for the test signal, and plus 8 gives 124, which leaves four
// bytes up to the record size of 128.
static_assert(sizeof(qdx_Device_ADC_Config_t) == 20 && sizeof(qdx_Device_Baseband_Config_t) == 16 &&
                  sizeof(qdx_Device_Test_Signal_Generator_t) == 8,
              "CW record sizes");
static_assert(offsetof(qdx_Velume_Config_t, baseband_gain) == 6 &&
                  offsetof(qdx_Velume_Config_t, frame_repetition_rate) == 32 &&
                  offsetof(qdx_Velume_Config_t, num_pulses) == 40 &&
                  offsetof(qdx_Velume_Config_t, num_samples) == 44 && sizeof(qdx_Velume_Config_t) == 48,
              "Doppler configuration layout");
static_assert(offsetof(qdx_Velume_Limits_t, pulse_repetition_time_min) == 12 &&
                  sizeof(qdx_Velume_Limits_t) == 28,
              "Doppler limits layout");

namespace
{

// A baseboard's flash holds this much.
constexpr uint32_t kFirmwareImageCapacity = 512 * 1024;

// Returns shared ownership, so a board unplugged by another thread stays alive until the calling
// entry point is done with it. A null uuid gives an empty pointer, which callers treat like an
// unknown board. The board comes back unlocked: take its mutex before touching the guarded fields.
std::shared_ptr<Board> board(const char* uuid)
{
    return uuid ? World::instance().findPluggedBoard(uuid) : nullptr;
}

// Cuts the text to fit and ends it with a zero byte. A caller that wants no message may pass a
// null buffer or a size of 0.
void copyError(const std::string& text, char* error, uint32_t size)
{
    if (error && size > 0)
    {
        std::snprintf(error, size, "%s", text.c_str());
    }
}

// The size must be that of the real buffer behind out, since longer text is cut to it, zero byte
// included. Going through "%s" keeps a percent sign in the text from being read as a format.
void copyText(const std::string& text, char* out, std::size_t size)
{
    std::snprintf(out, size, "%s", text.c_str());
}

} // namespace

extern "C"
{

    QDX_API void qdx_sim_reset(void)
    {
        World::instance().reset();
    }

    QDX_API void qdx_sim_unplug_all(void)
    {
        World::instance().unplugAll();
    }

    // On success the id that the world settled on is written to uuid_out, which must hold
    // QDX_DEVICE_UUID_SIZE bytes or be null. On failure uuid_out stays untouched.
    QDX_API uint32_t qdx_sim_plug(uint32_t shield_type, const char* uuid, char* uuid_out)
    {
        std::string id;
        const uint32_t code = World::instance().plug(shield_type, uuid, id);
        if (code == 0 && uuid_out)
        {
            copyText(id, uuid_out, QDX_DEVICE_UUID_SIZE);
        }
        return code;
    }

    QDX_API uint32_t qdx_sim_unplug(const char* uuid)
    {
        // A null uuid is told apart from an unknown one here, unlike in the calls that go through
        // board(), which answer both with QDX_ERROR_DEVICE_NOT_FOUND.
        return uuid ? World::instance().unplug(uuid) : QDX_ERROR_NULL_POINTER;
    }

    QDX_API void qdx_sim_set_change_callback(qdx_Sim_Change_Callback_t callback, void* user)
    {
        World::instance().setChangeCallback(callback, user);
    }

    QDX_API void qdx_sim_set_list_delay_ms(uint32_t milliseconds)
    {
        World::instance().setListDelayMs(milliseconds);
    }

    QDX_API uint32_t qdx_sim_freeze(const char* uuid, int frozen)
    {
        auto b = board(uuid);
        if (!b)
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        std::lock_guard<std::mutex> lock(b->mutex);
        // Only the change from frozen to running restarts the schedules. Thawing a board that was
        // not frozen must not move its frame times.
        if (b->frozen && !frozen)
        {
            // A thawed board goes on from now instead of delivering a backlog.
            const double now = SimClock::instance().now();
            if (b->fmcw.schedule.running)
            {
                // Restarting sets the start to now and the delivered count to 0, so with a period
                // of 0.1 s the next frame is due 0.1 s after the thaw. Without it, 5 s of freezing
                // would leave 50 frames due at once, limited only by the buffer depth. Passing the
                // period back in keeps it as it is.
                b->fmcw.schedule.restart(now, b->fmcw.schedule.period);
            }
            if (b->doppler.schedule.running)
            {
                b->doppler.schedule.restart(now, b->doppler.schedule.period);
            }
        }
        b->frozen = frozen != 0;
        return 0;
    }

    // A negative antenna ends the override for the whole board and ignores dbm; otherwise dbm
    // replaces the modelled power of that one antenna until then.
    QDX_API uint32_t qdx_sim_set_tx_power(const char* uuid, int antenna, float dbm)
    {
        auto b = board(uuid);
        if (!b)
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        std::lock_guard<std::mutex> lock(b->mutex);
        if (antenna < 0)
        {
            b->txPowerOverride = false;
            return 0;
        }
        // The cast is sound because negative values have already returned. The bound also keeps
        // the index inside txPowerDbm, which has two entries, as the chip table lists at most two
        // transmitters.
        if (static_cast<uint32_t>(antenna) >= b->chip.numTx)
        {
            return QDX_ERROR_DOMAIN;
        }
        // The override flag covers both antennas, so the first override fills in the modelled
        // power of each. Otherwise setting antenna 1 of a two-transmitter chip would make antenna
        // 0 read its stored 0 dBm. The filled-in values no longer follow temperature or level.
        if (!b->txPowerOverride)
        {
            const double now = SimClock::instance().now();
            for (uint32_t a = 0; a < b->chip.numTx && a < 2; ++a)
            {
                // An unconfigured board counts as running at full level, 31. At level 21 and
                // ambient temperature antenna 1 gets 5.0 - 0.3 * 10 - 0.2 = 1.8 dBm.
                b->txPowerDbm[a] =
                    b->txPower(a, b->fmcw.configured ? b->fmcw.config.tx_power_level : 31u, now);
            }
            // Set only after the loop: once the flag is up, txPower() returns the stored array
            // instead of the model.
            b->txPowerOverride = true;
        }
        b->txPowerDbm[antenna] = dbm;
        return 0;
    }

    QDX_API uint32_t qdx_sim_set_firmware_version(const char* uuid, uint32_t major, uint32_t minor,
                                                  uint32_t build)
    {
        auto b = board(uuid);
        if (!b)
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        std::lock_guard<std::mutex> lock(b->mutex);
        b->firmware[0] = major;
        b->firmware[1] = minor;
        b->firmware[2] = build;
        return 0;
    }

    // Size 0 empties the stored image, and data may then be null. An image of exactly 524288 bytes
    // is still accepted.
    QDX_API uint32_t qdx_sim_set_firmware_image(const char* uuid, const void* data, uint32_t size)
    {
        if (!data && size > 0)
        {
            return QDX_ERROR_NULL_POINTER;
        }
        if (size > kFirmwareImageCapacity)
        {
            return QDX_ERROR_DOMAIN;
        }
        auto b = board(uuid);
        if (!b)
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        const char* bytes = static_cast<const char*>(data);
        std::lock_guard<std::mutex> lock(b->mutex);
        b->firmwareImage.assign(bytes, bytes + size);
        return 0;
    }

    // Returns the full image size, not the number of bytes copied: a 300-byte image read with
    // capacity 100 copies 100 and returns 300. Call it with null data to learn the size first. An
    // unknown board and an empty image both give 0.
    QDX_API uint32_t qdx_sim_firmware_image(const char* uuid, void* data, uint32_t capacity)
    {
        auto b = board(uuid);
        if (!b)
        {
            return 0;
        }
        std::lock_guard<std::mutex> lock(b->mutex);
        const size_t copied = std::min<size_t>(capacity, b->firmwareImage.size());
        if (data && copied > 0)
        {
            std::memcpy(data, b->firmwareImage.data(), copied);
        }
        return static_cast<uint32_t>(b->firmwareImage.size());
    }

    QDX_API float qdx_sim_temperature(const char* uuid)
    {
        auto b = board(uuid);
        if (!b)
        {
            return NAN;
        }
        std::lock_guard<std::mutex> lock(b->mutex);
        // Reading is also a write: it integrates the heating model up to now, hence the lock. A
        // board at 25 degrees that has emitted for 120 s, one time constant, reads about 37.6.
        return static_cast<float>(b->temperature(SimClock::instance().now()));
    }

    QDX_API uint32_t qdx_sim_board_stats(const char* uuid, qdx_Sim_Board_Stats_t* stats)
    {
        if (!stats)
        {
            return QDX_ERROR_NULL_POINTER;
        }
        auto b = board(uuid);
        if (!b)
        {
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        std::lock_guard<std::mutex> lock(b->mutex);
        *stats = b->stats;
        if (b->cw.emitting)
        {
            // The stored total grows only when setEmission() switches off, so the running stretch
            // is added to the caller's copy alone. With 3 s stored and 2 s running the caller sees
            // 5 s; adding it to the board's own total would count it again at switch-off.
            stats->emission_on_time_s += SimClock::instance().now() - b->cw.emissionSince;
        }
        return 0;
    }

    QDX_API void qdx_sim_inject_error(qdx_Sim_Op_t op, const char* uuid, uint32_t code, uint32_t count)
    {
        // Entry points collect these results through injected(), which asks the same store by
        // operation and uuid.
        World::instance().injection.add(op, uuid, code, count);
    }

    QDX_API void qdx_sim_clear_error(qdx_Sim_Op_t op)
    {
        World::instance().injection.clear(op);
    }

    QDX_API void qdx_sim_clear_all_errors(void)
    {
        World::instance().injection.clearAll();
    }

    QDX_API void qdx_sim_time_set_scale(double factor)
    {
        SimClock::instance().setScale(factor);
    }

    QDX_API void qdx_sim_time_set_manual(int manual)
    {
        SimClock::instance().setManual(manual != 0);
    }

    QDX_API void qdx_sim_time_advance_ms(double milliseconds)
    {
        SimClock::instance().advance(milliseconds / 1000.0);
    }

    QDX_API double qdx_sim_time_now_s(void)
    {
        return SimClock::instance().now();
    }

    QDX_API void qdx_sim_sleep_ms(double milliseconds)
    {
        SimClock& clock = SimClock::instance();
        // The deadline is fixed once, before the loop, so repeated waits do not lengthen the
        // sleep. In manual mode another thread has to advance the clock, or this call does not
        // return.
        const double deadline = clock.now() + milliseconds / 1000.0;
        // In manual mode the wait lasts until the clock has been advanced.
        while (!clock.sleepUntil(deadline, std::chrono::milliseconds(100)))
        {
        }
    }

    QDX_API uint32_t qdx_sim_scene_load_json(const char* text, char* error, uint32_t error_size)
    {
        if (!text)
        {
            copyError("no scene text", error, error_size);
            return QDX_ERROR_NULL_POINTER;
        }
        std::string message;
        auto scene = Scene::fromJson(text, message);
        if (!scene)
        {
            copyError(message, error, error_size);
            return QDX_ERROR_INVALID_CONFIG;
        }
        // Reached only after the text has parsed, so a bad scene leaves the current one in place.
        World::instance().setScene(std::move(scene));
        // Empties the caller's buffer so that a message from an earlier failure does not linger.
        copyError("", error, error_size);
        return 0;
    }

    QDX_API uint32_t qdx_sim_scene_load_file(const char* path, char* error, uint32_t error_size)
    {
        if (!path)
        {
            copyError("no scene file", error, error_size);
            return QDX_ERROR_NULL_POINTER;
        }
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            copyError(std::string("cannot read ") + path, error, error_size);
            return QDX_ERROR_DEVICE_NOT_FOUND;
        }
        std::stringstream text;
        text << file.rdbuf();
        // The temporary string lives until the call returns. The text is passed as a C string, so
        // parsing ends at the first zero byte in the file.
        return qdx_sim_scene_load_json(text.str().c_str(), error, error_size);
    }

    QDX_API void qdx_sim_scene_load_default(void)
    {
        World::instance().setScene(Scene::embeddedDefault());
    }

    QDX_API uint32_t qdx_sim_port_add(const char* name, const char* vendor_id, const char* product_id)
    {
        if (!name || !vendor_id || !product_id)
        {
            return QDX_ERROR_NULL_POINTER;
        }
        return World::instance().addPort(name, vendor_id, product_id);
    }

    QDX_API uint32_t qdx_sim_port_remove(const char* name)
    {
        return name ? World::instance().removePort(name) : QDX_ERROR_NULL_POINTER;
    }

    // Returns the number of ports that exist, even if fewer fit: with three ports and capacity 2,
    // two records are filled and 3 is returned. Null ports just counts.
    QDX_API uint32_t qdx_sim_port_list(qdx_Sim_Port_t* ports, uint32_t capacity)
    {
        const auto all = World::instance().ports();
        for (uint32_t i = 0; ports && i < capacity && i < all.size(); ++i)
        {
            copyText(all[i].name, ports[i].name, sizeof ports[i].name);
            copyText(all[i].vendorId, ports[i].vendor_id, sizeof ports[i].vendor_id);
            copyText(all[i].productId, ports[i].product_id, sizeof ports[i].product_id);
        }
        return static_cast<uint32_t>(all.size());
    }

    QDX_API uint32_t qdx_sim_board_port(const char* uuid, char* name)
    {
        if (!uuid || !name)
        {
            return QDX_ERROR_NULL_POINTER;
        }
        for (const Port& port : World::instance().ports())
        {
            if (port.boardUuid == uuid)
            {
                copyText(port.name, name, QDX_SIM_PORT_NAME_SIZE);
                return 0;
            }
        }
        return QDX_ERROR_DEVICE_NOT_FOUND;
    }

    QDX_API uint32_t qdx_sim_port_set_bootloader(const char* name, int bootloader)
    {
        return name ? World::instance().setBootloader(name, bootloader != 0) : QDX_ERROR_NULL_POINTER;
    }

    QDX_API uint32_t qdx_sim_port_schedule(const char* name, qdx_Sim_Port_Change_t change, double delay_ms)
    {
        if (!name)
        {
            return QDX_ERROR_NULL_POINTER;
        }
        // The range test relies on QDX_SIM_PORT_TO_BOOTLOADER being the lowest change and
        // QDX_SIM_PORT_REMOVE the highest, so a new one belongs between them.
        if (change < QDX_SIM_PORT_TO_BOOTLOADER || change > QDX_SIM_PORT_REMOVE)
        {
            return QDX_ERROR_DOMAIN;
        }
        return World::instance().schedule(name, change, delay_ms / 1000.0);
    }

    // The reverse lookup of qdx_sim_board_port(). The uuid buffer must hold QDX_DEVICE_UUID_SIZE
    // bytes and is left untouched when no port has the name.
    QDX_API uint32_t qdx_sim_port_board(const char* name, char* uuid)
    {
        if (!name || !uuid)
        {
            return QDX_ERROR_NULL_POINTER;
        }
        for (const Port& port : World::instance().ports())
        {
            if (port.name == name)
            {
                copyText(port.boardUuid, uuid, QDX_DEVICE_UUID_SIZE);
                return 0;
            }
        }
        return QDX_ERROR_DEVICE_NOT_FOUND;
    }

    QDX_API void qdx_sim_flash_inject(qdx_Sim_Flash_Step_t step, uint32_t count)
    {
        World::instance().flashInject(step, count);
    }

    QDX_API void qdx_sim_flash_clear(void)
    {
        World::instance().flashClear();
    }

    QDX_API int qdx_sim_flash_take(qdx_Sim_Flash_Step_t step)
    {
        return World::instance().flashTake(step) ? 1 : 0;
    }

} // extern "C"
