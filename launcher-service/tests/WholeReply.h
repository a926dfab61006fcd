#pragma once

#include "launcher/http/Reply.h"

namespace launcher::test
{

// The reply with the rest of a long body, made as it would be sent, put in
// its body: a rest that fails or makes other than the bytes it promised
// leaves a mark there that no check accepts.
inline http::Reply wholeReply(http::Reply reply)
{
    if (!reply.rest)
        return reply;
    const auto promised = reply.body.size() + reply.rest->size();
    for (;;)
    {
        const size_t before = reply.body.size();
        if (!reply.rest->read(reply.body, 1 << 16))
        {
            reply.body += "<the rest failed>";
            break;
        }
        if (reply.body.size() == before)
            break;
    }
    if (reply.body.size() != promised)
        reply.body += "<not the size promised>";
    reply.rest.reset();
    return reply;
}

} // namespace launcher::test
