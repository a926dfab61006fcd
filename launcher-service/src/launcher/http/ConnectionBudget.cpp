#include "launcher/http/ConnectionBudget.h"

#include <thread>

namespace launcher::http
{

namespace
{

constexpr std::chrono::milliseconds kRetryEvery{10};

} // namespace

ConnectionBudget::Slot& ConnectionBudget::Slot::operator=(Slot&& other) noexcept
{
    if (this != &other)
    {
        if (budget_)
            budget_->give();
        budget_ = other.budget_;
        other.budget_ = nullptr;
    }
    return *this;
}

ConnectionBudget::Slot::~Slot()
{
    if (budget_)
        budget_->give();
}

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
    // The place that closing a connection has just freed. A streamed
    // reply may have taken a place meanwhile, so the count can pass the cap
    // by the few takers running at once; refusing here instead would close
    // the very connection the room was made for.
    takeBeyondCap();
    return true;
}

ConnectionBudget::Slot ConnectionBudget::reserve()
{
    // Called by a worker, never by a loop: the wait holds no connection up
    // but the one whose reply needs the place.
    const auto until = std::chrono::steady_clock::now() + roomWait_;
    for (;;)
    {
        if (take())
            return Slot(this);
        if (std::chrono::steady_clock::now() >= until)
            return Slot();
        std::this_thread::sleep_for(kRetryEvery);
    }
}

} // namespace launcher::http
