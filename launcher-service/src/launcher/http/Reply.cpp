/*
 * Builds replies and looks up request headers for the API layer. The factories start from a
 * default Reply, so what they leave unset keeps its default, such as no extra headers and no
 * streamed rest. error goes through json, so its body ends in the same line feed and has the same
 * content type.
 */
#include "launcher/http/Reply.h"

namespace launcher::http
{

const std::string* Request::header(const std::string& name) const
{
    for (const auto& h : headers)
        if (json::equalsIgnoreCase(h.first, name))
            return &h.second;
    return nullptr;
}

Reply Reply::json(int status, const json::Json& value)
{
    Reply r;
    r.status = status;
    r.body = json::dumpSafe(value) + "\n";
    r.contentType = "application/json";
    return r;
}

Reply Reply::jsonText(int status, std::string text)
{
    Reply r;
    r.status = status;
    r.body = std::move(text) + "\n";
    r.contentType = "application/json";
    return r;
}

Reply Reply::error(int status, const std::string& operation, const std::string& text)
{
    json::Json e = json::Json::object();
    e["response"] = operation;
    e["error message"] = text;
    // Inside Reply a plain json names the static method, while json:: still finds the namespace.
    return json(status, e);
}

Reply Reply::empty(int status)
{
    Reply r;
    r.status = status;
    return r;
}

Reply Reply::emptyJson(int status)
{
    Reply r;
    r.status = status;
    r.contentType = "application/json";
    return r;
}

Reply Reply::text(int status, const std::string& body)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

} // namespace launcher::http
