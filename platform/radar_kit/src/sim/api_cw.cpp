// Continuous-wave controller on an opened FMCW board.
#include <cmath>

#include "api_support.h"
#include "cw_model.h"
#include "handles.h"
#include "qdx/device_cw.h"
#include "sim_clock.h"

using namespace qdx::sim;

namespace
{

// Runs fn(board) for a controller under its board's mutex after the null
// check, the injected result and the check that the board is still open
// with the session the controller was made on.
template <typename Fn>
uint32_t withController(const qdx_CW_Controller_t* controller, qdx_Sim_Op_t op, const char* function, Fn fn)
{
    if (!controller)
    {
        return report(QDX_ERROR_NULL_POINTER, function, __LINE__);
    }
    Board& board = *controller->board;
    // Asked before the mutex is taken, so an injected result returns without waiting for the
    // board.
    uint32_t code = injected(op, board.uuid);
    if (code != 0)
    {
        // An injected empty result reports success without running fn, so the outputs keep
        // whatever they held before the call.
        return code == QDX_SIM_EMPTY_RESULT ? 0 : report(code, function, __LINE__);
    }
    std::lock_guard<std::mutex> lock(board.mutex);
    // The session comparison catches a board that was closed and opened again: it is open, but a
    // controller made in session 3 does not match session 4.
    if (!board.online() || !board.open || board.session != controller->session)
    {
        return report(QDX_ERROR_COMMUNICATION_LOST, function, __LINE__);
    }
    // The bodies just return a code; reporting happens here, under the name of the public
    // function.
    return report(fn(board), function, __LINE__);
}

// Runs fn() for a controller whose operation needs no board state, without
// the board's mutex, so that it never waits for a frame being captured or
// fetched. The board's reachability and session are atomic; a closed board
// has session 0, which no controller holds, so the session check also
// covers the open flag.
template <typename Fn>
uint32_t withReachableController(const qdx_CW_Controller_t* controller, qdx_Sim_Op_t op, const char* function,
                                 Fn fn)
{
    if (!controller)
    {
        return report(QDX_ERROR_NULL_POINTER, function, __LINE__);
    }
    const Board& board = *controller->board;
    uint32_t code = injected(op, board.uuid);
    if (code != 0)
    {
        return code == QDX_SIM_EMPTY_RESULT ? 0 : report(code, function, __LINE__);
    }
    if (!board.online() || controller->session == 0 || board.session != controller->session)
    {
        return report(QDX_ERROR_COMMUNICATION_LOST, function, __LINE__);
    }
    // fn receives no board, since nothing guarded by the mutex may be touched here.
    return report(fn(), function, __LINE__);
}

// Sets or clears one bit: mask 1 with antenna 1 enabled becomes 3, and disabling antenna 0 then
// leaves 2. The range check comes before the shift, and a refused index leaves the mask as it was.
// Clearing the last antenna is accepted.
uint32_t setAntenna(uint32_t& mask, uint32_t count, uint32_t antenna, int enabled)
{
    if (antenna >= count)
    {
        return QDX_ERROR_DOMAIN;
    }
    mask = enabled ? (mask | (1u << antenna)) : (mask & ~(1u << antenna));
    return 0;
}

double now()
{
    return SimClock::instance().now();
}

} // namespace

// Expects a variable named controller in the calling function. The body is variadic because the
// preprocessor would split it at commas outside parentheses, as in "float lo = 0.0f, hi = 0.0f".
// __func__ is evaluated outside the lambda, so it names the public function.
#define QDX_CW_OP(op, ...)                                                                                   \
    withController(controller, op, __func__, [&](Board & board) -> uint32_t __VA_ARGS__)
// Returns from the function it is used in, before any injected result is considered or lock taken.
#define QDX_CW_NEED(ptr)                                                                                     \
    if (!(ptr))                                                                                              \
    {                                                                                                        \
        return QDX_SIM_REPORT(QDX_ERROR_NULL_POINTER);                                                       \
    }

