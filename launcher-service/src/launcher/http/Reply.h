#pragma once

#include "launcher/files/Json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace launcher::http
{

// A request as the API layer sees it: no transport details.
struct Request
{
    std::string method;
    std::string path; // decoded, without the query
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name (compared without regard to case).
    const std::string* header(const std::string& name) const;
};

// The rest of a body, made piece by piece while the reply is sent, so that
// a long body is never held whole. Its size is known before the first piece.
class BodySource
{
public:
    virtual ~BodySource() = default;
    // The bytes it makes in all.
    virtual std::uint64_t size() const = 0;
    // Appends the next piece, about max bytes; true with nothing appended at
    // the end. False when the rest cannot be made: the reply cannot be
    // completed and its connection is closed.
    virtual bool read(std::string& out, size_t max) = 0;
};

// A reply: status, optional body with its content type, extra headers.
struct Reply
{
    int status = 200;
    std::string body;
    // Sent after body; Content-Length counts both.
    std::shared_ptr<BodySource> rest;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;

    // One JSON value followed by a line feed, as application/json.
    static Reply json(int status, const json::Json& value);
    // The same for a value that is already JSON text.
    static Reply jsonText(int status, std::string text);
    // An ErrorResponse {"response": operation, "error message": text}.
    static Reply error(int status, const std::string& operation, const std::string& text);
    // Status only, no body.
    static Reply empty(int status);
    // A route's reply without a body: status and the JSON content type.
    static Reply emptyJson(int status);
    static Reply text(int status, const std::string& body);
};

} // namespace launcher::http
