#pragma once

#include "launcher/http/Reply.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher::http
{

// Reads one HTTP/1.x request from bytes as they arrive. The head is limited
// in size, the body to a given length; bodies come with Content-Length,
// chunked, or not at all (then they are empty, also for POST and PUT).
class RequestParser
{
public:
    enum class State
    {
        NeedMore,
        Complete,
        Failed,
    };

    struct Limits
    {
        size_t maxHeadBytes = 65536;
        size_t maxBodyBytes = 1 << 20;
    };

    explicit RequestParser(Limits limits) : limits_(limits) {}
    RequestParser() : RequestParser(Limits{}) {}

    // Consumes bytes from the front of input; returns the state after them.
    // Bytes after a complete request stay in input for the next one.
    State feed(std::string& input);

    State state() const { return state_; }
    // True once any byte of this request has arrived.
    bool started() const { return started_; }
    // The head is complete and the client waits for "100 Continue" before
    // it sends the body; true once per request.
    bool takeContinue();

    // The request; valid when Complete.
    Request& request() { return request_; }
    // Whether the connection stays open after the reply.
    bool keepAlive() const { return keepAlive_; }
    bool isHead() const { return request_.method == "HEAD"; }
    // The error reply when Failed; the connection is then closed.
    const Reply& failure() const { return failure_; }

    // Ready for the next request on the same connection.
    void reset();

    // "%41b" -> "Ab"; invalid escapes stay as they are.
    static std::string percentDecode(std::string_view text);

private:
    enum class Phase
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailer,
        Done,
    };

    State fail(int status, const std::string& message);
    State parseHead(std::string_view head);
    State afterHead();
    State feedBody(std::string& input);

    Limits limits_;
    State state_ = State::NeedMore;
    Phase phase_ = Phase::Head;
    bool started_ = false;
    bool keepAlive_ = true;
    bool continuePending_ = false;
    size_t bodyLeft_ = 0;
    size_t scanned_ = 0;
    Request request_;
    Reply failure_;
};

} // namespace launcher::http