extern "C"
{

    // Makes a controller bound to the device's board and current session. The output is set to
    // null early, so each later failure, and also an injected empty result, leaves the caller with
    // null and not a stale pointer.
    QDX_API uint32_t qdx_cw_create(qdx_Device_t* device, qdx_CW_Controller_t** controller)
    {
        QDX_CW_NEED(device && controller);
        *controller = nullptr;
        // The board may still be missing at this point, since that check follows, hence the
        // conditional.
        const uint32_t code = injected(QDX_SIM_OP_CW_CREATE, device->board ? device->board->uuid : "");
        if (code == QDX_SIM_EMPTY_RESULT)
        {
            return 0;
        }
        if (code != 0)
        {
            return QDX_SIM_REPORT(code);
        }
        if (!device->board)
        {
            return QDX_SIM_REPORT(QDX_ERROR_DEVICE_REQUIREMENT);
        }
        Board& board = *device->board;
        std::lock_guard<std::mutex> lock(board.mutex);
        if (!board.online() || board.session != device->session)
        {
            return QDX_SIM_REPORT(QDX_ERROR_COMMUNICATION_LOST);
        }
        // Allocated before the board is touched, so a failure here leaves the controller count and
        // the emission as they were.
        auto* handle = newHandle<qdx_CW_Controller_s>(device->board, device->session);
        if (!handle)
        {
            return QDX_ERROR_ALLOCATION;
        }
        // Only the first controller resets the board to the chip's start state. Later ones join
        // with the settings already in force, because the state lives in the board and not in the
        // controller. Emission is switched off before board.cw is replaced, while the old state is
        // still there.
        if (board.cwControllers++ == 0)
        {
            board.setEmission(false, now());
            board.cw = cwStartState(board.chip);
        }
        board.stats.cw_controllers = board.cwControllers;
        *controller = handle;
        return 0;
    }

    // Destroying null is a successful no-op. Otherwise the handle is released whatever code is
    // returned, so the caller must not use it again even after an error.
    QDX_API uint32_t qdx_cw_destroy(qdx_CW_Controller_t* controller)
    {
        if (!controller)
        {
            return 0;
        }
        bool lost = false;
        {
            // The inner scope releases the mutex before the handle, through which the board is
            // reached, is deleted.
            Board& board = *controller->board;
            std::lock_guard<std::mutex> lock(board.mutex);
            // Only noted here; returning now would skip the release below.
            lost = !board.online() || !board.open || board.session != controller->session;
            // The first test keeps the count from dropping below zero. Emission stops only with
            // the last controller, since the others share it.
            if (board.cwControllers > 0 && --board.cwControllers == 0)
            {
                board.setEmission(false, now());
            }
            board.stats.cw_controllers = board.cwControllers;
        }
        // Has to come before the deletion because it reads the board through the controller. An
        // injected result changes the return value, not the release, and takes precedence over a
        // lost session.
        const uint32_t code = injected(QDX_SIM_OP_CW_DESTROY, controller->board->uuid);
        qdx::sim::deleteHandle(controller);
        if (code != 0)
        {
            return code == QDX_SIM_EMPTY_RESULT ? 0 : QDX_SIM_REPORT(code);
        }
        // Destroying after the board was closed is reported, but still releases.
        return lost ? QDX_SIM_REPORT(QDX_ERROR_COMMUNICATION_LOST) : 0;
    }

    QDX_API uint32_t qdx_cw_set_rf_frequency(qdx_CW_Controller_t* controller, uint64_t hz)
    {
        // Both chip limits are themselves allowed, and a refused frequency leaves the old one in
        // place. The other setters follow the same pattern: validate first, then store.
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_RF_FREQUENCY, {
            if (hz < board.chip.minRfHz || hz > board.chip.maxRfHz)
            {
                return QDX_ERROR_DOMAIN;
            }
            board.cw.rfHz = hz;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_rf_frequency(const qdx_CW_Controller_t* controller, uint64_t* hz)
    {
        // Checked outside the operation because the body writes through the pointer
        // unconditionally. If the operation fails, the caller's value is left unchanged.
        QDX_CW_NEED(hz);
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_RF_FREQUENCY, {
            *hz = board.cw.rfHz;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_set_dac(qdx_CW_Controller_t* controller, uint32_t dac)
    {
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_DAC, {
            if (dac < kCwDacMin || dac > kCwDacMax)
            {
                return QDX_ERROR_DOMAIN;
            }
            board.cw.dac = dac;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_dac(const qdx_CW_Controller_t* controller, uint32_t* dac)
    {
        QDX_CW_NEED(dac);
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_DAC, {
            *dac = board.cw.dac;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_set_tx_antenna(qdx_CW_Controller_t* controller, uint32_t antenna, int enabled)
    {
        // The mask belongs to the board, so the change is seen by all controllers of the same
        // session.
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_TX_ANTENNA,
                         { return setAntenna(board.cw.txMask, board.chip.numTx, antenna, enabled); });
    }

    QDX_API uint32_t qdx_cw_get_tx_antenna(const qdx_CW_Controller_t* controller, uint32_t antenna,
                                           int* enabled)
    {
        QDX_CW_NEED(enabled);
        // An index beyond the chip's antennas is an error, not "disabled". With mask 2, antenna 1
        // reads 1 and antenna 0 reads 0.
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_TX_ANTENNA, {
            if (antenna >= board.chip.numTx)
            {
                return QDX_ERROR_DOMAIN;
            }
            *enabled = (board.cw.txMask >> antenna) & 1u;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_set_test_signal(qdx_CW_Controller_t* controller,
                                            const qdx_Device_Test_Signal_Generator_t* config)
    {
        QDX_CW_NEED(config);
        // The negated >= also refuses NaN, which a plain "< 0" test would let through.
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_TEST_SIGNAL, {
            if (config->mode > 4 || !(config->frequency_hz >= 0.0f) ||
                config->frequency_hz > kCwTestFrequencyMax)
            {
                return QDX_ERROR_DOMAIN;
            }
            board.cw.testSignal = *config;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_test_signal(const qdx_CW_Controller_t* controller,
                                            qdx_Device_Test_Signal_Generator_t* config)
    {
        QDX_CW_NEED(config);
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_TEST_SIGNAL, {
            *config = board.cw.testSignal;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_set_rx_antenna(qdx_CW_Controller_t* controller, uint32_t antenna, int enabled)
    {
        // Changing the receive mask also changes how many matrices a frame needs for
        // qdx_cw_capture_frame.
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_RX_ANTENNA,
                         { return setAntenna(board.cw.rxMask, board.chip.numRx, antenna, enabled); });
    }

    QDX_API uint32_t qdx_cw_get_rx_antenna(const qdx_CW_Controller_t* controller, uint32_t antenna,
                                           int* enabled)
    {
        QDX_CW_NEED(enabled);
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_RX_ANTENNA, {
            if (antenna >= board.chip.numRx)
            {
                return QDX_ERROR_DOMAIN;
            }
            *enabled = (board.cw.rxMask >> antenna) & 1u;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_set_num_samples(qdx_CW_Controller_t* controller, uint32_t num_samples)
    {
        // Frames allocated for the old sample count no longer pass the column check in
        // qdx_cw_capture_frame.
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_NUM_SAMPLES, {
            if (num_samples < kCwSamplesMin || num_samples > kCwSamplesMax)
            {
                return QDX_ERROR_DOMAIN;
            }
            board.cw.numSamples = num_samples;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_num_samples(const qdx_CW_Controller_t* controller, uint32_t* num_samples)
    {
        QDX_CW_NEED(num_samples);
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_NUM_SAMPLES, {
            *num_samples = board.cw.numSamples;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_set_adc_config(qdx_CW_Controller_t* controller,
                                           const qdx_Device_ADC_Config_t* config)
    {
        QDX_CW_NEED(config);
        // The permitted sampling rates depend on the other fields of the same record, so the
        // limits are computed from the new config and not from the stored one. The rate is
        // compared only when that computation succeeds.
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_ADC_CONFIG, {
            float lo = 0.0f, hi = 0.0f;
            if (cwSamplingRateLimits(*config, lo, hi) != 0 || config->sample_rate_hz < lo ||
                config->sample_rate_hz > hi)
            {
                return QDX_ERROR_DOMAIN;
            }
            board.cw.adc = *config;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_adc_config(const qdx_CW_Controller_t* controller,
                                           qdx_Device_ADC_Config_t* config)
    {
        QDX_CW_NEED(config);
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_ADC_CONFIG, {
            *config = board.cw.adc;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_set_baseband_config(qdx_CW_Controller_t* controller,
                                                const qdx_Device_Baseband_Config_t* config)
    {
        QDX_CW_NEED(config);
        return QDX_CW_OP(QDX_SIM_OP_CW_SET_BASEBAND_CONFIG, {
            if (!cwBasebandValid(*config))
            {
                return QDX_ERROR_DOMAIN;
            }
            board.cw.baseband = *config;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_baseband_config(const qdx_CW_Controller_t* controller,
                                                qdx_Device_Baseband_Config_t* config)
    {
        QDX_CW_NEED(config);
        return QDX_CW_OP(QDX_SIM_OP_CW_GET_BASEBAND_CONFIG, {
            *config = board.cw.baseband;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_default_config(const qdx_CW_Controller_t* controller,
                                               qdx_CW_Default_Config_t* config)
    {
        QDX_CW_NEED(config);
        // Derived from the chip alone; the settings in force are neither read nor changed.
        return QDX_CW_OP(QDX_SIM_OP_CW_DEFAULT_CONFIG, {
            cwDefaultConfig(board.chip, *config);
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_sampling_rate_limits(const qdx_CW_Controller_t* controller,
                                                     const qdx_Device_ADC_Config_t* config, float* min_hz,
                                                     float* max_hz)
    {
        QDX_CW_NEED(config && min_hz && max_hz);
        // The limits follow from the caller's config, so no board state is needed and the call
        // does not wait behind a running capture.
        return withReachableController(controller, QDX_SIM_OP_CW_SAMPLING_RATE_LIMITS, __func__,
                                       [&]() -> uint32_t
                                       { return cwSamplingRateLimits(*config, *min_hz, *max_hz); });
    }

    // Renders one frame at the later of the current time and the end of the previous capture, so
    // quick successive calls give adjacent frames, not overlapping ones. Each capture moves
    // captureClock on by samples divided by rate: 1000 samples at 1 MHz add 1 ms. The rate is held
    // to at least 1 to avoid a division by zero.
    QDX_API uint32_t qdx_cw_capture_frame(qdx_CW_Controller_t* controller, qdx_Frame_R_t* frame)
    {
        // The controller is checked here as well because renderMutex is reached through it before
        // withController runs its own check.
        QDX_CW_NEED(controller && frame);
        const auto scene = World::instance().scene();
        // Taken before the board's mutex, which QDX_CW_OP locks next. Code that needs both must
        // keep this order, or two threads can deadlock.
        std::lock_guard<std::mutex> render(controller->board->renderMutex);
        // The channel count is the number of set bits in the receive mask; mask &= mask - 1
        // removes the lowest one each time, so 5 becomes 4, then 0, giving 2 channels.
        return QDX_CW_OP(QDX_SIM_OP_CW_CAPTURE_FRAME, {
            uint32_t channels = 0;
            for (uint32_t mask = board.cw.rxMask; mask; mask &= mask - 1)
            {
                ++channels;
            }
            if (channels == 0 || frame->num_rx != channels || !frame->mat)
            {
                // Without a receive antenna there is nothing to capture, and the frame must have
                // exactly one matrix per enabled antenna.
                return QDX_ERROR_INVALID_CONFIG;
            }
            for (uint32_t k = 0; k < channels; ++k)
            {
                if (!frame->mat[k].data || frame->mat[k].rows != 1 ||
                    frame->mat[k].cols != board.cw.numSamples)
                {
                    // All matrices are checked before rendering starts, so a misfit in the last
                    // one does not leave a half-written frame.
                    return QDX_ERROR_INVALID_CONFIG;
                }
            }
            const double t = std::max(now(), board.cw.captureClock);
            renderCwFrame(board.chip, board.cw, *scene, t, board.random, board.echoes, *frame);
            board.cw.captureClock =
                t + board.cw.numSamples / std::max(1.0, double(board.cw.adc.sample_rate_hz));
            ++board.stats.frames_delivered;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_is_emission_active(const qdx_CW_Controller_t* controller, int* active)
    {
        // The output is then set to 0, so a failed call or an injected empty result reads as not
        // emitting.
        QDX_CW_NEED(active);
        *active = 0;
        return QDX_CW_OP(QDX_SIM_OP_CW_IS_EMISSION_ACTIVE, {
            *active = board.cw.emitting ? 1 : 0;
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_start_emission(qdx_CW_Controller_t* controller)
    {
        // Emission is a state of the board: a start or stop through one controller holds for the
        // others too.
        return QDX_CW_OP(QDX_SIM_OP_CW_START_EMISSION, {
            board.setEmission(true, now());
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_stop_emission(qdx_CW_Controller_t* controller)
    {
        return QDX_CW_OP(QDX_SIM_OP_CW_STOP_EMISSION, {
            board.setEmission(false, now());
            return 0;
        });
    }

    QDX_API uint32_t qdx_cw_get_temperature(const qdx_CW_Controller_t* controller, float* celsius)
    {
        // NaN is stored before the operation, so a failed call cannot be mistaken for a reading.
        QDX_CW_NEED(celsius);
        *celsius = NAN;
        return QDX_CW_OP(QDX_SIM_OP_CW_TEMPERATURE, {
            *celsius = static_cast<float>(board.temperature(now()));
            return 0;
        });
    }

    // Succeeds with NaN when the board is not emitting or the antenna is switched off; only an
    // index beyond the chip's transmitters is an error. A DAC value 10 steps below the top takes 2
    // dB off the full level.
    QDX_API uint32_t qdx_cw_get_tx_power(const qdx_CW_Controller_t* controller, uint32_t antenna, float* dbm)
    {
        QDX_CW_NEED(dbm);
        *dbm = NAN;
        return QDX_CW_OP(QDX_SIM_OP_CW_TX_POWER, {
            if (antenna >= board.chip.numTx)
            {
                return QDX_ERROR_DOMAIN;
            }
            if (board.cw.emitting && (board.cw.txMask & (1u << antenna)))
            {
                // Full level at the top DAC value, 0.2 dB less per DAC step.
                *dbm =
                    board.txPower(antenna, 31, now()) - 0.2f * static_cast<float>(kCwDacMax - board.cw.dac);
            }
            return 0;
        });
    }

} // extern "C"
