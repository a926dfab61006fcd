#pragma once

#include <optional>
#include <sys/types.h>

namespace launcher::http
{

// Who owns the client end of an accepted TCP connection on this machine.
// The kernel's socket table is asked for the socket whose local address is
// the connection's remote one and whose remote address is its local one:
// through a sock_diag netlink socket, or /proc/net/tcp where that is
// refused. One per thread; it keeps its netlink socket open.
class LoopbackPeer
{
public:
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // The uid of the process side of the accepted connection fd; nothing
    // when it cannot be told (a client on another machine or in another
    // network namespace, or one that has closed already).
    std::optional<uid_t> ownerOf(int fd);

private:
    int netlink_ = -1;
};

} // namespace launcher::http
