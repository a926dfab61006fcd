#pragma once

#include "launcher/http/AdmissionPolicy.h"
#include "launcher/http/Connection.h"
#include "launcher/http/ConnectionBudget.h"
#include "launcher/http/RequestParser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace launcher::http
{

// The connections of one event loop: their table, their start and stop in
// the loop's epoll and the budget's places, the search for the one a full
// table closes first, and the scan for those past their time. Used under its
// loop's lock.
class ConnectionManager
{
public:
    using Table = std::unordered_map<std::uint64_t, Connection>;
    // The first id; those below name the loop's own descriptors.
    static constexpr std::uint64_t kFirstId = 2;
    // Searches for an idle connection to close. While loops are busy
    // accepting a flood, the oldest connections may be clients whose
    // requests wait unread; each search passes over one such.
    static constexpr int kEvictAttempts = 64;

    ConnectionManager(int epollFd, ConnectionBudget& budget, const AdmissionPolicy& policy)
        : epollFd_(epollFd), budget_(budget), policy_(policy)
    {
    }

    // Takes fd into the table, watched for reading, and gives it its id; the
    // place in the budget is the caller's to have taken.
    Table::value_type& start(int fd, const RequestParser::Limits& limits, std::int64_t deadlineMs);
    // Nullptr once it is closed.
    Connection* find(std::uint64_t id);
    // Closes the connection and gives back its place. abandoned: its reply
    // was not handed to the kernel whole (closed for room, or for a client
    // that stopped taking it), and what the kernel holds of it is dropped.
    void stop(std::uint64_t id, bool abandoned = false);
    // Closes every connection, at the end of serving.
    void stopAll() { table_.clear(); }
    size_t size() const { return table_.size(); }

    // Closes the connections past their deadline, none with a request in
    // work. A reply counts as late only once its client has taken nothing
    // for writeMs.
    void expire(std::int64_t nowMs, std::int64_t writeMs);

    // Which connections a full table closes first (see AdmissionPolicy).
    int evictionRank(const Connection& c, std::int64_t nowMs) const;
    AdmissionPolicy::Key evictionKey(const Connection& c, std::int64_t nowMs) const;
    static AdmissionPolicy::Facts factsOf(const Connection& c);
    // The id and key of the connection a full table closes first; none
    // when every connection is kept.
    std::optional<std::pair<std::uint64_t, AdmissionPolicy::Key>> idlest(std::int64_t nowMs);
    // Counts down wanted by the connections that may be closed; true once
    // it reaches 0.
    bool closable(size_t& wanted, std::int64_t nowMs) const;
    // Closes the connection unless it is kept or has bytes waiting to be
    // read; true when it was closed.
    bool closeIfQuiet(std::uint64_t id);
    // Closes the idlest connection; false when there is none.
    bool evictIdlest();

    // The steady clock the deadlines (ms) and activity times (µs) count in.
    static std::int64_t nowMs();
    static std::int64_t nowUs();

private:
    int epollFd_;
    ConnectionBudget& budget_;
    const AdmissionPolicy& policy_;
    Table table_;
    std::uint64_t nextId_ = kFirstId;
};

} // namespace launcher::http
