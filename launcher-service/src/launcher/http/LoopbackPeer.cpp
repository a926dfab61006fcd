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
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher::http
{

namespace
{

struct Ends
{
    sockaddr_storage local{};
    sockaddr_storage remote{};
    int family = 0;
};

bool endsOf(int fd, Ends& ends)
{
    socklen_t length = sizeof ends.local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ends.local), &length) != 0)
        return false;
    length = sizeof ends.remote;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ends.remote), &length) != 0)
        return false;
    ends.family = ends.local.ss_family;
    return (ends.family == AF_INET || ends.family == AF_INET6) && ends.remote.ss_family == ends.family;
}

// Port (network order) and address words of an end, as sock_diag takes them.
void fill(const sockaddr_storage& end, __be16& port, __be32 (&address)[4])
{
    std::memset(address, 0, sizeof address);
    if (end.ss_family == AF_INET)
    {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&end);
        port = a->sin_port;
        address[0] = a->sin_addr.s_addr;
    }
    else
    {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&end);
        port = a->sin6_port;
        std::memcpy(address, &a->sin6_addr, sizeof a->sin6_addr);
    }
}

// An end as /proc/net/tcp and tcp6 print it: the address's words in hex as
// the machine holds them, a colon, the port in hex.
std::string procText(const sockaddr_storage& end)
{
    char text[64];
    __be16 port = 0;
    __be32 words[4];
    fill(end, port, words);
    if (end.ss_family == AF_INET)
        std::snprintf(text, sizeof text, "%08X:%04X", words[0], ntohs(port));
    else
        std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2], words[3],
                      ntohs(port));
    return text;
}

std::optional<uid_t> fromProc(const Ends& ends)
{
    const char* table = ends.family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6";
    FILE* file = std::fopen(table, "re");
    if (!file)
        return std::nullopt;
    // The client's socket: its local end is the connection's remote one.
    const std::string local = procText(ends.remote);
    const std::string remote = procText(ends.local);
    std::optional<uid_t> owner;
    char line[512];
    while (!owner && std::fgets(line, sizeof line, file))
    {
        char localText[64];
        char remoteText[64];
        unsigned long uid = 0;
        if (std::sscanf(line, " %*u: %63s %63s %*x %*x:%*x %*x:%*x %*x %lu", localText, remoteText, &uid) ==
                3 &&
            local == localText && remote == remoteText)
            owner = static_cast<uid_t>(uid);
    }
    std::fclose(file);
    return owner;
}

} // namespace

LoopbackPeer::LoopbackPeer()
{
    netlink_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
}

LoopbackPeer::~LoopbackPeer()
{
    if (netlink_ >= 0)
        ::close(netlink_);
}

std::optional<uid_t> LoopbackPeer::ownerOf(int fd)
{
    Ends ends;
    if (!endsOf(fd, ends))
        return std::nullopt;
    if (netlink_ >= 0)
    {
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST;
        message.request.sdiag_family = static_cast<__u8>(ends.family);
        message.request.sdiag_protocol = IPPROTO_TCP;
        message.request.idiag_states = ~0u;
        // One socket by its exact ends: the client's local end is our remote.
        fill(ends.remote, message.request.id.idiag_sport, message.request.id.idiag_src);
        fill(ends.local, message.request.id.idiag_dport, message.request.id.idiag_dst);
        message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(netlink_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) == static_cast<ssize_t>(sizeof message))
        {
            alignas(nlmsghdr) char reply[1024];
            // The kernel answers at once; the bound keeps a lost answer from
            // holding the loop.
            pollfd p{netlink_, POLLIN, 0};
            ssize_t n = ::poll(&p, 1, 1000) == 1 ? ::recv(netlink_, reply, sizeof reply, 0) : -1;
            const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
            if (n >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(header, static_cast<unsigned>(n)))
            {
                const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                // The ends are compared, so that a late answer to an earlier
                // question is never taken for this one.
                const inet_diag_sockid& asked = message.request.id;
                if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                    header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)) &&
                    found->id.idiag_sport == asked.idiag_sport &&
                    found->id.idiag_dport == asked.idiag_dport &&
                    std::memcmp(found->id.idiag_src, asked.idiag_src, sizeof asked.idiag_src) == 0 &&
                    std::memcmp(found->id.idiag_dst, asked.idiag_dst, sizeof asked.idiag_dst) == 0)
                    return found->idiag_uid;
                if (header->nlmsg_type == NLMSG_ERROR &&
                    header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) &&
                    static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error == -ENOENT)
                    return std::nullopt; // the table has no such socket
            }
            // Any other answer: the table is asked the other way.
        }
    }
    return fromProc(ends);
}

} // namespace launcher::http
