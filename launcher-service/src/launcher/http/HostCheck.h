#pragma once

#include <string>

namespace launcher::http
{

// Whether a Host header names this service on the loopback interface:
// 127.0.0.1, localhost or [::1], with the service's port or none. Web pages
// that rebind their own name to 127.0.0.1 still send that name, so their
// requests are told apart by it. A missing header is refused too.
bool isLoopbackHost(const std::string* host, int port);

struct Request;

// 0 when a request names this service as its one host; otherwise the status
// of its refusal: 400 for no Host or more than one, 421 for another host.
int hostRefusalOf(const Request& request, int port);

} // namespace launcher::http
