/*
 * Turns state entries stored in one exact indented layout into compact JSON while they are read,
 * without holding a whole entry. read steps through the parts of an entry: fixed text is compared
 * byte for byte and replaced by its compact form, while the state, time and payload texts are
 * checked by Text and copied unchanged. The position in the file, the buffer, the part and the
 * progress within it are kept between calls, so a piece may end anywhere. Any departure from the
 * layout makes read return false, and out may by then hold part of an entry.
 */
#include "launcher/registry/PlainEntryStream.h"

#include "launcher/registry/Rfc3339.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace launcher
{

namespace
{

// Small, as one is held by every reader of a history while its client has
// a piece of the reply still to take.
constexpr size_t kReadPiece = size_t{64} << 10;
// Longer than any valid time text.
constexpr size_t kMaxTimeBytes = 64;

// The file's layout, as PlainStateFile reads it, and the reply's.
constexpr std::string_view kBetween = ",\n";
// These must match the file to the last blank: one more space or another key order fails the read.
constexpr std::string_view kEntryStart = "  {\n   \"state\": ";
constexpr std::string_view kEntryTime = ",\n   \"Timestamp\": ";
constexpr std::string_view kEntryPayload = ",\n   \"payload\": ";
constexpr std::string_view kEntryEnd = "\n  }";

constexpr std::string_view kCompactBetween = ",";
constexpr std::string_view kCompactState = "{\"state\":";
constexpr std::string_view kCompactTime = ",\"Timestamp\":";
constexpr std::string_view kCompactPayload = ",\"payload\":";
constexpr std::string_view kCompactEnd = "}";

// A byte of a text's body that stands for itself and needs no check.
bool plainByte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

// Upper-case digits give -1 on purpose, as only lower-case hex is accepted.
int lowerHexValue(char d)
{
    return d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
}

} // namespace

void PlainEntryStream::Text::reset()
{
    state_ = State::Open;
    hexLength_ = 0;
    more_ = 0;
}

// Takes one byte at a time and keeps its place in state_, so a text, an escape or a UTF-8
// character may be split between two buffers. Done comes with the closing quote; reset must be
// called before the next text.
PlainEntryStream::Text::Step PlainEntryStream::Text::feed(unsigned char c)
{
    switch (state_)
    {
    case State::Open:
        if (c != '"')
            return Step::Bad;
        state_ = State::Body;
        return Step::More;
    case State::Body:
        if (c == '"')
            return Step::Done;
        if (c < 0x20 || c == '<' || c == '>' || c == '&')
            return Step::Bad;
        if (c == '\\')
        {
            state_ = State::Escape;
            return Step::More;
        }
        if (c < 0x80)
            return Step::More;
        // Well-formed UTF-8 only: no overlong forms, surrogates or code
        // points past U+10FFFF.
        low_ = 0x80;
        high_ = 0xBF;
        // more_ counts the bytes still to come, and low_ and high_ bound the next one. E2 82 AC
        // passes with two bytes in 80..BF; E0 9F fails as overlong because low_ is A0, and ED A0
        // fails as a surrogate because high_ is 9F.
        if (c >= 0xC2 && c <= 0xDF)
            more_ = 1;
        else if (c == 0xE0)
            more_ = 2, low_ = 0xA0;
        else if (c == 0xED)
            more_ = 2, high_ = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            more_ = 2;
        else if (c == 0xF0)
            more_ = 3, low_ = 0x90;
        else if (c == 0xF4)
            more_ = 3, high_ = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3)
            more_ = 3;
        else
            return Step::Bad;
        state_ = State::Utf8;
        return Step::More;
    case State::Utf8:
        if (c < low_ || c > high_)
            return Step::Bad;
        // The narrower bounds hold only for the byte right after the lead; later ones may be
        // anything in 80..BF.
        low_ = 0x80;
        high_ = 0xBF;
        if (--more_ == 0)
            state_ = State::Body;
        return Step::More;
    case State::Escape:
        if (c == '"' || c == '\\' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't')
        {
            state_ = State::Body;
            return Step::More;
        }
        if (c != 'u')
            return Step::Bad;
        state_ = State::Hex;
        hexLength_ = 0;
        return Step::More;
    case State::Hex:
    {
        hex_[hexLength_++] = static_cast<char>(c);
        if (hexLength_ < 4)
            return Step::More;
        state_ = State::Body;
        const std::string_view hex(hex_, 4);
        // The body refuses a bare "<", ">" or "&", so these escapes are the only form in which
        // they pass.
        if (hex == "003c" || hex == "003e" || hex == "0026")
            return Step::More;
        // Any other escape is a control character without a short form,
        // in lower-case hex.
        const int low = lowerHexValue(hex_[3]);
        if (hex_[0] != '0' || hex_[1] != '0' || (hex_[2] != '0' && hex_[2] != '1') || low < 0)
            return Step::Bad;
        const int code = (hex_[2] - '0') * 16 + low;
        return code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d ? Step::Bad
                                                                                            : Step::More;
    }
    }
    return Step::Bad;
}

PlainEntryStream::PlainEntryStream(int fd, off_t first, off_t end, size_t count)
    : fd_(fd), next_(first), end_(end), left_(count)
{
}

