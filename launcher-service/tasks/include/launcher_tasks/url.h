#pragma once
// URL parsing for the trust rule of update sites and downloads.
#include <optional>
#include <string>

namespace launcher_tasks
{

struct ParsedUrl
{
    std::string scheme;    // lower-cased
    std::string authority; // host part as written, port included, user info removed
    std::string host;      // without port, lower-cased
    std::string path;
    std::string query; // without "?"
    bool hasUserInfo = false;
};

// Absolute URLs of the form scheme://authority[/path][?query][#fragment].
// Refuses control characters, blanks, backslashes and bad percent escapes.
std::optional<ParsedUrl> parseUrl(const std::string& text);

// Trusted: parses, scheme https, no user info, and the authority as written is
// the domain or ends with "." followed by the domain.
bool isTrustedUrl(const std::string& text, const std::string& trustedDomain);

// Percent-encodes everything but unreserved characters (RFC 3986).
std::string urlEncode(const std::string& text);

// The URL without user info, for log lines.
std::string urlForLog(const std::string& text);

} // namespace launcher_tasks
