#pragma once

#include <cstddef>
#include <string>

namespace launcher::http
{

// The TCP sockets of the transport, and what the kernel tells of them.

// A non-blocking TCP socket listening on host (an IPv4 or IPv6 address) and
// port (0: any free one), with the port it got in boundPort; -1 when the
// address cannot be had.
int listenOn(const std::string& host, int port, int* boundPort);
// Connections that wait in the listening socket's queue to be accepted.
size_t listenQueueLength(int fd);
// The accepted connection fd is still established: its client has not gone.
bool stillConnected(int fd);

} // namespace launcher::http
