#pragma once
// The simulation as a test of boards wants it: reset, the environment's
// boards unplugged and only the test's own plugged, so that a test depends
// neither on the environment nor on the test that ran before it.

#include <Radar/Common/RadarEventCode.h>

#include "qdx/sim.h"

#include <QMetaType>

#include <cstdint>
#include <initializer_list>

namespace RadarTest
{
struct SimBoard
{
    uint32_t shieldType;
    const char* uuid;
};

// Resets the simulation and plugs exactly the given boards. The event code
// is registered for the queued connections of the classes under test.
inline void plugOnly(std::initializer_list<SimBoard> boards)
{
    qRegisterMetaType<RadarEventCode>("RadarEventCode");
    qdx_sim_reset();
    qdx_sim_unplug_all();
    for (const SimBoard& board : boards)
        qdx_sim_plug(board.shieldType, board.uuid, nullptr);
}

// What the simulation counted for the board.
inline qdx_Sim_Board_Stats_t stats(const char* uuid)
{
    qdx_Sim_Board_Stats_t result{};
    qdx_sim_board_stats(uuid, &result);
    return result;
}

// Undoes what a test did to the simulation: injections, time scale, boards.
inline void resetSimulation()
{
    qdx_sim_clear_all_errors();
    qdx_sim_reset();
}
} // namespace RadarTest
