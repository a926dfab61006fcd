#include "launcher/http/LoopbackPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher::http
{

namespace
{

// One end of a TCP connection as the kernel's tables hold it: an address as
// sock_diag's four words (network order) and a port in network order. An
// IPv4 address reached through an IPv6 socket (::ffff:a.b.c.d) is kept in
// its IPv4 form, as a plain IPv4 socket's is, so that both compare equal.
struct End
{
    int family = 0;
    __be32 words[4] = {0, 0, 0, 0};
    __be16 port = 0;
};

bool isMapped(const __be32 (&words)[4])
{
    return words[0] == 0 && words[1] == 0 && words[2] == htonl(0x0000ffff);
}

// The IPv4 form of a v4-mapped end.
End unmapped(const End& end)
{
    End v4;
    v4.family = AF_INET;
    v4.words[0] = end.words[3];
    v4.port = end.port;
    return v4;
}

// The IPv6 form of an IPv4 end, as /proc/net/tcp6 lists such a socket.
End mapped(const End& end)
{
    End v6;
    v6.family = AF_INET6;
    v6.words[2] = htonl(0x0000ffff);
    v6.words[3] = end.words[0];
    v6.port = end.port;
    return v6;
}

bool sameEnd(const End& a, const End& b)
{
    return a.family == b.family && a.port == b.port && std::memcmp(a.words, b.words, sizeof a.words) == 0;
}

bool endOf(const sockaddr_storage& address, End& end)
{
    if (address.ss_family == AF_INET)
    {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        end.family = AF_INET;
        end.words[0] = a->sin_addr.s_addr;
        end.port = a->sin_port;
        return true;
    }
    if (address.ss_family == AF_INET6)
    {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        end.family = AF_INET6;
        std::memcpy(end.words, &a->sin6_addr, sizeof end.words);
        end.port = a->sin6_port;
        return true;
    }
    return false;
}

// The two ends of a connection, both in one family: IPv4 when both are
// IPv4 addresses, however the socket reached them.
struct Ends
{
    End local;
    End remote;
};

// Both ends in the IPv4 form when both are v4-mapped.
Ends canonical(Ends ends)
{
    if (ends.local.family == AF_INET6 && ends.remote.family == AF_INET6 && isMapped(ends.local.words) &&
        isMapped(ends.remote.words))
        return {unmapped(ends.local), unmapped(ends.remote)};
    return ends;
}

std::string errnoText(int err)
{
    return std::strerror(err);
}

bool endsOf(int fd, Ends& ends, std::string& why)
{
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        why = "getsockname: " + errnoText(errno);
        return false;
    }
    length = sizeof remote;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &length) != 0)
    {
        why = "getpeername: " + errnoText(errno);
        return false;
    }
    if (!endOf(local, ends.local) || !endOf(remote, ends.remote) || ends.local.family != ends.remote.family)
    {
        why = "not a TCP/IP connection";
        return false;
    }
    ends = canonical(ends);
    return true;
}

// An end as people write it: 127.0.0.1:60000, [::1]:60000.
std::string endText(const End& end)
{
    char address[INET6_ADDRSTRLEN] = "?";
    ::inet_ntop(end.family, end.words, address, sizeof address);
    const std::string port = std::to_string(ntohs(end.port));
    return end.family == AF_INET6 ? "[" + std::string(address) + "]:" + port : address + (":" + port);
}

std::string connectionText(const Ends& ends)
{
    return endText(ends.remote) + " -> " + endText(ends.local);
}

// An end as /proc/net/tcp and tcp6 print it: the address's words in hex as
// the machine holds them, a colon, the port in hex.
std::string procText(const End& end)
{
    char text[64];
    if (end.family == AF_INET)
        std::snprintf(text, sizeof text, "%08X:%04X", end.words[0], ntohs(end.port));
    else
        std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", end.words[0], end.words[1], end.words[2],
                      end.words[3], ntohs(end.port));
    return text;
}

// The owner of the socket whose own end is local and whose peer is remote,
// in one table; false when the table cannot be read.
bool ownerInTable(const char* table, const End& local, const End& remote, std::optional<uid_t>& owner,
                  std::string& why)
{
    FILE* file = std::fopen(table, "re");
    if (!file)
    {
        why = std::string(table) + ": " + errnoText(errno);
        return false;
    }
    const std::string localText = procText(local);
    const std::string remoteText = procText(remote);
    char line[512];
    while (!owner && std::fgets(line, sizeof line, file))
    {
        char localField[64];
        char remoteField[64];
        unsigned long uid = 0;
        if (std::sscanf(line, " %*u: %63s %63s %*x %*x:%*x %*x:%*x %*x %lu", localField, remoteField, &uid) ==
                3 &&
            localText == localField && remoteText == remoteField)
            owner = static_cast<uid_t>(uid);
    }
    std::fclose(file);
    return true;
}

