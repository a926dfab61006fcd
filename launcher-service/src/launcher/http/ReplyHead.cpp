/*
 * Turns a Reply into the bytes of an HTTP/1.1 response: status line, headers, blank line and,
 * unless headOnly, the body held in memory. Bytes from rest are counted in Content-Length but not
 * written here, so the caller has to send them after this string.
 */
#include "launcher/http/ReplyHead.h"

#include <charconv>

namespace launcher::http
{

namespace
{

const char* reasonOf(int status)
{
    switch (status)
    {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 417:
        return "Expectation Failed";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 424:
        return "Failed Dependency";
    case 428:
        return "Precondition Required";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    // A status without an entry still goes out with its own number; just the phrase is generic.
    default:
        return "Unknown";
    }
}

void appendNumber(std::string& out, std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

std::string serializeReply(const Reply& reply, bool headOnly, bool close)
{
    std::string out;
    out.reserve(160 + (headOnly ? 0 : reply.body.size()));
    out += "HTTP/1.1 ";
    appendNumber(out, static_cast<std::uint64_t>(reply.status));
    out += ' ';
    out += reasonOf(reply.status);
    out += "\r\n";
    if (!reply.contentType.empty())
    {
        out += "Content-Type: ";
        out += reply.contentType;
        out += "\r\n";
    }
    out += "Content-Length: ";
    // The length is the same for headOnly: a body of 5 bytes with a rest of 20 gives 25 even when
    // neither is sent.
    appendNumber(out, reply.body.size() + (reply.rest ? reply.rest->size() : 0));
    out += "\r\n";
    for (const auto& [name, value] : reply.headers)
    {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly)
        out += reply.body;
    return out;
}

} // namespace launcher::http
