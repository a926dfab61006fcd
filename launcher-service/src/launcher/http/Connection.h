#pragma once

#include "launcher/http/Reply.h"
#include "launcher/http/RequestParser.h"

#include <cstdint>
#include <memory>
#include <string>

namespace launcher::http
{

// A reply ready to be sent: its head and body, and the rest that follows
// from its source.
struct OutgoingReply
{
    std::string bytes;
    std::shared_ptr<BodySource> rest;
    bool close = false;
};

// One client's connection: its socket, the request being read and the reply
// being written. The socket is closed with it. Used by its loop's thread
// under the loop's lock.
class Connection
{
public:
    enum class State
    {
        Reading,  // waits for a request, or the rest of one
        Working,  // a worker has its request
        Writing,  // a reply waits for the client to take more of it
        Draining, // the last reply is sent; read to the end before closing
    };
    enum class Flushed
    {
        Drained, // out and the rest are written
        Pending, // the client has to take up more first
        Broken,  // the connection cannot go on
    };

    // Sets the socket's options for serving.
    Connection(int fd, const RequestParser::Limits& limits);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reads what the client has sent onto in until the socket has no more,
    // or until a long body has a few pieces for the parser; while draining,
    // reads and drops it. Sets peerClosed when the client has ended its
    // side. False when the connection cannot go on: an error, the end of a
    // draining one, or more than bound bytes waiting.
    bool receive(size_t bound, std::int64_t nowUs);
    // Queues a reply behind what is still to be written.
    void take(OutgoingReply reply);
    // Writes what the socket takes of out and the rest, a few pieces a turn.
    Flushed flush();
    // Bytes of the output the client has taken up: sent, and no longer held
    // by the kernel.
    std::uint64_t taken() const;
    // The client has taken output up to taken: a pause of its ends, and the
    // time it may take for the next bytes starts again.
    void noteProgress(std::int64_t nowMs, std::uint64_t taken, std::int64_t writeMs);
    // No request in work and no reply to send.
    bool idle() const { return state != State::Working && outSent == out.size() && !rest; }
    // Holds or streams a reply long enough that its memory goes back once it
    // is freed.
    bool large() const;
    // Drops what the kernel still holds of the output when the socket is
    // closed, instead of sending it.
    void resetOnClose();

    const int fd;
    RequestParser parser;
    State state = State::Reading;
    std::string in;
    std::string out;
    size_t outSent = 0;
    // The rest of the reply in out, and how much of it is still to come.
    std::shared_ptr<BodySource> rest;
    std::uint64_t restLeft = 0;
    bool closing = false;      // close once out is written
    bool peerClosed = false;   // the client has ended its side
    bool awaitingIdle = false; // the keep-alive time starts when out is written
    std::uint32_t events = 0;  // what the loop waits for
    size_t served = 0;
    std::int64_t deadline = 0;
    std::int64_t lastActive = 0; // last byte read or reply handed over (µs)
    // While a reply waits for the client: what the client has taken (bytes
    // sent and acknowledged), when that last grew (ms), and the longest
    // pause between two takes of this reply.
    std::uint64_t sentBytes = 0;
    std::uint64_t takenBytes = 0;
    std::int64_t progressAt = 0;
    std::int64_t longestPauseMs = 0;
};

} // namespace launcher::http
