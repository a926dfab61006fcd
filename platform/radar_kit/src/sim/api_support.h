// Shared steps of the C entry points: argument checks, injected results,
// error reporting.
#pragma once

#include <cstdint>
#include <string>

#include "qdx/error.h"
#include "qdx/sim.h"
#include "world.h"

namespace qdx::sim
{

// Records a failure in the error state (with the entry point's location)
// and passes the code on; 0 passes through untouched.
inline uint32_t report(uint32_t code, const char* function, uint32_t line)
{
    if (code != 0)
    {
        qdx_error_set_internal(__FILE__, function, line, code);
    }
    return code;
}

inline uint32_t injected(qdx_Sim_Op_t op, const std::string& uuid)
{
    return World::instance().injection.take(op, uuid);
}

// The simulated chip answers a new session number on every open, so
// controllers made on an earlier session notice that theirs is gone.
uint64_t nextSession();

} // namespace qdx::sim

#define QDX_SIM_REPORT(code) ::qdx::sim::report((code), __func__, static_cast<uint32_t>(__LINE__))
