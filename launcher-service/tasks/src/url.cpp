/*
 * Takes absolute URLs apart, decides whether one belongs to a given domain, and encodes text for
 * use in URLs. parseUrl refuses malformed input before it splits anything, and isTrustedUrl builds
 * on its result, so a URL that does not parse is never accepted there. The parsed parts keep their
 * percent escapes; nothing is decoded.
 */
#include "launcher_tasks/url.h"

#include "launcher/log/UrlRedaction.h"

#include <cctype>

namespace launcher_tasks
{
namespace
{

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::optional<ParsedUrl> parseUrl(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7f)
            return std::nullopt;
        // The length test comes first so that both following characters exist before they are
        // read; "%4" at the end of the text is refused.
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
            return std::nullopt;
        // Browsers read a backslash as a slash in http and https URLs, so
        // "https://a\\@b/" leads them to a; no reading of it is safe.
        if (c == '\\')
            return std::nullopt;
    }
    const auto colon = text.find("://");
    // Position 0 would mean an empty scheme; refusing it also makes the access to scheme[0] below
    // valid.
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    ParsedUrl url;
    url.scheme = lower(text.substr(0, colon));
    if (!std::isalpha(static_cast<unsigned char>(url.scheme[0])))
        return std::nullopt;
    for (char c : url.scheme)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return std::nullopt;
    const std::size_t authorityStart = colon + 3;
    std::size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = text.size();
    std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
    // The last @ separates user info from host: "u@x@host" leaves "host".
    const auto at = authority.rfind('@');
    url.hasUserInfo = at != std::string::npos;
    if (url.hasUserInfo)
        authority = authority.substr(at + 1);
    if (authority.empty())
        return std::nullopt;
    std::string host = authority;
    // A bracketed IPv6 address contains colons itself, so it must be handled before a colon can be
    // taken as the start of a port.
    if (host[0] == '[')
    {
        const auto close = host.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        const std::string rest = host.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
            return std::nullopt;
        if (rest.size() > 1)
            for (char c : rest.substr(1))
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return std::nullopt;
        host = host.substr(0, close + 1);
    }
    else
    {
        const auto portColon = host.find(':');
        if (portColon != std::string::npos)
        {
            const std::string port = host.substr(portColon + 1);
            for (char c : port)
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return std::nullopt;
            // The length limit is tested first and keeps stoul from throwing on a huge number.
            // 65535 passes, 65536 does not, and an empty port as in "host:" is accepted.
            if (port.size() > 5 || (!port.empty() && std::stoul(port) > 65535))
                return std::nullopt;
            host = host.substr(0, portColon);
        }
        if (host.empty())
            return std::nullopt;
        for (char c : host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                  c == '%'))
                return std::nullopt;
    }
    // authority keeps the port and the letter case as written, without user info; host is lowered
    // and has no port.
    url.authority = authority;
    url.host = lower(host);
    std::string rest = text.substr(authorityEnd);
    // The fragment is cut before the query is looked for, so a ? behind the # is not taken as one.
    // "/p?x=1#top" gives path "/p" and query "x=1".
    const auto hash = rest.find('#');
    if (hash != std::string::npos)
        rest = rest.substr(0, hash);
    const auto question = rest.find('?');
    if (question != std::string::npos)
    {
        url.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    url.path = rest;
    return url;
}

bool isTrustedUrl(const std::string& text, const std::string& trustedDomain)
{
    const auto url = parseUrl(text);
    // An empty domain matches nothing; without this test the suffix below would be a bare dot.
    if (!url || url->scheme != "https" || url->hasUserInfo || trustedDomain.empty())
        return false;
    // The comparison uses the authority with its port, so "example.com" does not match
    // "example.com:8443" unless trustedDomain names the port as well.
    const std::string& a = url->authority;
    if (a == trustedDomain)
        return true;
    // The leading dot ties the match to a whole label: "dl.example.com" matches "example.com",
    // "myexample.com" does not.
    const std::string suffix = "." + trustedDomain;
    return a.size() > suffix.size() && a.compare(a.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string urlEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep c >> 4 within 0 to 15, the range of the hex table. A slash, 0x2F,
    // becomes "%2F", and a multi-byte character is encoded byte by byte.
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlForLog(const std::string& text)
{
    return launcher::withoutUrlUserInfo(text);
}

} // namespace launcher_tasks
