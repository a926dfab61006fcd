// Injected results per operation, consumed by the API entry points.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qdx/sim.h"

namespace qdx::sim
{

class Injection
{
public:
    void add(qdx_Sim_Op_t op, const char* uuid, uint32_t code, uint32_t count);
    void clear(qdx_Sim_Op_t op);
    void clearAll();

    // The injected code for a call of op on the board uuid (empty for calls
    // without a board), or 0 when the call is to run normally. Consumes one
    // count of a limited injection.
    uint32_t take(qdx_Sim_Op_t op, const std::string& uuid);

private:
    struct Entry
    {
        qdx_Sim_Op_t op;
        std::string uuid; // empty: any board
        uint32_t code;
        uint32_t remaining; // 0: until cleared
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace qdx::sim
