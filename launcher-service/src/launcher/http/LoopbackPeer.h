#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace launcher::http
{

// Who owns the client end of an accepted TCP connection on this machine.
// The kernel's socket table is asked for the socket whose local address is
// the connection's remote one and whose remote address is its local one:
// through a sock_diag netlink socket, or /proc/net/tcp and tcp6 where that
// is refused. The ends are compared in one form, so that an IPv6 socket
// that reaches an IPv4 address as ::ffff:a.b.c.d is found as well as a
// plain IPv4 one. One per thread; it keeps its netlink socket open.
class LoopbackPeer
{
public:
    enum class Tables
    {
        SockDiagFirst, // netlink, and /proc where netlink gives no answer
        ProcOnly,
    };

    explicit LoopbackPeer(Tables tables = Tables::SockDiagFirst);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // The uid of the process side of the accepted connection fd; nothing
    // when it cannot be told (a client on another machine or in another
    // network namespace, or one that has closed already), with why in why.
    std::optional<uid_t> ownerOf(int fd, std::string* why = nullptr);

private:
    int netlink_ = -1;
    int netlinkError_ = 0; // why the netlink socket could not be had
};

} // namespace launcher::http
