/*
 * Decides which web page origins may use the API, from one configured value. filter runs before
 * routing and either answers the request itself, as it does for every OPTIONS request, or lets it
 * continue with headers to add to the handler's reply. For a preflight it checks the wanted method
 * and headers against the fixed lists below.
 */
#include "launcher/http/Cors.h"

#include <algorithm>
#include <cstdlib>

namespace launcher::http
{

namespace
{

const char* const kAllowedMethods[] = {"GET", "DELETE", "HEAD", "POST", "PUT", "OPTIONS"};
// Accepted in a preflight but not echoed in the reply. Each must also be in kAllowedHeaders, which
// filter checks first.
const char* const kDefaultHeaders[] = {"Accept", "Accept-Language", "Content-Language", "Origin"};
// Spelled as canonicalHeader writes them, because contains compares case-sensitively.
const char* const kAllowedHeaders[] = {"X-Requested-With", "Access-Control-Allow-Headers",
                                       "Accept",           "Content-Type",
                                       "Content-Length",   "Accept-Language",
                                       "Content-Language", "Origin"};

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

template <size_t N> bool contains(const char* const (&list)[N], const std::string& value)
{
    return std::any_of(std::begin(list), std::end(list), [&](const char* v) { return value == v; });
}

} // namespace

Cors Cors::fromEnvironment()
{
    const char* v = std::getenv("ORIGIN_ALLOWED");
    return Cors(v ? v : "");
}

std::string Cors::canonicalHeader(const std::string& name)
{
    // Upper case at the start and after each hyphen, lower case elsewhere: "x-REQUESTED-with"
    // becomes "X-Requested-With".
    std::string out = name;
    bool upper = true;
    for (char& c : out)
    {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        upper = c == '-';
    }
    return out;
}

bool Cors::admits(const std::string& origin) const
{
    // Without this test, an empty Origin header would equal an empty setting and be admitted.
    if (allowed_.empty())
        return false;
    // The comparison is exact, so scheme, host, port and letter case must all match; a list of
    // origins is not split.
    return allowed_ == "*" || origin == allowed_;
}

std::optional<Reply> Cors::filter(const Request& request,
                                  std::vector<std::pair<std::string, std::string>>& extraHeaders) const
{
    extraHeaders.clear();
    const std::string* origin = request.header("Origin");
    if (!origin || !admits(*origin))
    {
        // The 200 carries no Access-Control-Allow-Origin, so the browser still fails the
        // preflight.
        if (request.method == "OPTIONS")
            return Reply::empty(200);
        // A page of another origin can send a simple request without any
        // preflight; one that would change something is refused whole.
        if (origin && request.method != "GET" && request.method != "HEAD")
            return Reply::error(403, "UNKNOWN", "FAILED: Cross-origin request refused.");
        // Requests without an Origin header go on whatever their method. A GET or HEAD from
        // another origin is served too, but without the header that lets its page read the reply.
        return std::nullopt;
    }
    if (request.method != "OPTIONS")
    {
        // The caller's own origin is sent back, even when the setting is "*".
        extraHeaders.emplace_back("Access-Control-Allow-Origin", *origin);
        return std::nullopt;
    }

    // Preflight from the admitted origin: answered here, never routed.
    const std::string* method = request.header("Access-Control-Request-Method");
    if (!method)
        return Reply::empty(400);
    std::string wanted = *method;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    if (!contains(kAllowedMethods, wanted))
        return Reply::empty(405);

    std::string allowHeaders;
    if (const std::string* requested = request.header("Access-Control-Request-Headers"))
    {
        size_t start = 0;
        // For "Accept, Content-Type" (20 characters) the first name ends at 6 and start becomes 7.
        // The second runs to 20, start becomes 21 and the loop ends, leaving allowHeaders as
        // "Content-Type".
        while (start <= requested->size())
        {
            size_t end = requested->find(',', start);
            if (end == std::string::npos)
                end = requested->size();
            std::string name = canonicalHeader(trim(requested->substr(start, end - start)));
            start = end + 1;
            if (name.empty())
                continue;
            // One header outside the list refuses the whole preflight.
            if (!contains(kAllowedHeaders, name))
                return Reply::empty(403);
            if (contains(kDefaultHeaders, name))
                continue;
            if (!allowHeaders.empty())
                allowHeaders += ",";
            allowHeaders += name;
        }
    }
    Reply reply = Reply::empty(200);
    reply.headers.emplace_back("Access-Control-Allow-Origin", *origin);
    if (!allowHeaders.empty())
        reply.headers.emplace_back("Access-Control-Allow-Headers", allowHeaders);
    // Browsers need no permission by name for these three methods; PUT, DELETE and OPTIONS must be
    // named.
    if (wanted != "GET" && wanted != "HEAD" && wanted != "POST")
        reply.headers.emplace_back("Access-Control-Allow-Methods", wanted);
    return reply;
}

} // namespace launcher::http
