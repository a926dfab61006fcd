/*
 * Turns a byte stream into one request at a time, as a state machine that can stop at any byte and
 * go on with the next feed. feed waits for the whole head, parseHead splits it into request line
 * and headers, afterHead picks the body framing from them, and feedBody moves the body over until
 * phase_ is Done. state_ is what the caller sees, phase_ is where the parser stands. Errors go
 * through fail, after which feed takes nothing more until reset. Used bytes are erased from the
 * caller's buffer, so unread ones must be left there between calls.
 */
#include "launcher/http/RequestParser.h"

#include "launcher/files/Json.h"

#include <algorithm>

namespace launcher::http
{

namespace
{

// Methods for which afterHead checks Content-Encoding. A body sent with another method is still
// read by its framing.
const char* const kBodyMethods[] = {"POST", "PUT", "PATCH", "DELETE"};

// The characters HTTP allows in a method or header name. Blanks and colons are not among them, so
// "Host :" is refused as a name.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A decimal length without sign; false when it is none or too large.
bool parseLength(std::string_view s, size_t& value)
{
    // 18 digits stay below 10^18, which fits a 64-bit size_t, so the sum below needs no overflow
    // check.
    if (s.empty() || s.size() > 18)
        return false;
    value = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lets callers test for a hex digit and get its value with the same call.
    return -1;
}

// Whether a comma-separated header value holds the token.
bool hasToken(const std::string& value, std::string_view token)
{
    size_t start = 0;
    while (start <= value.size())
    {
        size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        // Whole elements are compared, so "Keep-Alive, Upgrade" holds keep-alive, but "closed"
        // does not hold close.
        if (json::equalsIgnoreCase(trimBlanks(std::string_view(value).substr(start, end - start)), token))
            return true;
        start = end + 1;
    }
    return false;
}

// The end of the line starting at pos (the index of its '\n'), or npos.
size_t lineEnd(std::string_view text, size_t pos)
{
    return text.find('\n', pos);
}

// The line without its '\n' and without one '\r' before it, so CRLF and bare LF endings read
// alike. end must be the index of a '\n', not npos.
std::string_view lineAt(std::string_view text, size_t pos, size_t end)
{
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::string RequestParser::percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The text is decoded in one pass and the result is not looked at again: "%2541" becomes
        // "%41", not "A". An escape cut off by the end of the text, as in "%4", is copied
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

// Call it after the reply to a complete request, since feed does nothing until then. The limits
// stay, and bytes of a following request are not lost, as they are in the caller's buffer.
void RequestParser::reset()
{
    state_ = State::NeedMore;
    phase_ = Phase::Head;
    started_ = false;
    keepAlive_ = true;
    continuePending_ = false;
    bodyLeft_ = 0;
    scanned_ = 0;
    request_ = Request{};
    failure_ = Reply{};
}

bool RequestParser::takeContinue()
{
    bool pending = continuePending_;
    continuePending_ = false;
    return pending;
}

// Every refusal ends here. keepAlive_ is cleared because the end of a broken request is unknown,
// so what follows it on the connection cannot be read as a new one.
RequestParser::State RequestParser::fail(int status, const std::string& message)
{
    failure_ = Reply::error(status, "UNKNOWN", message);
    keepAlive_ = false;
    state_ = State::Failed;
    phase_ = Phase::Done;
    return state_;
}

RequestParser::State RequestParser::feed(std::string& input)
{
    // Once Complete or Failed, input is left untouched, which keeps the bytes of the next request
    // for after reset.
    if (state_ != State::NeedMore)
        return state_;
    if (phase_ == Phase::Head)
    {
        // Blank lines before a request are allowed and skipped.
        size_t skip = 0;
        while (!started_ && skip < input.size() && (input[skip] == '\r' || input[skip] == '\n'))
            ++skip;
        // Input of blank lines alone is dropped without setting started_, so they do not count as
        // the beginning of a request.
        input.erase(0, skip);
        if (input.empty())
            return state_;
        started_ = true;
        // Searching resumes where the last search ended, so a head that
        // arrives byte by byte costs linear time.
        const size_t from = scanned_ > 2 ? scanned_ - 2 : 0;
        scanned_ = input.size();
        // The search steps back two bytes because the three-byte end mark may be split: with
        // "\n\r" already scanned, a newly arrived "\n" completes it.
        size_t end = input.find("\n\r\n", from);
        size_t headLength = end == std::string::npos ? std::string::npos : end + 3;
        size_t bare = input.find("\n\n", from);
        // Bare line feeds may end the head too. Whichever end comes first wins, or the start of a
        // body could be taken for headers.
        if (bare != std::string::npos && (headLength == std::string::npos || bare + 2 < headLength))
            headLength = bare + 2;
        if (headLength == std::string::npos)
        {
            // Without an end in sight the head must not grow further, or a client could fill
            // memory by never finishing it.
            if (input.size() > limits_.maxHeadBytes)
                return fail(431, "FAILED: Request head too large.");
            return state_;
        }
        if (headLength > limits_.maxHeadBytes)
            return fail(431, "FAILED: Request head too large.");
        // A copy, because the views parseHead works with would not survive the erase.
        std::string head = input.substr(0, headLength);
        input.erase(0, headLength);
        scanned_ = 0;
        // NeedMore means success here; the state changes to Failed on an error.
        if (parseHead(head) != State::NeedMore)
            return state_;
        if (afterHead() != State::NeedMore)
            return state_;
    }
    // Also called when there is no body: phase_ is then Done already, and feedBody just sets
    // Complete.
    return feedBody(input);
}

RequestParser::State RequestParser::parseHead(std::string_view head)
{
    size_t end = lineEnd(head, 0);
    std::string_view line = lineAt(head, 0, end);
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two spaces are accepted, so method, target and version cannot be empty by accident
    // of a third one or be split in another way.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return fail(400, "FAILED: Malformed request line.");
    std::string_view method = line.substr(0, sp1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view version = line.substr(sp2 + 1);
    if (!isToken(method) || target.empty())
        return fail(400, "FAILED: Malformed request line.");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(505, "FAILED: HTTP version not supported.");
    if (target.front() != '/' && target != "*")
        return fail(400, "FAILED: Malformed request line.");
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return fail(400, "FAILED: Malformed request line.");
    request_.method = std::string(method);
    // The query is cut off before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?x=1" gives "/a?b".
    request_.path = percentDecode(target.substr(0, target.find('?')));
    keepAlive_ = version == "HTTP/1.1";

    for (size_t pos = end + 1; pos < head.size();)
    {
        size_t e = lineEnd(head, pos);
        std::string_view h = lineAt(head, pos, e);
        pos = e + 1;
        if (h.empty())
            break;
        size_t colon = h.find(':');
        // A continuation line, which begins with a blank, is refused here too, since its name part
        // is no token.
        if (colon == std::string_view::npos || !isToken(h.substr(0, colon)))
            return fail(400, "FAILED: Malformed request header.");
        std::string_view value = trimBlanks(h.substr(colon + 1));
        for (char c : value)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                return fail(400, "FAILED: Malformed request header.");
        request_.headers.emplace_back(std::string(h.substr(0, colon)), std::string(value));
    }
    return state_;
}

RequestParser::State RequestParser::afterHead()
{
    // HTTP/1.1 stays open and 1.0 closes unless this header says otherwise; close wins when both
    // tokens are present.
    if (const std::string* connection = request_.header("Connection"))
    {
        if (hasToken(*connection, "close"))
            keepAlive_ = false;
        else if (hasToken(*connection, "keep-alive"))
            keepAlive_ = true;
    }
    size_t length = 0;
    bool haveLength = false;
    bool chunked = false;
    for (const auto& [name, value] : request_.headers)
    {
        if (json::equalsIgnoreCase(name, "Content-Length"))
        {
            size_t v = 0;
            // Repeated lengths are accepted if they agree: 5 and 5 pass, 5 and 6 do not, as the
            // end of the body would be ambiguous.
            if (!parseLength(value, v) || (haveLength && v != length))
                return fail(400, "FAILED: Invalid Content-Length.");
            length = v;
            haveLength = true;
        }
        else if (json::equalsIgnoreCase(name, "Transfer-Encoding"))
        {
            if (!json::equalsIgnoreCase(trimBlanks(value), "chunked") || chunked)
                return fail(501, "FAILED: Transfer encoding not supported.");
            chunked = true;
        }
    }
    // Both framings at once is how requests are smuggled past proxies.
    if (chunked && haveLength)
        return fail(400, "FAILED: Invalid Content-Length.");
    const bool bodyMethod = std::any_of(std::begin(kBodyMethods), std::end(kBodyMethods),
                                        [&](const char* m) { return request_.method == m; });
    if (bodyMethod && (chunked || length > 0))
    {
        // Compressed bodies could expand without bound; they are refused
        // before anything is read.
        const std::string* encoding = request_.header("Content-Encoding");
        if (encoding && !encoding->empty() && *encoding != "identity")
            return fail(415, "FAILED: Compressed request bodies are not accepted.");
    }
    // Checked before the body is read and before continuePending_ is set, so the client is not
    // invited to send a body that is too large.
    if (length > limits_.maxBodyBytes)
        return fail(413, "FAILED: Request body too large.");
    if (chunked)
        phase_ = Phase::ChunkSize;
    else if (length > 0)
    {
        phase_ = Phase::Body;
        bodyLeft_ = length;
    }
    else
        phase_ = Phase::Done;
    // Without a body to come there is nothing to invite, so Expect is ignored.
    if (phase_ != Phase::Done)
        if (const std::string* expect = request_.header("Expect"))
            continuePending_ = json::equalsIgnoreCase(*expect, "100-continue");
    return state_;
}

// Bytes used are counted in used and erased together at the end, which saves moving the buffer for
// each chunk. "4\r\nabcd\r\n0\r\n\r\n" goes through ChunkSize (4), ChunkData, ChunkDataEnd,
// ChunkSize (0) and Trailer to Done, with "abcd" as the body.
RequestParser::State RequestParser::feedBody(std::string& input)
{
    std::string& body = request_.body;
    size_t used = 0;
    while (phase_ != Phase::Done)
    {
        std::string_view rest = std::string_view(input).substr(used);
        if (phase_ == Phase::Body || phase_ == Phase::ChunkData)
        {
            size_t n = std::min(bodyLeft_, rest.size());
            body.append(rest.data(), n);
            used += n;
            bodyLeft_ -= n;
            // All input is used up; bodyLeft_ carries the remainder over to the next feed.
            if (bodyLeft_ > 0)
                break;
            phase_ = phase_ == Phase::Body ? Phase::Done : Phase::ChunkDataEnd;
            continue;
        }
        size_t e = rest.find('\n');
        if (e == std::string_view::npos)
        {
            // An unfinished line stays in input and is searched again with more bytes, but not
            // beyond this size.
            if (rest.size() > 1024)
            {
                input.erase(0, used);
                return fail(400, "FAILED: Malformed chunked body.");
            }
            break;
        }
        if (e > 1024)
            return fail(400, "FAILED: Malformed chunked body.");
        std::string_view line = lineAt(rest, 0, e);
        used += e + 1;
        if (phase_ == Phase::ChunkDataEnd)
        {
            // The line break after the data must follow at once; anything else means the chunk
            // size was wrong.
            if (!line.empty())
                return fail(400, "FAILED: Malformed chunked body.");
            phase_ = Phase::ChunkSize;
        }
        else if (phase_ == Phase::ChunkSize)
        {
            // Extensions after a semicolon are dropped: "1a;x=y" is a chunk of 26 bytes.
            std::string_view digits = trimBlanks(line.substr(0, line.find(';')));
            size_t size = 0;
            if (digits.empty() || digits.size() > 8)
                return fail(400, "FAILED: Malformed chunked body.");
            for (char c : digits)
            {
                int v = hexValue(c);
                if (v < 0)
                    return fail(400, "FAILED: Malformed chunked body.");
                size = size * 16 + static_cast<size_t>(v);
            }
            // The limit applies to the sum of the chunks and is tested before the data of this one
            // is taken.
            if (body.size() + size > limits_.maxBodyBytes)
                return fail(413, "FAILED: Request body too large.");
            bodyLeft_ = size;
            phase_ = size == 0 ? Phase::Trailer : Phase::ChunkData;
        }
        else if (phase_ == Phase::Trailer)
        {
            // Trailer lines are read and discarded; the empty one ends the request.
            if (line.empty())
                phase_ = Phase::Done;
        }
    }
    input.erase(0, used);
    if (phase_ == Phase::Done)
        state_ = State::Complete;
    return state_;
}

} // namespace launcher::http
