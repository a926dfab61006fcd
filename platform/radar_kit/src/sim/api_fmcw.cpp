// FMCW operations: metrics, limits, configuration, frames, temperature, Tx
// power and the default application configurations.
#include <chrono>
#include <cmath>

#include "api_support.h"
#include "fmcw_model.h"
#include "fmcw_render.h"
#include "handles.h"
#include "qdx/device_fmcw.h"
#include "sim_clock.h"

using namespace qdx::sim;

namespace
{

constexpr uint64_t kFifoDepth = 8;

// Null check and injected result of an operation on a device handle.
// Returns true when the operation is to go on; code holds the result else.
bool admit(const qdx_Device_t* device, qdx_Sim_Op_t op, uint32_t& code)
{
    if (!device)
    {
        code = QDX_ERROR_NULL_POINTER;
        return false;
    }
    // A dummy device has no uuid to offer, but results can be injected for its operations too.
    code = injected(op, device->board ? device->board->uuid : std::string());
    if (code == QDX_SIM_EMPTY_RESULT)
    {
        // False with code 0 means the operation is finished and successful without having done
        // anything. Callers return the code at once and leave their outputs as they are.
        code = 0;
        return false;
    }
    return code == 0;
}

// The board behind a real (non-dummy) handle must still be reachable. The
// flags are atomic: the operations that need only the chip call it without
// the board's mutex, so that they never wait for a frame being fetched;
// the others hold the mutex, to act on the answer with the board's state.
uint32_t reachable(const qdx_Device_t* device)
{
    // Dereferences the board, so callers must have dealt with dummy devices first. Comparing
    // sessions turns away a handle whose board has since been closed or opened again.
    return device->board->online() && device->board->session == device->session
               ? 0u
               : QDX_ERROR_COMMUNICATION_LOST;
}

uint32_t waitFrameTimeout(uint32_t timeoutMs)
{
    SimClock& clock = SimClock::instance();
    // The same length is given twice, as a point on the simulated clock in seconds and as a span
    // of real time: 250 ms becomes now + 0.25 s and 250 ms. The result is a time-out however the
    // sleep ends.
    clock.sleepUntil(clock.now() + timeoutMs / 1000.0, std::chrono::milliseconds(timeoutMs));
    return QDX_ERROR_FRAME_TIMEOUT;
}

} // namespace

