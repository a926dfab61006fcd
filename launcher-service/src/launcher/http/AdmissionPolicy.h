#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace launcher::http
{

// Which connections a full table may close to admit a new one, and which of
// them first. It knows no socket: the transport tells it what it knows of
// each connection and asks the kernel only what the policy asks.
class AdmissionPolicy
{
public:
    // An idle connection is not closed to make room before it has been idle
    // this long. A program that reopens every connection closed turns a full
    // table over within tens of milliseconds, faster than a client on a busy
    // machine may send its request after its connect, or its next one after
    // a reply. Until a connection may be closed, new ones wait in the listen
    // queue, their requests with them.
    static constexpr std::int64_t kGraceMs = 1000;
    // A reply whose client has taken nothing for this long, and for twice
    // the longest pause the client made before in taking it, may be closed.
    // The time shrinks as the listen queue grows, so that the table turns
    // over within about a second however many wait (a client's first pause
    // cannot be told from a stall), but never below kMinStalledMs.
    static constexpr std::int64_t kStalledMs = 1000;
    static constexpr std::int64_t kMinStalledMs = 250;

    // What the transport knows of one connection.
    struct Facts
    {
        bool idle = false;    // no request in work and no reply to send
        bool busy = false;    // a worker has its request
        bool writing = false; // a reply waits for the client to take more
        bool answered = false;
        std::int64_t lastActiveUs = 0; // last byte read or reply handed over
        std::int64_t progressAtMs = 0; // the client last took of its reply
        std::int64_t longestPauseMs = 0;
    };
    // 0 idle, 1 a reply its client has stopped taking, -1 none that may be
    // closed (also one idle too short a time).
    enum Rank : int
    {
        kIdle = 0,
        kStalled = 1,
        kKept = -1,
    };
    // The least key goes first: by rank, then connections that have had no
    // request answered (a flood of unused connections costs the clients that
    // talk nothing), then the one idle longest or the reply stalled longest.
    using Key = std::tuple<int, bool, std::int64_t>;

    // tookMore tells whether the client has taken more of its reply since
    // progressAtMs; it is asked only of a reply stalled long enough.
    template <class TookMore> int rank(const Facts& c, std::int64_t nowMs, TookMore&& tookMore) const
    {
        if (c.idle)
            return nowMs * 1000 - c.lastActiveUs >= kGraceMs * 1000 ? kIdle : kKept;
        const std::int64_t stalled = nowMs - c.progressAtMs;
        if (!c.busy && c.writing && stalled >= stalledMs_ && stalled >= 2 * c.longestPauseMs && !tookMore())
            return kStalled;
        return kKept;
    }
    static Key key(int rank, const Facts& c)
    {
        return {rank, c.answered, rank == kStalled ? c.progressAtMs * 1000 : c.lastActiveUs};
    }

    // With queued connections in the listen queue and a table of cap places.
    void judgeQueue(size_t queued, size_t cap);
    std::int64_t stalledMs() const { return stalledMs_; }

    // Closable connections needed for one admission more, beside those under
    // way; 0 when a free place is left for it.
    static size_t closableWanted(size_t held, size_t cap, size_t admitting);

private:
    std::atomic<std::int64_t> stalledMs_{kStalledMs}; // set under the admission lock, read by every loop
};

} // namespace launcher::http
