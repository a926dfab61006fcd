#include "launcher/http/ConnectionBudget.h"

namespace launcher::http
{

bool ConnectionBudget::tryTake()
{
    size_t now = held_.load();
    do
    {
        if (now >= cap_.load())
            return false;
    } while (!held_.compare_exchange_weak(now, now + 1));
    return true;
}

void ConnectionBudget::give()
{
    --held_;
}

bool ConnectionBudget::take()
{
    if (tryTake())
        return true;
    if (!makeRoom || !makeRoom())
        return false;
    // The place that closing a connection has just freed. Another
    // admission may have taken a place meanwhile, so the count can pass the
    // cap by the few taking at once; refusing here instead would close the
    // very connection the room was made for.
    takeBeyondCap();
    return true;
}

} // namespace launcher::http