// Called only when the buffer is used up, since it overwrites it. Never reads past end_, and a
// short read is fine: next_ moves by what came. pread takes its own offset and leaves the
// descriptor's alone.
bool PlainEntryStream::fill()
{
    if (next_ >= end_)
        return false; // the entries counted go past the file's end now
    buffer_.resize(static_cast<size_t>(std::min<off_t>(end_ - next_, static_cast<off_t>(kReadPiece))));
    for (;;)
    {
        const ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), next_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer_.resize(static_cast<size_t>(n));
        next_ += n;
        at_ = 0;
        return true;
    }
}

// Writes the compact text when a part begins, before the file's own text for it has been compared;
// entered_ keeps a part that spans several buffers or calls from writing it twice.
void PlainEntryStream::enter(Part part, std::string& out)
{
    part_ = part;
    entered_ = true;
    literalAt_ = 0;
    switch (part)
    {
    case Part::Between:
        out += kCompactBetween;
        break;
    case Part::EntryStart:
        out += kCompactState;
        break;
    case Part::TimeKey:
        out += kCompactTime;
        break;
    case Part::PayloadKey:
        out += kCompactPayload;
        break;
    case Part::EntryEnd:
        out += kCompactEnd;
        break;
    case Part::State:
    case Part::Time:
    case Part::Payload:
        text_.reset();
        time_.clear();
        break;
    }
}

bool PlainEntryStream::timeIsValid() const
{
    // time_ holds both quotes by now, so its size is at least 2. An empty time is accepted; an
    // escape is not, as the raw bytes are what gets parsed.
    const std::string_view bare = std::string_view(time_).substr(1, time_.size() - 2);
    Instant when{};
    return bare.empty() || (bare.find('\\') == std::string_view::npos && parseRfc3339(bare, when));
}

// Consumes at most room bytes of the current text and appends them as they stand, quotes included.
// When the buffer or the room runs out first, it returns true with the part still entered, and the
// next call goes on from there.
bool PlainEntryStream::takeText(std::string& out, size_t room)
{
    const size_t start = at_;
    while (at_ < buffer_.size() && at_ - start < room)
    {
        // The time is left out of the bulk path because each of its bytes must also go into time_.
        if (text_.inBody() && part_ != Part::Time)
        {
            // Bytes that stand for themselves go in bulk.
            const size_t limit = std::min(buffer_.size(), start + room);
            size_t run = at_;
            while (run < limit && plainByte(static_cast<unsigned char>(buffer_[run])))
                ++run;
            if (run > at_)
            {
                at_ = run;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(buffer_[at_++]);
        const Text::Step step = text_.feed(c);
        if (step == Text::Step::Bad)
            return false;
        if (part_ == Part::Time)
        {
            time_ += static_cast<char>(c);
            if (time_.size() > kMaxTimeBytes)
                return false;
        }
        if (step == Text::Step::Done)
        {
            out.append(buffer_, start, at_ - start);
            if (part_ == Part::Time && !timeIsValid())
                return false;
            entered_ = false;
            part_ = part_ == Part::State  ? Part::TimeKey
                    : part_ == Part::Time ? Part::PayloadKey
                                          : Part::EntryEnd;
            return true;
        }
    }
    out.append(buffer_, start, at_ - start);
    return true;
}

// Stops once max bytes are made, but compact keys are appended whole: with one byte of room left,
// the 13 bytes of the time key go 12 past max. When no entries are left it returns true and
// appends nothing.
bool PlainEntryStream::read(std::string& out, size_t max)
{
    const size_t start = out.size();
    while (left_ > 0 && out.size() - start < max)
    {
        if (at_ == buffer_.size() && !fill())
            return false;
        if (!entered_)
            enter(part_, out);
        if (part_ == Part::State || part_ == Part::Time || part_ == Part::Payload)
        {
            if (!takeText(out, std::max<size_t>(1, max - std::min(max, out.size() - start))))
                return false;
            continue;
        }
        const std::string_view literal = part_ == Part::Between      ? kBetween
                                         : part_ == Part::EntryStart ? kEntryStart
                                         : part_ == Part::TimeKey    ? kEntryTime
                                         : part_ == Part::PayloadKey ? kEntryPayload
                                                                     : kEntryEnd;
        // Fixed text may be split by the buffer's end: with 5 bytes left, the first 5 of the 16 in
        // kEntryStart are compared, and the other 11 after the next fill.
        const size_t n = std::min(literal.size() - literalAt_, buffer_.size() - at_);
        if (std::string_view(buffer_).substr(at_, n) != literal.substr(literalAt_, n))
            return false;
        at_ += n;
        literalAt_ += n;
        if (literalAt_ < literal.size())
            continue;
        entered_ = false;
        switch (part_)
        {
        case Part::Between:
            part_ = Part::EntryStart;
            break;
        case Part::EntryStart:
            part_ = Part::State;
            break;
        case Part::TimeKey:
            part_ = Part::Time;
            break;
        case Part::PayloadKey:
            part_ = Part::Payload;
            break;
        default:
            // An entry is whole; the separator comes only before another.
            part_ = Part::Between;
            --left_;
            break;
        }
    }
    return true;
}

} // namespace launcher
