#pragma once

#include <atomic>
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
    void give();
    // A place for a file, taken as take does; empty when there is none.
    Slot reserve();

    // Closes an idle connection; false when there is none. Set by the
    // transport before it serves.
    std::function<bool()> makeRoom;

private:
    // The place that closing a connection has just freed. Another loop may
    // have taken a place meanwhile, so the count can pass the cap by the
    // few takers running at once; refusing here instead would close the
    // very connection the room was made for.
    void takeFreed() { ++held_; }

    std::atomic<size_t> cap_{~size_t{0}}; // no bound until the transport sets one
    std::atomic<size_t> held_{0};
};

} // namespace launcher::http
