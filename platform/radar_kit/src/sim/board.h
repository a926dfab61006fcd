// One simulated board: its chip, its state and what it has done. Every
// field below mutex is guarded by it.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chip.h"
#include "qdx/device.h"
#include "qdx/device_cw.h"
#include "qdx/device_doppler.h"
#include "qdx/sim.h"
#include "random.h"
#include "scene.h"

namespace qdx::sim
{

// Lazily integrated first-order heating model: the chip moves towards
// ambient + rise while it emits and back to ambient while it does not.
class Thermal
{
public:
    static constexpr double kAmbient = 25.0;
    static constexpr double kRise = 20.0;
    static constexpr double kTimeConstant = 120.0; // s

    explicit Thermal(double now) : last_(now) {}
    // Integrates up to now with the emission state of the past interval.
    void update(double now, bool emitting);
    double celsius() const { return celsius_; }

private:
    double celsius_ = kAmbient;
    double last_;
};

// Frame pacing of an acquisition: frame k is due at start + k * period.
struct Schedule
{
    bool running = false;
    double start = 0.0;
    double period = 0.1;
    uint64_t delivered = 0; // frames handed out since start

    void restart(double now, double newPeriod);
    // Number of the next frame to deliver or 0 when none is due; drops
    // frames beyond the buffer depth.
    uint64_t nextDue(double now, uint64_t depth);
    double dueTime(uint64_t k) const { return start + static_cast<double>(k) * period; }
};

struct FmcwState
{
    bool configured = false;
    qdx_Device_Config_t config{};
    Schedule schedule;
};

struct CwState
{
    uint64_t rfHz = 60500000000ull;
    uint32_t dac = 50;
    uint32_t txMask = 0;
    uint32_t rxMask = 0;
    qdx_Device_Test_Signal_Generator_t testSignal{0, 1000.0f};
    uint32_t numSamples = 256;
    qdx_Device_ADC_Config_t adc{1000000, 0, 0, 0, 0};
    qdx_Device_Baseband_Config_t baseband{0, 0, 0, 0};
    bool emitting = false;
    double emissionSince = 0.0;
    double captureClock = 0.0; // simulated time of the last capture's end
};

struct DopplerState
{
    bool configured = false;
    qdx_Velume_Config_t config{};
    Schedule schedule;
};

class Board
{
public:
    Board(const ChipSpec& chip, std::string uuid, std::string port, double now);

    const ChipSpec& chip;
    const std::string uuid;
    const std::string port;

    mutable std::mutex mutex;
    // Written under mutex; also read without it, by the queries that need
    // only the chip and a reachable board, so they never wait for a fetch.
    std::atomic<bool> plugged{true};
    std::atomic<bool> bootloader{false}; // baseboard in its bootloader: the chip is unreachable
    bool open = false;
    std::atomic<uint64_t> session{0}; // of the handle that has the board open
    bool frozen = false;
    uint32_t firmware[3] = {2, 1, 0};
    std::vector<char> firmwareImage; // last written by a flash run
    bool txPowerOverride = false;
    float txPowerDbm[2] = {0.0f, 0.0f};

    FmcwState fmcw;
    CwState cw;
    DopplerState doppler;
    uint32_t cwControllers = 0;

    qdx_Sim_Board_Stats_t stats{};
    // One frame is rendered at a time: random and echoes are guarded by
    // renderMutex, taken before mutex. A fetch renders with mutex released,
    // so that the board's other operations do not wait for its frames.
    std::mutex renderMutex;
    Random random;
    std::vector<Echo> echoes; // scratch of the frame renderers

    bool online() const { return plugged && !bootloader; }
    bool emitting() const { return fmcw.schedule.running || cw.emitting || doppler.schedule.running; }
    // Brings the temperature up to now; call before any state change that
    // alters emitting().
    void updateThermal(double now) { thermal_.update(now, emitting()); }
    double temperature(double now)
    {
        updateThermal(now);
        return thermal_.celsius();
    }
    // Output power of a Tx antenna at a Tx power level (31 = full power).
    float txPower(uint32_t antenna, uint32_t level, double now);

    void setEmission(bool on, double now);

private:
    Thermal thermal_;
};

} // namespace qdx::sim
