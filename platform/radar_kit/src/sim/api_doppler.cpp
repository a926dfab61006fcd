// Pulsed Doppler board.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "api_support.h"
#include "doppler_model.h"
#include "handles.h"
#include "qdx/device_doppler.h"
#include "sim_clock.h"

using namespace qdx::sim;

namespace
{

constexpr uint64_t kFifoDepth = 8;
// Added to the frame period to get the longest wait of qdx_velume_next_frame: a period of 0.05 s
// allows 0.15 s.
constexpr double kWaitMargin = 0.1; // s beyond one frame period

// Runs fn with the board's mutex held, after the null check, the injected result and the session
// check. fn must not lock that mutex again. The caller's name is passed in so that errors are
// reported under the public function and not under this helper.
template <typename Fn>
uint32_t withDevice(const qdx_Velume_Device_t* device, qdx_Sim_Op_t op, const char* function, Fn fn)
{
    if (!device)
    {
        return report(QDX_ERROR_NULL_POINTER, function, __LINE__);
    }
    // No test for a missing board: Doppler handles are created only in qdx_velume_open, with a
    // board that was found.
    Board& board = *device->board;
    const uint32_t code = injected(op, board.uuid);
    if (code != 0)
    {
        // An injected empty result returns success without running fn. The caller's output keeps
        // whatever it held, so an operation that needs a recognisable value there must set it
        // beforehand.
        return code == QDX_SIM_EMPTY_RESULT ? 0 : report(code, function, __LINE__);
    }
    std::lock_guard<std::mutex> lock(board.mutex);
    // The session is compared as well as the online state, so a handle left over from an earlier
    // session cannot act on a board that has since been reopened. Both are read under the mutex
    // and hold good while fn runs.
    if (!board.online() || board.session != device->session)
    {
        return report(QDX_ERROR_COMMUNICATION_LOST, function, __LINE__);
    }
    return report(fn(board), function, __LINE__);
}

void fillInfo(const ChipSpec& chip, qdx_Device_Info_t& info)
{
    info = qdx_Device_Info_t{};
    std::snprintf(info.description, sizeof info.description, "%s", chip.description);
    info.min_rf_frequency_hz = chip.minRfHz;
    info.max_rf_frequency_hz = chip.maxRfHz;
    info.num_rx_antennas = chip.numRx;
    info.num_tx_antennas = chip.numTx;
}

} // namespace

// Expects a variable named device in the calling function. The body is variadic because commas in
// it would otherwise split it into several macro arguments. __func__ is expanded outside the
// lambda and so names the public function. The explicit return type lets a body mix a plain 0 with
// error codes.
#define QDX_DOPPLER_OP(op, ...) withDevice(device, op, __func__, [&](Board & board) -> uint32_t __VA_ARGS__)
// Returns from the calling function itself, so it has to stand before any output is written.
// Several pointers can be tested at once by joining them with &&.
#define QDX_DOPPLER_NEED(ptr)                                                                                \
    if (!(ptr))                                                                                              \
    {                                                                                                        \
        return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);                                                       \
    }

