#include "launcher/log/UrlRedaction.h"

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
        const size_t at = text.rfind('@', end == start ? start : end - 1);
        out.append(text, pos, start - pos);
        pos = at != std::string::npos && at >= start && at < end ? at + 1 : start;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace launcher
