#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace launcher::http
{

// The places of the service's connections. Each place stands for two
// descriptors: the connection's socket, and the file that a streamed reply
// of it keeps open while it is sent; so a reply never waits for one.
class ConnectionBudget
{
public:
    // At most maxConnections, and fewer when the descriptor limit would not
    // leave two for each beside reserveDescriptors and those open now.
    static size_t capUnderDescriptorLimit(size_t maxConnections, size_t reserveDescriptors);

    void setCap(size_t cap) { cap_ = cap; }
    size_t cap() const { return cap_; }
    size_t held() const { return held_; }

    // One place more; false when all are held.
    bool tryTake();
    // One place more, after closing an idle connection when all are held;
    // false when there is none to close.
    bool take();
    // One place more, even beyond the cap: for a connection already
    // accepted whose place was taken by another meanwhile.
    void takeBeyondCap() { ++held_; }
    void give();

    // Closes an idle connection; false when there is none. Set by the
    // transport before it serves.
    std::function<bool()> makeRoom;

private:
    std::atomic<size_t> cap_{~size_t{0}}; // no bound until the transport sets one
    std::atomic<size_t> held_{0};
};

} // namespace launcher::http
