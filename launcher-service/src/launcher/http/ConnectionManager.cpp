#include "launcher/http/ConnectionManager.h"

#include <chrono>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <vector>

namespace launcher::http
{

std::int64_t ConnectionManager::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Finer than the deadlines: connections accepted in one millisecond are
// still told apart when the oldest is closed.
std::int64_t ConnectionManager::nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

ConnectionManager::Table::value_type& ConnectionManager::start(int fd, const RequestParser::Limits& limits,
                                                               std::int64_t deadlineMs)
{
    const std::uint64_t id = nextId_++;
    auto& entry = *table_.try_emplace(id, fd, limits).first;
    Connection& c = entry.second;
    c.lastActive = nowUs();
    c.deadline = deadlineMs;
    c.events = EPOLLIN;
    epoll_event ev{};
    ev.events = c.events;
    ev.data.u64 = id;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    return entry;
}

Connection* ConnectionManager::find(std::uint64_t id)
{
    auto it = table_.find(id);
    return it == table_.end() ? nullptr : &it->second;
}

void ConnectionManager::stop(std::uint64_t id, bool abandoned)
{
    auto it = table_.find(id);
    if (it == table_.end())
        return;
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    if (abandoned)
        it->second.resetOnClose();
    const bool large = it->second.large();
    table_.erase(it);
    budget_.give();
    // A long reply that its client left unread: its memory goes back too.
    if (large)
        ::malloc_trim(0);
}

void ConnectionManager::expire(std::int64_t now, std::int64_t writeMs)
{
    // With whether the reply in hand is given up.
    std::vector<std::pair<std::uint64_t, bool>> late;
    for (auto& [id, c] : table_)
    {
        if (c.state == Connection::State::Working)
            continue;
        // A client that reads slowly may leave the socket unwritable for
        // longer than the deadline while the large send buffer drains: it
        // is cut only once it has taken nothing for that long.
        const bool writing = c.state == Connection::State::Writing;
        if (writing)
        {
            const std::uint64_t taken = c.taken();
            if (taken != c.takenBytes)
                c.noteProgress(now, taken, writeMs);
        }
        if (c.deadline != 0 && now > c.deadline)
            late.emplace_back(id, writing);
    }
    for (const auto& [id, abandoned] : late)
        stop(id, abandoned);
}

AdmissionPolicy::Facts ConnectionManager::factsOf(const Connection& c)
{
    return {c.idle(),
            c.state == Connection::State::Working,
            c.state == Connection::State::Writing,
            c.served > 0,
            c.lastActive,
            c.progressAt,
            c.longestPauseMs};
}

int ConnectionManager::evictionRank(const Connection& c, std::int64_t now) const
{
    return policy_.rank(factsOf(c), now, [&c] { return c.taken() != c.takenBytes; });
}

AdmissionPolicy::Key ConnectionManager::evictionKey(const Connection& c, std::int64_t now) const
{
    return AdmissionPolicy::key(evictionRank(c, now), factsOf(c));
}

std::optional<std::pair<std::uint64_t, AdmissionPolicy::Key>> ConnectionManager::idlest(std::int64_t now)
{
    std::optional<std::pair<std::uint64_t, AdmissionPolicy::Key>> best;
    for (const auto& [id, c] : table_)
    {
        const AdmissionPolicy::Key key = evictionKey(c, now);
        if (std::get<0>(key) < 0)
            continue;
        if (!best || key < best->second)
            best.emplace(id, key);
    }
    return best;
}

bool ConnectionManager::closable(size_t& wanted, std::int64_t now) const
{
    for (const auto& entry : table_)
    {
        if (evictionRank(entry.second, now) >= 0 && --wanted == 0)
            return true;
    }
    return false;
}

bool ConnectionManager::closeIfQuiet(std::uint64_t id)
{
    auto it = table_.find(id);
    if (it == table_.end() || evictionRank(it->second, nowMs()) < 0)
        return false;
    // A request may have arrived that the loop has not read yet: then the
    // connection is in use, not idle.
    int waiting = 0;
    if (::ioctl(it->second.fd, FIONREAD, &waiting) == 0 && waiting > 0)
    {
        it->second.lastActive = nowUs();
        return false;
    }
    // A reply not yet handed to the kernel whole is given up; one that was
    // still reaches its client after the close.
    stop(id, !it->second.idle());
    return true;
}

bool ConnectionManager::evictIdlest()
{
    for (int attempt = 0; attempt < kEvictAttempts; ++attempt)
    {
        const auto idlestNow = idlest(nowMs());
        if (!idlestNow)
            return false;
        if (closeIfQuiet(idlestNow->first))
            return true;
    }
    return false;
}

} // namespace launcher::http
