/*
 * Turns a run of state file entries into compact reply text, in pieces of about the size asked
 * for, and checks the bytes against the layout as they pass. read drives a small state machine:
 * fill supplies file bytes, enter starts a part and writes the compact spelling of a fixed one,
 * and takeText copies a text part unchanged. The part and the progress within it are members, so
 * an entry may be split at any byte, between buffers or between calls to read. After false, out
 * may already hold part of the entry that failed.
 */
#include "launcher/registry/ServiceLayoutEntryStream.h"

#include "launcher/registry/ServiceLayout.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace launcher
{

using namespace service_layout;

namespace
{

// Small, as one is held by every reader of a history while its client has
// a piece of the reply still to take.
constexpr size_t kReadPiece = size_t{64} << 10;
// Longer than any valid time text.
constexpr size_t kMaxTimeBytes = 64;

} // namespace

ServiceLayoutEntryStream::ServiceLayoutEntryStream(int fd, off_t first, off_t end, size_t count)
    : fd_(fd), next_(first), end_(end), left_(count)
{
}

bool ServiceLayoutEntryStream::fill()
{
    if (next_ >= end_)
        return false; // the entries counted go past the file's end now
    // Capping the read at end_ keeps whatever follows the counted entries out of the buffer: with
    // 100 bytes left it asks for 100, not 64 KiB.
    buffer_.resize(static_cast<size_t>(std::min<off_t>(end_ - next_, static_cast<off_t>(kReadPiece))));
    for (;;)
    {
        const ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), next_);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file now stops before end_, which fails the stream just as a read error
        // does.
        if (n <= 0)
            return false;
        // A short read is enough: the buffer shrinks to what came and the next fill goes on from
        // the advanced next_.
        buffer_.resize(static_cast<size_t>(n));
        next_ += n;
        at_ = 0;
        return true;
    }
}

void ServiceLayoutEntryStream::enter(Part part, std::string& out)
{
    // A fixed part's compact text goes out whole here, before the file's own bytes for it are
    // compared. It is so written once even when the literal spans two buffers, and read can pass
    // max by the length of one such piece.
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

bool ServiceLayoutEntryStream::takeText(std::string& out, size_t room)
{
    const size_t start = at_;
    while (at_ < buffer_.size() && at_ - start < room)
    {
        // The time is left out of the bulk path because validTime needs its bytes collected in
        // time_.
        if (text_.inBody() && part_ != Part::Time)
        {
            // Bytes that stand for themselves go in bulk.
            const size_t limit = std::min(buffer_.size(), start + room);
            size_t run = at_;
            while (run < limit && literalByte(static_cast<unsigned char>(buffer_[run])))
                ++run;
            if (run > at_)
            {
                at_ = run;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(buffer_[at_++]);
        const service_layout::DumpedText::Step step = text_.feed(c);
        if (step == service_layout::DumpedText::Step::Bad)
            return false;
        if (part_ == Part::Time)
        {
            time_ += static_cast<char>(c);
            if (time_.size() > kMaxTimeBytes)
                return false;
        }
        if (step == service_layout::DumpedText::Step::Done)
        {
            // at_ already stands after the text's last byte, so the closing quote is copied too.
            out.append(buffer_, start, at_ - start);
            if (part_ == Part::Time && !service_layout::validTime(time_))
                return false;
            entered_ = false;
            part_ = part_ == Part::State  ? Part::TimeKey
                    : part_ == Part::Time ? Part::PayloadKey
                                          : Part::EntryEnd;
            return true;
        }
    }
    // The buffer or the room ran out inside the text. entered_ stays true, so the next call goes
    // on with text_ as it stands instead of resetting it.
    out.append(buffer_, start, at_ - start);
    return true;
}

bool ServiceLayoutEntryStream::read(std::string& out, size_t max)
{
    const size_t start = out.size();
    while (left_ > 0 && out.size() - start < max)
    {
        // Filling comes before enter, so a file cut between two parts fails without the next
        // part's compact text being written.
        if (at_ == buffer_.size() && !fill())
            return false;
        if (!entered_)
            enter(part_, out);
        if (part_ == Part::State || part_ == Part::Time || part_ == Part::Payload)
        {
            // The room is what this call may still append: with max 100 and 70 bytes appended,
            // takeText gets 30.
            if (!takeText(out, std::max<size_t>(1, max - std::min(max, out.size() - start))))
                return false;
            continue;
        }
        const std::string_view literal = part_ == Part::Between      ? kBetween
                                         : part_ == Part::EntryStart ? kEntryStart
                                         : part_ == Part::TimeKey    ? kEntryTime
                                         : part_ == Part::PayloadKey ? kEntryPayload
                                                                     : kEntryEnd;
        // Compares as much as both sides hold: with 4 bytes buffered of a 10-byte literal, those 4
        // are matched now and the other 6 after the next fill.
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
            // Counting down here ends the loop before Between is entered again, so three entries
            // get two separators.
            --left_;
            break;
        }
    }
    return true;
}

} // namespace launcher