std::optional<uid_t> fromProc(const Ends& ends, std::string& why)
{
    // The client's socket: its local end is the connection's remote one. An
    // IPv4 connection's client is an IPv4 socket or an IPv6 one.
    struct Search
    {
        const char* table;
        int family; // of the sockets it lists
        End client;
        End server;
    };
    const bool v4 = ends.local.family == AF_INET;
    const Search searches[] = {{"/proc/net/tcp", AF_INET, ends.remote, ends.local},
                               {"/proc/net/tcp6", AF_INET6, v4 ? mapped(ends.remote) : ends.remote,
                                v4 ? mapped(ends.local) : ends.local}};
    std::optional<uid_t> owner;
    why.clear();
    for (const Search& s : searches)
    {
        if (s.client.family != s.family)
            continue; // an IPv6 connection's client is in tcp6 only
        std::string unreadable;
        if (!ownerInTable(s.table, s.client, s.server, owner, unreadable))
            why += (why.empty() ? "" : "; ") + unreadable;
        if (owner)
            return owner;
    }
    if (why.empty())
        why = "no socket " + connectionText(ends) + " in /proc/net/tcp or /proc/net/tcp6";
    return owner;
}

void fillId(const End& end, __be16& port, __be32 (&words)[4])
{
    port = end.port;
    std::memcpy(words, end.words, sizeof words);
}

// An end of sock_diag's answer in the form the question was asked in.
End answered(int family, __be16 port, const __be32 (&words)[4])
{
    End end;
    end.family = family;
    end.port = port;
    std::memcpy(end.words, words, sizeof end.words);
    return family == AF_INET6 && isMapped(end.words) ? unmapped(end) : end;
}

} // namespace

LoopbackPeer::LoopbackPeer(Tables tables)
{
    if (tables == Tables::ProcOnly)
        return;
    netlink_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink_ < 0)
        netlinkError_ = errno;
}

LoopbackPeer::~LoopbackPeer()
{
    if (netlink_ >= 0)
        ::close(netlink_);
}

std::optional<uid_t> LoopbackPeer::ownerOf(int fd, std::string* why)
{
    Ends ends;
    std::string reason;
    if (!endsOf(fd, ends, reason))
    {
        if (why)
            *why = reason;
        return std::nullopt;
    }
    std::string netlinkWhy;
    if (netlink_ < 0)
        netlinkWhy = netlinkError_ ? "sock_diag: " + errnoText(netlinkError_) : std::string();
    else
    {
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST;
        message.request.sdiag_family = static_cast<__u8>(ends.local.family);
        message.request.sdiag_protocol = IPPROTO_TCP;
        message.request.idiag_states = ~0u;
        // One socket by its exact ends: the client's local end is our
        // remote. Asked in IPv4 form, the kernel finds an IPv6 client socket
        // on a v4-mapped address too, and answers in its IPv6 form.
        fillId(ends.remote, message.request.id.idiag_sport, message.request.id.idiag_src);
        fillId(ends.local, message.request.id.idiag_dport, message.request.id.idiag_dst);
        message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(netlink_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) != static_cast<ssize_t>(sizeof message))
            netlinkWhy = "sock_diag: " + errnoText(errno);
        else
        {
            alignas(nlmsghdr) char reply[1024];
            // The kernel answers at once; the bound keeps a lost answer from
            // holding the loop.
            pollfd p{netlink_, POLLIN, 0};
            ssize_t n = ::poll(&p, 1, 1000) == 1 ? ::recv(netlink_, reply, sizeof reply, 0) : -1;
            const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
            netlinkWhy = "sock_diag: no answer";
            if (n >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(header, static_cast<unsigned>(n)))
            {
                const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                // The ends are compared, so that a late answer to an earlier
                // question is never taken for this one.
                if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                    header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)) &&
                    sameEnd(answered(found->idiag_family, found->id.idiag_sport, found->id.idiag_src),
                            ends.remote) &&
                    sameEnd(answered(found->idiag_family, found->id.idiag_dport, found->id.idiag_dst),
                            ends.local))
                    return found->idiag_uid;
                if (header->nlmsg_type == NLMSG_ERROR && header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)))
                {
                    const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
                    if (error == ENOENT)
                    {
                        if (why)
                            *why = "no socket " + connectionText(ends) + " in the kernel's table";
                        return std::nullopt;
                    }
                    netlinkWhy = "sock_diag: " + errnoText(error);
                }
                else
                    netlinkWhy = "sock_diag: an answer for other ends";
            }
            // Any other answer: the table is asked the other way.
        }
    }
    std::optional<uid_t> owner = fromProc(ends, reason);
    if (!owner && why)
        *why = netlinkWhy.empty() ? reason : netlinkWhy + "; " + reason;
    return owner;
}

} // namespace launcher::http