extern "C"
{

    QDX_API uint32_t qdx_device_get_metrics_limits(const qdx_Device_t* device, const qdx_Metrics_t* metrics,
                                                   qdx_Metrics_Limits_t* limits)
    {
        if (!metrics || !limits)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_METRICS_LIMITS, code))
        {
            return QDX_SIM_REPORT(code);
        }
        // Dummy devices skip this test, because the limits need nothing but the chip data. The
        // assignment inside the condition keeps the error for the return below.
        if (device->board && (code = reachable(device)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        metricsLimits(*device->chip, *metrics, *limits);
        return 0;
    }

    QDX_API uint32_t qdx_device_translate_metrics(const qdx_Device_t* device, const qdx_Metrics_t* metrics,
                                                  qdx_Device_Config_t* config)
    {
        if (!metrics || !config)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_TRANSLATE_METRICS, code))
        {
            return QDX_SIM_REPORT(code);
        }
        if (device->board && (code = reachable(device)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        // Whatever error the translation gives is passed on, so the caller has to check the code
        // before using config.
        return QDX_SIM_REPORT(translateMetrics(*device->chip, *metrics, *config));
    }

    QDX_API uint32_t qdx_device_translate_config_to_metrics(const qdx_Device_t* device,
                                                            const qdx_Device_Config_t* config,
                                                            qdx_Metrics_t* metrics)
    {
        if (!config || !metrics)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_TRANSLATE_CONFIG, code))
        {
            return QDX_SIM_REPORT(code);
        }
        // The conversion uses the configuration alone. The handle matters only for the null check
        // and the injected result, so this works the same for dummy devices and for boards that
        // have been lost.
        return QDX_SIM_REPORT(configToMetrics(*config, *metrics));
    }

    QDX_API uint32_t qdx_device_set_config(qdx_Device_t* device, const qdx_Device_Config_t* config)
    {
        if (!config)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_SET_CONFIG, code))
        {
            return QDX_SIM_REPORT(code);
        }
        // Checked before the test for a board, so a dummy device can be used to validate a
        // configuration: a bad one gives its own error, a good one gives
        // QDX_ERROR_DEVICE_REQUIREMENT. The check needs no board state and so runs before the
        // lock.
        if ((code = checkConfig(*device->chip, *config)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        if (!device->board)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_REQUIREMENT);
        }
        Board& board = *device->board;
        std::lock_guard<std::mutex> lock(board.mutex);
        // Asked under the mutex, so that the handle cannot be closed between this answer and the
        // changes below.
        if ((code = reachable(device)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        const double now = SimClock::instance().now();
        // The thermal state is brought up to date before the schedule changes, with the same now
        // that the schedule starts from.
        board.updateThermal(now);
        board.fmcw.configured = true;
        board.fmcw.config = *config;
        // The schedule starts afresh on each accepted call, even for an identical configuration,
        // and the acquisition counts as running without a separate start call.
        board.fmcw.schedule.restart(now, config->frame_repetition_time_s);
        ++board.stats.acquisition_starts;
        return 0;
    }

    QDX_API uint32_t qdx_device_get_config(const qdx_Device_t* device, qdx_Device_Config_t* config)
    {
        if (!config)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_GET_CONFIG, code))
        {
            return QDX_SIM_REPORT(code);
        }
        if (!device->board)
        {
            // A dummy device cannot store a configuration, so it answers like a board that was
            // never configured.
            return QDX_SIM_REPORT(QDX_ERROR_INVALID_CONFIG);
        }
        std::lock_guard<std::mutex> lock(device->board->mutex);
        if ((code = reachable(device)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        // Opening a board clears its FMCW state, so a configuration from an earlier session is not
        // visible here.
        if (!device->board->fmcw.configured)
        {
            return QDX_SIM_REPORT(QDX_ERROR_INVALID_CONFIG);
        }
        *config = device->board->fmcw.config;
        return 0;
    }

    QDX_API uint32_t qdx_device_get_chirp_time(const qdx_Device_t* device, const qdx_Device_Config_t* config,
                                               float* seconds)
    {
        if (!config || !seconds)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_CHIRP_TIME, code))
        {
            return QDX_SIM_REPORT(code);
        }
        // The rate is the divisor below. The time is the sample count divided by the rate: 64
        // samples at 2 MHz take 32 microseconds. The configuration is not otherwise checked, and
        // the board is not consulted.
        if (config->sample_rate_hz == 0)
        {
            return QDX_SIM_REPORT(QDX_ERROR_INVALID_CONFIG);
        }
        *seconds =
            static_cast<float>(static_cast<double>(config->num_samples_per_chirp) / config->sample_rate_hz);
        return 0;
    }

    // Waits until a frame is due, the time runs out or the board is lost. A time-out of 0 polls:
    // the loop body runs once and returns either a frame that is already due or a time-out.
    QDX_API uint32_t qdx_device_next_frame_timeout(qdx_Device_t* device, qdx_Frame_R_t* frame,
                                                   uint32_t timeout_ms)
    {
        if (!frame)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        uint32_t code = 0;
        // An injected empty result returns success here with the frame untouched, whereas
        // qdx_velume_next_frame goes on to fetch a real one.
        if (!admit(device, QDX_SIM_OP_NEXT_FRAME, code))
        {
            // An injected time-out takes its time like a real one.
            return QDX_SIM_REPORT(code == QDX_ERROR_FRAME_TIMEOUT ? waitFrameTimeout(timeout_ms) : code);
        }
        if (!device->board)
        {
            return QDX_SIM_REPORT(QDX_ERROR_INVALID_CONFIG);
        }
        Board& board = *device->board;
        // Fetched once before the loop, so the frame is drawn from the scene that was current when
        // the call began.
        const auto scene = World::instance().scene();
        SimClock& clock = SimClock::instance();
        // The limit is fixed on entry, before the locks are taken, so waiting for another caller's
        // frame to be drawn uses up part of it. It is kept twice: deadline on the simulated clock
        // and realEnd in real time, for the sleep below.
        const double deadline = clock.now() + timeout_ms / 1000.0;
        const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;)
        {
            double wakeUp = deadline;
            {
                // renderMutex is taken before mutex, in the same order as for Doppler boards; the
                // opposite order in another place could deadlock. It is held until the frame is
                // drawn and so keeps fetches from the same board apart.
                std::unique_lock<std::mutex> render(board.renderMutex);
                std::unique_lock<std::mutex> lock(board.mutex);
                // Has to be asked again on each pass, because no lock is held during the sleep and
                // the session may have ended meanwhile.
                if ((code = reachable(device)) != 0)
                {
                    return QDX_SIM_REPORT(code);
                }
                // The caller's frame must match the configuration now in force. If another thread
                // sets a different one during the wait, the call fails here instead of drawing
                // into a frame of the wrong shape.
                if (!board.fmcw.configured || !fmcwFrameFits(board.fmcw.config, *frame))
                {
                    return QDX_SIM_REPORT(QDX_ERROR_INVALID_CONFIG);
                }
                const double now = clock.now();
                Schedule& schedule = board.fmcw.schedule;
                if (!schedule.running)
                {
                    // The acquisition resumes by itself after a stop.
                    board.updateThermal(now);
                    schedule.restart(now, board.fmcw.config.frame_repetition_time_s);
                    ++board.stats.acquisition_starts;
                }
                // While the board is frozen no frame is looked for and wakeUp remains the
                // deadline, so the caller sees a time-out.
                if (!board.frozen)
                {
                    // Zero means that no frame is due yet; otherwise k is the number of the frame
                    // to deliver.
                    if (const uint64_t k = schedule.nextDue(now, kFifoDepth))
                    {
                        schedule.delivered = k;
                        ++board.stats.frames_delivered;
                        // Copied while the mutex is held: once it is released, another thread may
                        // change the board's configuration and schedule during drawing.
                        const qdx_Device_Config_t config = board.fmcw.config;
                        // Frame k is drawn for the moment one step before it falls due, so the
                        // first frame shows the scene at dueTime(0).
                        const double due = schedule.dueTime(k - 1);
                        // Only the state mutex is released, so stopping or reading the temperature
                        // need not wait for the drawing. renderMutex still guards the random and
                        // echoes members.
                        lock.unlock();
                        renderFmcwFrame(board.chip, config, *scene, due, board.random, board.echoes, *frame);
                        return 0;
                    }
                    // Sleeps to the next frame or to the deadline, whichever comes first. With 4
                    // frames delivered the target is dueTime(5).
                    wakeUp = std::min(deadline, schedule.dueTime(schedule.delivered + 1));
                }
                // Comes after the search, so a frame due exactly at the deadline is delivered and
                // not lost to a time-out.
                if (now >= deadline)
                {
                    return QDX_SIM_REPORT(QDX_ERROR_FRAME_TIMEOUT);
                }
            }
            const auto realLeft = realEnd - std::chrono::steady_clock::now();
            // The locks have gone out of scope, so the board can be used or closed during the
            // sleep. If it returns false on a manually driven clock, the call gives up; on a
            // running clock the loop goes round and compares with the deadline again.
            if (!clock.sleepUntil(wakeUp, std::chrono::duration_cast<std::chrono::nanoseconds>(realLeft)) &&
                clock.manual())
            {
                return QDX_SIM_REPORT(QDX_ERROR_FRAME_TIMEOUT);
            }
        }
    }

    QDX_API uint32_t qdx_device_stop_acquisition(qdx_Device_t* device, int* stopped)
    {
        if (!stopped)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        *stopped = 0;
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_STOP_ACQUISITION, code))
        {
            // stopped is already 0 here, so after an injected empty result the code says success
            // while stopped tells that nothing was stopped.
            return QDX_SIM_REPORT(code);
        }
        if (!device->board)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_REQUIREMENT);
        }
        Board& board = *device->board;
        std::lock_guard<std::mutex> lock(board.mutex);
        if ((code = reachable(device)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        board.updateThermal(SimClock::instance().now());
        // Only the running flag changes. The configuration stays, and the next fetch restarts the
        // schedule. Stopping an acquisition that is already stopped succeeds too and sets stopped
        // to 1 again.
        board.fmcw.schedule.running = false;
        *stopped = 1;
        return 0;
    }

    QDX_API uint32_t qdx_device_get_temperature(const qdx_Device_t* device, float* celsius)
    {
        if (!celsius)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        *celsius = NAN;
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_TEMPERATURE, code))
        {
            return QDX_SIM_REPORT(code);
        }
        // A dummy device has nothing to measure and reports the ambient temperature of the thermal
        // model as a success.
        if (!device->board)
        {
            *celsius = static_cast<float>(Thermal::kAmbient);
            return 0;
        }
        std::lock_guard<std::mutex> lock(device->board->mutex);
        // On failure celsius keeps the NAN set above, so a caller that overlooks the code does not
        // get a plausible reading.
        if ((code = reachable(device)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        *celsius = static_cast<float>(device->board->temperature(SimClock::instance().now()));
        return 0;
    }

    QDX_API uint32_t qdx_device_get_tx_power(const qdx_Device_t* device, uint32_t antenna, float* dbm)
    {
        if (!dbm)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        *dbm = NAN;
        uint32_t code = 0;
        if (!admit(device, QDX_SIM_OP_TX_POWER, code))
        {
            return QDX_SIM_REPORT(code);
        }
        // Antennas count from 0: a chip with 2 accepts 0 and 1. This comes before the test for a
        // board, so a dummy device still tells a bad index from missing hardware.
        if (antenna >= device->chip->numTx)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DOMAIN);
        }
        if (!device->board)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_REQUIREMENT);
        }
        Board& board = *device->board;
        std::lock_guard<std::mutex> lock(board.mutex);
        if ((code = reachable(device)) != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        // Before the first configuration of the session there is no level to read, and 31 is used
        // instead.
        const uint32_t level = board.fmcw.configured ? board.fmcw.config.tx_power_level : 31u;
        *dbm = board.txPower(antenna, level, SimClock::instance().now());
        return 0;
    }

    QDX_API uint32_t qdx_device_get_default_application_config(uint32_t device_type, uint32_t application,
                                                               qdx_Device_Config_t* config)
    {
        if (!config)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        // No device handle is needed, so the injection is not tied to a board. Any application
        // other than segmentation is looked up under the presence sensing operation; whether the
        // value is a valid one is left to defaultApplicationConfig. An injected empty result is
        // treated as no injection.
        const uint32_t code =
            injected(application == QDX_APPLICATION_SEGMENTATION ? QDX_SIM_OP_SEGMENTATION_DEFAULT_CONFIG
                                                                 : QDX_SIM_OP_PRESENCE_SENSING_DEFAULT_CONFIG,
                     "");
        if (code != 0 && code != QDX_SIM_EMPTY_RESULT)
        {
            return QDX_SIM_REPORT(code);
        }
        const ChipSpec* chip = chipByDeviceType(device_type);
        if (!chip)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DOMAIN);
        }
        return QDX_SIM_REPORT(defaultApplicationConfig(*chip, application, *config));
    }

    QDX_API uint32_t qdx_device_get_presence_sensing_default_config(uint32_t device_type,
                                                                    const qdx_Device_Config_t* device_config,
                                                                    qdx_PresenceSensing_Config_t* config)
    {
        if (!config)
        {
            return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);
        }
        const uint32_t code = injected(QDX_SIM_OP_PRESENCE_SENSING_DEFAULT_CONFIG, "");
        if (code != 0 && code != QDX_SIM_EMPTY_RESULT)
        {
            return QDX_SIM_REPORT(code);
        }
        // The device type must be known even if the caller supplies a device configuration and the
        // chip is then not used any further.
        const ChipSpec* chip = chipByDeviceType(device_type);
        if (!chip)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DOMAIN);
        }
        // Built in a local record and copied out only at the end, so the caller's config stays
        // unchanged on any error.
        qdx_PresenceSensing_Config_t out{};
        out.macro_threshold_db = QDX_PRESENCE_SENSING_DEFAULT_MACRO_THRESHOLD_DB;
        out.micro_threshold_db = QDX_PRESENCE_SENSING_DEFAULT_MICRO_THRESHOLD_DB;
        out.min_detection_range_m = 0.3f;
        out.max_detection_range_m = 5.0f;
        out.range_hysteresis_percentage = 10.0f;
        out.presence_confirm_count = 2;
        out.absence_confirm_count = 10;
        // A configuration with 0 samples per chirp counts as not given, just like a null pointer,
        // and the chip's presence sensing default takes its place. One with samples is copied as
        // it is, without a check against the chip.
        if (device_config && device_config->num_samples_per_chirp != 0)
        {
            out.device_config = *device_config;
        }
        else if (const uint32_t c =
                     defaultApplicationConfig(*chip, QDX_APPLICATION_PRESENCE_SENSING, out.device_config))
        {
            return QDX_SIM_REPORT(c);
        }
        *config = out;
        return 0;
    }

} // extern "C"