extern "C"
{

    QDX_API uint32_t qdx_velume_open(qdx_Velume_Device_t** device)
    {
        QDX_DOPPLER_NEED(device);
        *device = nullptr;
        // The caller names no board; a free Doppler board is looked up. This happens before the
        // injection so that a result can be tied to the board about to be opened. Without a free
        // board an injected result still comes before the "not found" error.
        auto board = World::instance().findFreeBoard(ChipKind::Doppler);
        const uint32_t code = injected(QDX_SIM_OP_VELUME_OPEN, board ? board->uuid : "");
        if (code == QDX_SIM_EMPTY_RESULT)
        {
            // Success with a null device, as in qdx_device_open; the caller has to test the
            // pointer.
            return 0;
        }
        if (code != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        if (!board)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_NOT_FOUND);
        }
        std::lock_guard<std::mutex> lock(board->mutex);
        // The board was found without holding its mutex, so another thread may have opened it, or
        // it may have gone offline, in the meantime. No second board is tried then.
        if (!board->online() || board->open)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_NOT_FOUND);
        }
        // Created before the board is marked open: if the allocation fails, the board stays free.
        auto* handle = newHandle<qdx_Velume_Device_s>(board, nextSession());
        if (!handle)
        {
            return QDX_ERROR_ALLOCATION;
        }
        board->open = true;
        board->session = handle->session;
        board->doppler = DopplerState{};
        board->stats.open_handles = 1;
        *device = handle;
        return 0;
    }

    QDX_API uint32_t qdx_velume_close(qdx_Velume_Device_t* device)
    {
        if (!device)
        {
            return 0;
        }
        Board& board = *device->board;
        {
            // The inner scope releases the mutex before the handle, through which the board is
            // reached, is deleted.
            std::lock_guard<std::mutex> lock(board.mutex);
            // Only the session that owns the board may reset it; closing an outdated handle just
            // frees the handle.
            if (board.session == device->session)
            {
                board.updateThermal(SimClock::instance().now());
                board.doppler = DopplerState{};
                board.open = false;
                board.session = 0;
                board.stats.open_handles = 0;
            }
        }
        // Fetched while the handle still exists, because board refers to an object reached through
        // it. The handle is deleted whatever the result, so an error here does not call for a
        // second close.
        const uint32_t code = injected(QDX_SIM_OP_VELUME_CLOSE, board.uuid);
        deleteHandle(device);
        return code == QDX_SIM_EMPTY_RESULT ? 0 : QDX_SIM_REPORT(code);
    }

    QDX_API uint32_t qdx_velume_get_info(const qdx_Velume_Device_t* device, qdx_Device_Info_t* info)
    {
        QDX_DOPPLER_NEED(info);
        return QDX_DOPPLER_OP(QDX_SIM_OP_VELUME_DEVICE_INFO, {
            fillInfo(board.chip, *info);
            return 0;
        });
    }

    QDX_API uint32_t qdx_velume_get_uuid(const qdx_Velume_Device_t* device, char* uuid)
    {
        QDX_DOPPLER_NEED(device && uuid);
        // Writes up to QDX_DEVICE_UUID_SIZE bytes including the terminator, so the caller's buffer
        // must be that large. Neither the session nor the online state is checked: the uuid can be
        // read after the board has been lost.
        std::snprintf(uuid, QDX_DEVICE_UUID_SIZE, "%s", device->board->uuid.c_str());
        return 0;
    }

    QDX_API uint32_t qdx_velume_set_config(qdx_Velume_Device_t* device, const qdx_Velume_Config_t* config)
    {
        QDX_DOPPLER_NEED(config);
        // The limits are computed only to learn whether the configuration is valid. Each accepted
        // call restarts the frame schedule and counts as an acquisition start, even when the
        // configuration is the same as before.
        return QDX_DOPPLER_OP(QDX_SIM_OP_VELUME_SET_CONFIG, {
            qdx_Velume_Limits_t limits;
            if (!dopplerLimits(*config, limits))
            {
                // Nothing has been changed yet, so a refused configuration leaves the previous one
                // and its running schedule in force.
                return QDX_ERROR_INVALID_CONFIG;
            }
            const double now = SimClock::instance().now();
            board.updateThermal(now);
            board.doppler.configured = true;
            board.doppler.config = *config;
            board.doppler.schedule.restart(now, dopplerFramePeriod(*config));
            ++board.stats.acquisition_starts;
            return 0;
        });
    }

    QDX_API uint32_t qdx_velume_get_config(const qdx_Velume_Device_t* device, qdx_Velume_Config_t* config)
    {
        QDX_DOPPLER_NEED(config);
        return QDX_DOPPLER_OP(QDX_SIM_OP_VELUME_GET_CONFIG, {
            if (!board.doppler.configured)
            {
                // Opening and closing both reset the Doppler state, so this is the answer until
                // the first accepted qdx_velume_set_config of the session.
                return QDX_ERROR_INVALID_CONFIG;
            }
            *config = board.doppler.config;
            return 0;
        });
    }

    QDX_API uint32_t qdx_velume_get_default_config(const qdx_Velume_Device_t* device,
                                                   qdx_Velume_Config_t* config)
    {
        QDX_DOPPLER_NEED(config);
        // The defaults do not depend on the board, but the shared path is used all the same, so a
        // lost board gives an error here too.
        return QDX_DOPPLER_OP(QDX_SIM_OP_VELUME_DEFAULT_CONFIG, {
            (void)board;
            dopplerDefaultConfig(*config);
            return 0;
        });
    }

    QDX_API uint32_t qdx_velume_get_limits(const qdx_Velume_Device_t* device,
                                           const qdx_Velume_Config_t* config, qdx_Velume_Limits_t* limits,
                                           int* ok)
    {
        QDX_DOPPLER_NEED(device && config && limits && ok);
        *ok = 0;
        Board& board = *device->board;
        const uint32_t code = injected(QDX_SIM_OP_VELUME_LIMITS, board.uuid);
        if (code != 0)
        {
            // QDX_SIM_EMPTY_RESULT: the board answers, but without limits.
            return code == QDX_SIM_EMPTY_RESULT ? 0 : QDX_SIM_REPORT(code);
        }
        // Limits follow from the configuration alone: no wait for a frame
        // being fetched (the reachability flags are atomic).
        if (!board.online() || board.session != device->session)
        {
            return QDX_SIM_REPORT(QDX_ERROR_COMMUNICATION_LOST);
        }
        dopplerLimits(*config, *limits);
        *ok = 1;
        return 0;
    }

    QDX_API uint32_t qdx_velume_get_frame_size(const qdx_Velume_Device_t* device, uint32_t* num_pulses,
                                               uint32_t* num_samples)
    {
        QDX_DOPPLER_NEED(device && num_pulses && num_samples);
        // Taken so that both numbers come from the same configuration even if another thread is
        // just setting a new one.
        std::lock_guard<std::mutex> lock(device->board->mutex);
        const DopplerState& d = device->board->doppler;
        if (!d.configured)
        {
            return QDX_SIM_REPORT(QDX_ERROR_INVALID_CONFIG);
        }
        *num_pulses = d.config.num_pulses;
        *num_samples = d.config.num_samples;
        return 0;
    }

    QDX_API uint32_t qdx_velume_next_frame(qdx_Velume_Device_t* device, qdx_Velume_Frame_C_t* frame)
    {
        QDX_DOPPLER_NEED(device && frame);
        Board& board = *device->board;
        const uint32_t injectedCode = injected(QDX_SIM_OP_VELUME_NEXT_FRAME, board.uuid);
        // An injected empty result does not end the call here: the fetch goes on as if nothing had
        // been injected.
        if (injectedCode != 0 && injectedCode != QDX_SIM_EMPTY_RESULT)
        {
            return QDX_SIM_REPORT(injectedCode);
        }
        const auto scene = World::instance().scene();
        SimClock& clock = SimClock::instance();
        double deadline = 0.0;
        std::chrono::steady_clock::time_point realEnd;
        // The time limit depends on the frame period, which may be read only under the mutex. The
        // first pass therefore sets it, and later passes keep it even if the configuration changes
        // during the wait.
        for (bool first = true;; first = false)
        {
            double wakeUp = 0.0;
            {
                // Lock order: renderMutex first, then mutex. renderMutex stays held while the
                // frame is drawn, so two callers cannot use the board's random and echoes members
                // at the same time.
                std::unique_lock<std::mutex> render(board.renderMutex);
                std::unique_lock<std::mutex> lock(board.mutex);
                // Repeated on each pass, since the board can be closed, reopened or lost while
                // this call sleeps without locks. The same goes for the configuration and the fit
                // of the frame below.
                if (!board.online() || board.session != device->session)
                {
                    return QDX_SIM_REPORT(QDX_ERROR_COMMUNICATION_LOST);
                }
                DopplerState& d = board.doppler;
                if (!d.configured || !dopplerFrameFits(d.config, *frame))
                {
                    return QDX_SIM_REPORT(QDX_ERROR_INVALID_CONFIG);
                }
                const double now = clock.now();
                if (first)
                {
                    const double wait = d.schedule.period + kWaitMargin;
                    deadline = now + wait;
                    realEnd = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::duration<double>(wait));
                }
                // Fetching a frame after qdx_velume_stop_acquisition starts the acquisition again
                // with the stored configuration.
                if (!d.schedule.running)
                {
                    board.updateThermal(now);
                    d.schedule.restart(now, dopplerFramePeriod(d.config));
                    ++board.stats.acquisition_starts;
                }
                wakeUp = deadline;
                // A frozen board delivers nothing; wakeUp then stays at the deadline and the call
                // ends in a time-out.
                if (!board.frozen)
                {
                    if (const uint64_t k = d.schedule.nextDue(now, kFifoDepth))
                    {
                        // Recorded before the mutex is released, so that no other caller is given
                        // the same frame.
                        d.schedule.delivered = k;
                        ++board.stats.frames_delivered;
                        const qdx_Velume_Config_t config = d.config;
                        // The wait below ends at dueTime(delivered + 1), so frame k is ready at
                        // dueTime(k) and is drawn for the time one step earlier. Frame 5 is
                        // rendered for dueTime(4).
                        const double due = d.schedule.dueTime(k - 1);
                        // Drawing needs only the copies made above, so other operations on the
                        // board need not wait for it.
                        lock.unlock();
                        renderDopplerFrame(board.chip, config, *scene, due, board.random, board.echoes,
                                           *frame);
                        return 0;
                    }
                    wakeUp = std::min(deadline, d.schedule.dueTime(d.schedule.delivered + 1));
                }
                // Tested after the search for a frame, so one that falls due right at the deadline
                // is still delivered.
                if (now >= deadline)
                {
                    return QDX_SIM_REPORT(QDX_ERROR_FRAME_TIMEOUT);
                }
            }
            const auto realLeft = realEnd - std::chrono::steady_clock::now();
            // Both locks are released before sleeping. With a manually driven clock, a false
            // return ends the call as a time-out; otherwise the loop looks again and the simulated
            // deadline decides.
            if (!clock.sleepUntil(wakeUp, std::chrono::duration_cast<std::chrono::nanoseconds>(realLeft)) &&
                clock.manual())
            {
                return QDX_SIM_REPORT(QDX_ERROR_FRAME_TIMEOUT);
            }
        }
    }

    QDX_API uint32_t qdx_velume_stop_acquisition(qdx_Velume_Device_t* device)
    {
        // The configuration is kept, so the next fetch can resume without a new
        // qdx_velume_set_config.
        return QDX_DOPPLER_OP(QDX_SIM_OP_VELUME_STOP_ACQUISITION, {
            board.updateThermal(SimClock::instance().now());
            board.doppler.schedule.running = false;
            return 0;
        });
    }

    QDX_API uint32_t qdx_velume_get_temperature(const qdx_Velume_Device_t* device, float* celsius)
    {
        QDX_DOPPLER_NEED(celsius);
        *celsius = NAN;
        // The output was set to NAN beforehand, so an injected empty result shows as success with
        // NAN and errors leave no stale reading behind.
        return QDX_DOPPLER_OP(QDX_SIM_OP_VELUME_TEMPERATURE, {
            *celsius = static_cast<float>(board.temperature(SimClock::instance().now()));
            return 0;
        });
    }

} // extern "C"
