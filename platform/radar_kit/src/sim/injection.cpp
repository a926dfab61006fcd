/*
 * Keeps a list of injected results and hands them out one call at a time. add() appends an entry,
 * and take() picks one by operation and board uuid and uses it up. Threads share the list, so the
 * methods hold mutex_ while they touch it.
 */
#include "injection.h"

#include <algorithm>

namespace qdx::sim
{

void Injection::add(qdx_Sim_Op_t op, const char* uuid, uint32_t code, uint32_t count)
{
    if (op < 0 || op >= QDX_SIM_OP_COUNT)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(Entry{op, uuid ? uuid : "", code, count});
}

void Injection::clear(qdx_Sim_Op_t op)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [op](const Entry& e) { return e.op == op; }),
        entries_.end());
}

void Injection::clearAll()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

uint32_t Injection::take(qdx_Sim_Op_t op, const std::string& uuid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An injection for this very board wins over one for every board.
    auto match = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
    {
        if (it->op != op)
        {
            continue;
        }
        if (!it->uuid.empty() && it->uuid == uuid)
        {
            match = it;
            break;
        }
        if (it->uuid.empty() && match == entries_.end())
        {
            match = it;
        }
    }
    if (match == entries_.end())
    {
        return 0;
    }
    // Copied first, because erasing the entry invalidates match. A count of 2 serves two calls and
    // is then erased; 0 skips the countdown and stays.
    const uint32_t code = match->code;
    if (match->remaining > 0 && --match->remaining == 0)
    {
        entries_.erase(match);
    }
    return code;
}

} // namespace qdx::sim
