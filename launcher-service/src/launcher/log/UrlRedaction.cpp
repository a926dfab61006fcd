#include "launcher/log/UrlRedaction.h"

#include <algorithm>

namespace launcher
{

std::string withoutUrlUserInfo(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    for (;;)
    {
        const size_t scheme = text.find("://", pos);
        if (scheme == std::string::npos)
            break;
        const size_t start = scheme + 3;
        // The authority ends where the path, query, fragment or the word ends.
        size_t end = text.find_first_of("/?#\\ \t\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        size_t at = text.rfind('@', end == start ? start : end - 1);
        if (at == std::string::npos || at < start || at >= end)
        {
            // "user:pa/ss@host": the text before the path is no host and
            // port, so the password went on past a "/", "?" or "#"; all up to
            // the word's last "@" goes.
            const size_t colon = text.find(':', start);
            const bool portless = colon < end && text.find_first_not_of("0123456789", colon + 1) < end;
            const size_t wordEnd = std::min(text.find_first_of(" \t\r\n", start), text.size());
            at = portless && text[start] != '[' ? text.rfind('@', wordEnd - 1) : std::string::npos;
            if (at == std::string::npos || at < start)
                at = std::string::npos;
        }
        out.append(text, pos, start - pos);
        pos = at != std::string::npos ? at + 1 : start;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace launcher
