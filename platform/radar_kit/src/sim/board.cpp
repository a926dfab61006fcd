#include "board.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace qdx::sim
{

void Thermal::update(double now, bool emitting)
{
    const double dt = now - last_;
    last_ = now;
    if (!(dt > 0.0))
    {
        return;
    }
    const double target = emitting ? kAmbient + kRise : kAmbient;
    celsius_ += (target - celsius_) * (1.0 - std::exp(-dt / kTimeConstant));
}

namespace
{

// A period that arrives as a float (the configuration's field) is meant as
// the decimal it was written as: 0.1f is 0.100000001490116, and a clock
// stepped by 0.1 s fell a whole frame behind it after 67 frames. The
// shortest decimal that reads back as the same float is that decimal.
double intendedPeriod(double period)
{
    const auto single = static_cast<float>(period);
    if (static_cast<double>(single) != period)
    {
        return period;
    }
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof(text), single);
    double decimal = period;
    if (written.ec == std::errc() && std::from_chars(text, written.ptr, decimal).ec == std::errc())
    {
        return decimal;
    }
    return period;
}

} // namespace

void Schedule::restart(double now, double newPeriod)
{
    running = true;
    start = now;
    period = newPeriod > 0.0 ? intendedPeriod(newPeriod) : 0.1;
    delivered = 0;
}

uint64_t Schedule::nextDue(double now, uint64_t depth)
{
    if (!running || now < start)
    {
        return 0;
    }
    // The tolerance keeps a clock advanced by exactly one period from
    // missing the frame through rounding.
    const auto due = static_cast<uint64_t>(std::floor((now - start) / period + 1e-6));
    if (due <= delivered)
    {
        return 0;
    }
    if (due - delivered > depth)
    {
        delivered = due - depth;
    }
    return delivered + 1;
}

Board::Board(const ChipSpec& chip_, std::string uuid_, std::string port_, double now)
    : chip(chip_), uuid(std::move(uuid_)), port(std::move(port_)), random(std::hash<std::string>{}(uuid)),
      thermal_(now)
{
}

float Board::txPower(uint32_t antenna, uint32_t level, double now)
{
    if (txPowerOverride && antenna < 2)
    {
        return txPowerDbm[antenna];
    }
    // About 5 dBm at full level, 0.3 dB less per level step, a small offset
    // per antenna and a drift of -0.02 dB per degree above ambient.
    const double steps = 31.0 - std::min<double>(level, 31.0);
    const double warm = temperature(now) - Thermal::kAmbient;
    return static_cast<float>(5.0 - 0.3 * steps - 0.2 * antenna - 0.02 * warm);
}

void Board::setEmission(bool on, double now)
{
    if (cw.emitting == on)
    {
        return;
    }
    updateThermal(now);
    if (on)
    {
        cw.emissionSince = now;
        ++stats.emission_starts;
    }
    else
    {
        stats.emission_on_time_s += now - cw.emissionSince;
        ++stats.emission_stops;
    }
    cw.emitting = on;
}

} // namespace qdx::sim
