#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace launcher::test
{

// Holds a number of idle connections to a port and opens a new one for
// every one the other side closes, as a program does that floods a server
// with connections it never uses.
class IdleFlood
{
public:
    IdleFlood(int port, int connections);
    ~IdleFlood();
    IdleFlood(const IdleFlood&) = delete;
    IdleFlood& operator=(const IdleFlood&) = delete;

    // Connections opened so far, the first ones included.
    long opened() const { return opened_; }

private:
    int connect();
    void run();

    int port_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<long> opened_{0};
    std::thread thread_;
};

// Raises our soft limit of open files to at least want; false when the
// hard limit does not allow it.
bool raiseOwnOpenFileLimit(int want);

} // namespace launcher::test
