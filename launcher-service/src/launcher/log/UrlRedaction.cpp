#include "launcher/log/UrlRedaction.h"

#include <cctype>

namespace launcher
{

namespace
{

bool isSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// A colon followed only by digits up to end: a port, not a password.
bool isPortAfter(const std::string& text, size_t colon, size_t end)
{
    return text.find_first_not_of("0123456789", colon + 1) >= end;
}

} // namespace

std::string withoutUrlUserInfo(const std::string& text)
{
    // Lenient parsers (browsers, the download client) take any run of "/"
    // and "\" after the scheme, and the user information up to the last "@"
    // before the path, blanks and all. So the user information is dropped
    // as far as such a parser would read it, not as far as a strict one.
    std::string out;
    size_t pos = 0;
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1))
    {
        if (colon < pos)
            continue;
        size_t scheme = colon;
        while (scheme > pos && isSchemeChar(text[scheme - 1]))
            --scheme;
        const size_t start = text.find_first_not_of("/\\", colon + 1);
        const size_t slashes = (start == std::string::npos ? text.size() : start) - colon - 1;
        if (slashes == 0 || (scheme == colon && slashes < 2) ||
            (scheme < colon && !std::isalpha(static_cast<unsigned char>(text[scheme]))))
            continue;
        if (start == std::string::npos)
            break;
        const size_t end = std::min(text.find_first_of("/\\?#", start), text.size());
        size_t at = text.rfind('@', end - 1);
        size_t drop = at == std::string::npos || at < start ? std::string::npos : at + 1;
        if (drop == std::string::npos)
        {
            // "user:pa/ss@host": the text before the path is no host and
            // port, so the password went on past a "/", "?" or "#", up to
            // the next "@"; without one, the name and password go alone.
            const size_t word = std::min(text.find_first_of(" \t\r\n", start), end);
            const size_t userColon = text.find(':', start);
            if (userColon >= word || text[start] == '[' || isPortAfter(text, userColon, word))
                continue;
            at = text.find('@', end);
            drop = at == std::string::npos ? word : at + 1;
        }
        out.append(text, pos, start - pos);
        pos = drop;
        colon = drop - 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace launcher
