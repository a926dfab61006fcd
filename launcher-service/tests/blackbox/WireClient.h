#pragma once

#include <optional>
#include <string>

namespace launcher::test
{

// One raw TCP connection to the service on loopback, for requests that an
// HTTP client library would not send (no Host, no length, one byte at a
// time).
class WireClient
{
public:
    struct Reply
    {
        int status = 0;
        std::string head;
        std::string body;
    };

    explicit WireClient(int port);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False when the service has closed the connection.
    bool send(const std::string& bytes);
    // Ends the sending side, as a client does that has nothing more to ask.
    void finishSending();
    // The next reply; nothing when none came within the time or the
    // connection ended first.
    std::optional<Reply> read(double seconds = 30);
    // Whether the service has closed the connection, waiting at most the
    // given time for it.
    bool closedWithin(double seconds);

private:
    int fd_ = -1;
    std::string buffer_;
};

} // namespace launcher::test
