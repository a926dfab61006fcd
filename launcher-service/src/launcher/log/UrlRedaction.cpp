#include "launcher/log/UrlRedaction.h"

#include <cctype>

namespace launcher
{

namespace
{

constexpr size_t npos = std::string::npos;

bool isSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool isSlash(char c)
{
    return c == '/' || c == '\\';
}

// A colon followed only by digits up to end: a port, not a password.
bool isPortAfter(const std::string& text, size_t colon, size_t end)
{
    return text.find_first_not_of("0123456789", colon + 1) >= end;
}

// Schemes whose URLs lenient parsers read with an authority even when no
// slash follows the colon: "https:user:pw@host/" names host.
bool isSpecialScheme(const std::string& text, size_t begin, size_t end)
{
    std::string scheme;
    for (size_t i = begin; i < end; ++i)
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss";
}

// Where the authority of a URL begins when the URL's scheme ends at the
// colon at, or npos: after any run of "/" and "\" that follows the scheme,
// or right after the colon of a special scheme.
size_t authorityAfterScheme(const std::string& text, size_t colon, size_t from)
{
    size_t scheme = colon;
    while (scheme > from && isSchemeChar(text[scheme - 1]))
        --scheme;
    const size_t start = text.find_first_not_of("/\\", colon + 1);
    const size_t slashes = (start == npos ? text.size() : start) - colon - 1;
    const bool named = scheme < colon && std::isalpha(static_cast<unsigned char>(text[scheme]));
    if (scheme < colon && !named)
        return npos;
    if (slashes == 0)
        return named && isSpecialScheme(text, scheme, colon) && colon + 1 < text.size() &&
                       !std::isspace(static_cast<unsigned char>(text[colon + 1]))
                   ? colon + 1
                   : npos;
    if (!named && slashes < 2)
        return npos;
    return start;
}

// Where the authority of a reference without scheme ("//user:pw@host/")
// begins when one begins with the slashes at, or npos.
size_t authorityAfterSlashes(const std::string& text, size_t at)
{
    if (at + 1 >= text.size() || !isSlash(text[at + 1]))
        return npos;
    // Only at the start of a word: not inside a path, nor after a scheme.
    if (at > 0 && (isSchemeChar(text[at - 1]) || text[at - 1] == ':' || isSlash(text[at - 1])))
        return npos;
    return text.find_first_not_of("/\\", at);
}

// Where the user information of the authority at start ends (the first
// byte after it), or npos when it has none.
size_t userInfoEnd(const std::string& text, size_t start)
{
    const size_t end = std::min(text.find_first_of("/\\?#", start), text.size());
    const size_t at = end > start ? text.rfind('@', end - 1) : npos;
    if (at != npos && at >= start)
        return at + 1;
    // "user:pa/ss@host": the text before the path is no host and port, so
    // the password went on past a "/", "?" or "#", up to the next "@";
    // without one, the name and password go alone.
    const size_t word = std::min(text.find_first_of(" \t\r\n", start), end);
    const size_t userColon = text.find(':', start);
    if (userColon >= word || text[start] == '[' || isPortAfter(text, userColon, word))
        return npos;
    const size_t next = text.find('@', end);
    return next == npos ? word : next + 1;
}

} // namespace

std::string withoutUrlUserInfo(const std::string& text)
{
    // Lenient parsers (browsers, the download client) take any run of "/"
    // and "\" after the scheme, or none after a special scheme, a reference
    // that begins with "//" as one with an authority, and the user
    // information up to the last "@" before the path, blanks and all. So the
    // user information is dropped as far as such a parser would read it,
    // not as far as a strict one.
    std::string out;
    size_t pos = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const size_t start = text[i] == ':'     ? authorityAfterScheme(text, i, pos)
                             : isSlash(text[i]) ? authorityAfterSlashes(text, i)
                                                : npos;
        if (start == npos)
            continue;
        const size_t drop = userInfoEnd(text, start);
        if (drop == npos)
            continue;
        out.append(text, pos, start - pos);
        pos = drop;
        i = drop - 1;
    }
    out.append(text, pos, npos);
    return out;
}

} // namespace launcher
