#include "launcher/http/ConnectionBudget.h"

namespace launcher::http
{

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
    takeFreed();
    return true;
}

ConnectionBudget::Slot ConnectionBudget::reserve()
{
    return take() ? Slot(this) : Slot();
}

} // namespace launcher::http
