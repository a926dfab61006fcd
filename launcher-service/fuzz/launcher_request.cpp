// Request bytes as a client sends them: the parser must give the same result
// however the bytes are split into reads, never read past its limits, and
// answer every refused request with an error record.
#include "FuzzCheck.h"

#include "launcher/http/HttpTransport.h"
#include "launcher/http/RequestParser.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using launcher::http::RequestParser;

namespace
{

// What one pass over the bytes produced, in a form that can be compared between passes; failure
// stays 0 if no request was refused.
struct Outcome
{
    std::vector<std::string> requests; // method, path, body, headers of each
    RequestParser::State last = RequestParser::State::NeedMore;
    int failure = 0;
};

Outcome run(const std::string& bytes, size_t step)
{
    // Small limits let short inputs reach them.
    RequestParser::Limits limits;
    limits.maxHeadBytes = 2048;
    limits.maxBodyBytes = 4096;
    RequestParser parser(limits);
    Outcome out;
    std::string input;
    // Bytes left in input after a finished request keep the loop going, so several requests sent
    // back to back are all parsed.
    for (size_t at = 0; at < bytes.size() || !input.empty();)
    {
        size_t n = std::min(step, bytes.size() - at);
        input.append(bytes, at, n);
        at += n;
        RequestParser::State state = parser.feed(input);
        out.last = state;
        // A refusal is final: the connection may not be kept alive, and the remaining bytes are
        // not fed.
        if (state == RequestParser::State::Failed)
        {
            out.failure = parser.failure().status;
            FUZZ_CHECK(!parser.keepAlive());
            FUZZ_CHECK(nlohmann::json::accept(parser.failure().body));
            break;
        }
        if (state == RequestParser::State::Complete)
        {
            auto& r = parser.request();
            FUZZ_CHECK(r.body.size() <= limits.maxBodyBytes);
            std::string text = r.method + '\n' + r.path + '\n' + r.body;
            for (const auto& [name, value] : r.headers)
                text += '\n' + name + ':' + value;
            out.requests.push_back(text);
            // Must come before reset(), as isHead() and keepAlive() are asked about the request
            // just finished.
            std::string reply = launcher::http::HttpTransport::serialize(
                launcher::http::Reply::empty(200), parser.isHead(), !parser.keepAlive());
            FUZZ_CHECK(reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0);
            parser.reset();
            continue;
        }
        // Bounds what may wait unparsed: with a step of 7 that is 2048 + 1024 + 7 = 3079 bytes.
        FUZZ_CHECK(input.size() <= limits.maxHeadBytes + 1024 + step);
        // An unfinished request with no more bytes to come would otherwise loop forever.
        if (at >= bytes.size())
            break;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The added 1 puts all bytes in the first piece and keeps the step above zero for an empty
    // input.
    Outcome whole = run(bytes, bytes.size() + 1);
    for (size_t step : {1, 7})
    {
        Outcome split = run(bytes, step);
        FUZZ_CHECK(split.requests == whole.requests);
        FUZZ_CHECK(split.failure == whole.failure);
    }
    return 0;
}
