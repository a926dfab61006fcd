// The owner of a loopback connection's client socket, found in the kernel's
// tables whatever the families of the two sockets.
#include "launcher/http/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace launcher::http
{
namespace
{

// Takes the port in host byte order. Port 0, given to bind, lets the kernel pick a free one.
sockaddr_in6 v6Address(const char* text, int port)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET6, text, &a.sin6_addr);
    return a;
}

sockaddr_in v4Address(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// An IPv6 socket that takes IPv4 addresses too, as the defaults of many
// runtimes make it.
int dualStackSocket()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int no = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    return fd;
}

// A listener, a connected client and the accepted end of their connection.
struct Connection
{
    // -1 means not opened, so the destructor can clean up a connection that was only partly built.
    int listener = -1;
    int client = -1;
    int accepted = -1;

    ~Connection()
    {
        for (int fd : {listener, client, accepted})
            if (fd >= 0)
                ::close(fd);
    }
};

struct Case
{
    const char* name;
    const char* listenOn; // 127.0.0.1, ::1, or :: for a dual-stack listener
    bool v6Client;        // an IPv6 client socket that also takes IPv4 addresses
    const char* connectTo;
};

// False when this machine cannot make the connection (no IPv6 loopback).
bool connectCase(const Case& c, Connection& conn)
{
    const std::string on = c.listenOn;
    int port = 0;
    if (on == "127.0.0.1")
    {
        conn.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Binding to port 0 avoids clashes with other programs. The same structure is then filled
        // by getsockname, which gives the port the client must use.
        sockaddr_in a = v4Address(0);
        if (::bind(conn.listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        socklen_t length = sizeof a;
        ::getsockname(conn.listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    else
    {
        // Only "::" needs the dual-stack socket. IPV6_V6ONLY has to be cleared before the bind,
        // which is why the helper does it right after creating the socket.
        conn.listener = on == "::" ? dualStackSocket() : ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 a = v6Address(on.c_str(), 0);
        if (::bind(conn.listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        socklen_t length = sizeof a;
        ::getsockname(conn.listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin6_port);
    }
    // From here on the kernel completes connections by itself, so this single thread can connect
    // first and accept afterwards without blocking itself.
    if (::listen(conn.listener, 4) != 0)
        return false;
    const std::string to = c.connectTo;
    if (c.v6Client)
    {
        conn.client = dualStackSocket();
        sockaddr_in6 a = v6Address(to.c_str(), port);
        if (::connect(conn.client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
    }
    else
    {
        conn.client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = v4Address(port);
        if (::connect(conn.client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
    }
    conn.accepted = ::accept4(conn.listener, nullptr, nullptr, SOCK_CLOEXEC);
    return conn.accepted >= 0;
}

TEST(LoopbackPeer, FindsTheOwnerOfAClientOfEitherFamilyInBothTables)
{
    const Case cases[] = {
        {"IPv4 client, IPv4 listener", "127.0.0.1", false, "127.0.0.1"},
        {"IPv6 socket reaching the IPv4 listener", "127.0.0.1", true, "::ffff:127.0.0.1"},
        {"IPv6 client, IPv6 listener", "::1", true, "::1"},
        {"IPv4 client, dual-stack listener", "::", false, "127.0.0.1"},
        {"IPv6 socket reaching IPv4 on a dual-stack listener", "::", true, "::ffff:127.0.0.1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Connection conn;
        if (!connectCase(c, conn))
        {
            EXPECT_STRNE(c.listenOn, "127.0.0.1") << "no IPv4 loopback connection: " << std::strerror(errno);
            continue; // no IPv6 on this machine
        }
        // Both ways of looking up are asked about the same live connection. ProcOnly is tried
        // apart, since otherwise an answer from the first source could hide a failure in /proc.
        for (auto tables : {LoopbackPeer::Tables::SockDiagFirst, LoopbackPeer::Tables::ProcOnly})
        {
            LoopbackPeer peer(tables);
            std::string why;
            const auto owner = peer.ownerOf(conn.accepted, &why);
            ASSERT_TRUE(owner) << (tables == LoopbackPeer::Tables::ProcOnly ? "/proc: " : "sock_diag: ")
                               << why;
            // This process opened the client socket itself, so the owner must be its own effective
            // user.
            EXPECT_EQ(*owner, ::geteuid());
        }
    }
}

TEST(LoopbackPeer, AClientResetBeforeTheLookUpHasNoOwnerAndAReason)
{
    for (auto tables : {LoopbackPeer::Tables::SockDiagFirst, LoopbackPeer::Tables::ProcOnly})
    {
        // Made anew for each kind of table, because the reset below uses the connection up.
        Connection conn;
        ASSERT_TRUE(connectCase({"gone", "127.0.0.1", true, "::ffff:127.0.0.1"}, conn));
        // With a reset: the client's socket leaves the table at once.
        linger abort{1, 0};
        ::setsockopt(conn.client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(conn.client);
        // Keeps the destructor from closing the same number twice, which could hit a descriptor
        // opened in the meantime.
        conn.client = -1;
        LoopbackPeer peer(tables);
        std::string why;
        // The accepted end is still open and still knows its peer's address. Only the client's
        // entry is gone, and that must give a reason, not some other owner.
        EXPECT_FALSE(peer.ownerOf(conn.accepted, &why));
        EXPECT_FALSE(why.empty());
    }
}

} // namespace
} // namespace launcher::http
