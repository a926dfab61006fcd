#pragma once

#include "launcher/http/Reply.h"

#include <string>

namespace launcher::http
{

// The head of a reply on the wire, and its body unless headOnly;
// Content-Length counts the rest too, which follows from its source.
std::string serializeReply(const Reply& reply, bool headOnly, bool close);

} // namespace launcher::http
