#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace launcher::http
{

// The descriptors the service may hold for its clients: their connections
// and the files their streamed replies keep open. The transport counts its
// connections here and a streamed reply its file, so that readers of long
// histories cannot take the descriptors that other requests need.
class ConnectionBudget
{
public:
    // A place held until this is destroyed; empty when none was had.
    class Slot
    {
    public:
        Slot() = default;
        explicit Slot(ConnectionBudget* budget) : budget_(budget) {}
        Slot(Slot&& other) noexcept : budget_(other.budget_) { other.budget_ = nullptr; }
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot();
        explicit operator bool() const { return budget_ != nullptr; }

    private:
        ConnectionBudget* budget_ = nullptr;
    };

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
    // A place for a file, taken as take does; empty when there is none
    // within the room wait.
    Slot reserve();
    // How long reserve waits for a connection that may be closed: a full
    // table's connections may each be too recently busy for a moment.
    void setRoomWait(std::chrono::milliseconds wait) { roomWait_ = wait; }

    // Closes an idle connection; false when there is none. Set by the
    // transport before it serves.
    std::function<bool()> makeRoom;

private:
    std::atomic<size_t> cap_{~size_t{0}}; // no bound until the transport sets one
    std::chrono::milliseconds roomWait_{0};
    std::atomic<size_t> held_{0};
};

} // namespace launcher::http
