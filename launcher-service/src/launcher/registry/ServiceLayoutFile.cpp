/*
 * Walks a state file entry by entry with pread, accepting only the exact bytes of one layout. at_
 * is the cursor in file offsets, and buffer_ is a window of the file starting at bufferAt_; fill
 * moves and extends that window, from views it and take steps over expected bytes. readHead must
 * come first, then next until it returns something other than Entry; scan does this for a whole
 * file and adds up what a reply would need. Views handed out point into the window, so a later
 * fill can invalidate them.
 */
#include "launcher/registry/ServiceLayoutFile.h"

#include "launcher/registry/ServiceLayout.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace launcher
{

using namespace service_layout;

namespace
{

constexpr size_t kReadPiece = size_t{256} << 10;

constexpr std::string_view kHeadStart = "{\n \"featureID\": ";
constexpr std::string_view kHeadHistory = ",\n \"history\": ";
// No newline follows the last brace here or in kClosing: a file with one more byte is another
// layout, since the cursor must then equal limit_.
constexpr std::string_view kEmptyHistory = "[]\n}";
constexpr std::string_view kHistoryOpen = "[\n";
constexpr std::string_view kClosing = "\n ]\n}";

} // namespace

size_t ServiceLayoutFile::Entry::compactSize() const
{
    // The three texts are counted at their file length because a reply carries them unchanged;
    // just the fixed parts differ.
    return kCompactState.size() + state.size() + kCompactTime.size() + time.size() + kCompactPayload.size() +
           payload.size() + kCompactEnd.size();
}

ServiceLayoutFile::ServiceLayoutFile(int fd, off_t limit) : fd_(fd), limit_(limit) {}

bool ServiceLayoutFile::fill(off_t until)
{
    // With until clamped to the limit, the loop below always asks for at least one byte, so a read
    // of zero can only mean the end of the file.
    until = std::min(until, limit_);
    // Bytes before the cursor are done with: dropped once they are most of
    // the buffer, so that it holds about one entry.
    const size_t done = static_cast<size_t>(at_ - bufferAt_);
    // Waiting until half the buffer is used keeps the moving of bytes cheap: with 300 held, 100
    // used are left in place and 150 are dropped.
    if (done > 0 && done >= buffer_.size() / 2)
    {
        buffer_.erase(0, done);
        bufferAt_ = at_;
    }
    while (bufferAt_ + static_cast<off_t>(buffer_.size()) < until)
    {
        const off_t end = bufferAt_ + static_cast<off_t>(buffer_.size());
        // Reads a full piece even when less is needed, unless the limit is nearer, so that short
        // entries share one pread.
        const size_t want =
            static_cast<size_t>(std::min<off_t>(limit_ - end, std::max<off_t>(until - end, kReadPiece)));
        const size_t old = buffer_.size();
        buffer_.resize(old + want);
        const ssize_t n = ::pread(fd_, buffer_.data() + old, want, end);
        if (n < 0 && errno == EINTR)
        {
            buffer_.resize(old);
            continue;
        }
        if (n < 0)
        {
            buffer_.resize(old);
            return false;
        }
        buffer_.resize(old + static_cast<size_t>(n));
        if (n == 0)
        {
            // The file is shorter than it was: it ends here.
            limit_ = end;
            break;
        }
    }
    return true;
}

std::string_view ServiceLayoutFile::from(off_t at) const
{
    const size_t skip = static_cast<size_t>(at - bufferAt_);
    return skip >= buffer_.size() ? std::string_view() : std::string_view(buffer_).substr(skip);
}

bool ServiceLayoutFile::take(std::string_view part)
{
    // The cursor stays put on a mismatch, which lets callers try one alternative after another.
    // Too few bytes in the buffer also count as a mismatch.
    if (from(at_).substr(0, part.size()) != part)
        return false;
    at_ += static_cast<off_t>(part.size());
    return true;
}

ServiceLayoutFile::Step ServiceLayoutFile::readHead()
{
    at_ = 0;
    // The head holds a feature id, a folder name: one piece holds it.
    if (!fill(static_cast<off_t>(kReadPiece)))
        return Step::ReadError;
    if (!take(kHeadStart))
        return Step::OtherLayout;
    const size_t id = dumpedTextAt(from(at_), 0);
    if (id == 0)
        return Step::OtherLayout;
    at_ += static_cast<off_t>(id);
    if (!take(kHeadHistory))
        return Step::OtherLayout;
    // Tried before kHistoryOpen; the two differ at their second byte, so the order cannot confuse
    // them.
    if (take(kEmptyHistory))
        return at_ == limit_ ? Step::End : Step::OtherLayout;
    if (!take(kHistoryOpen))
        return Step::OtherLayout;
    firstEntry_ = at_;
    afterEntry_ = false;
    return Step::Entry;
}

ServiceLayoutFile::Step ServiceLayoutFile::separator()
{
    if (!fill(at_ + static_cast<off_t>(kClosing.size())))
        return Step::ReadError;
    if (take(kBetween))
        return Step::Entry;
    if (take(kClosing))
        return at_ == limit_ ? Step::End : Step::OtherLayout;
    return Step::OtherLayout;
}

ServiceLayoutFile::Step ServiceLayoutFile::next(Entry& entry)
{
    if (afterEntry_)
    {
        // The separator is read at the start of the following call, not after the entry, because
        // its fill could move the buffer under the views just returned.
        const Step step = separator();
        if (step != Step::Entry)
            return step;
    }
    // Find the entry's end, reading on while it is not in the buffer.
    const off_t begin = at_;
    size_t searched = 0;
    size_t end = std::string_view::npos;
    for (;;)
    {
        // Taken anew on each pass, since fill may have moved the buffer. at_ still equals begin,
        // so the bytes of this entry are not dropped.
        const std::string_view rest = from(begin);
        end = rest.find(kEntryEnd, searched);
        if (end != std::string_view::npos)
            break;
        const off_t held = begin + static_cast<off_t>(rest.size());
        if (held >= limit_ || rest.size() > kMaxEntryBytes)
            return Step::OtherLayout;
        // Steps back by one byte less than the marker, in case it is split between reads: with 100
        // bytes held and a marker of 3, the search resumes at 98.
        searched = rest.size() >= kEntryEnd.size() ? rest.size() - kEntryEnd.size() + 1 : 0;
        if (!fill(held + static_cast<off_t>(kReadPiece)))
            return Step::ReadError;
    }
    const std::string_view text = from(begin).substr(0, end + kEntryEnd.size());
    size_t at = 0;
    auto part = [&](std::string_view want)
    {
        if (text.substr(at, want.size()) != want)
            return false;
        at += want.size();
        return true;
    };
    auto value = [&](std::string_view& out)
    {
        // A length of 0 means no acceptable text starts here, and the entry is refused.
        const size_t n = dumpedTextAt(text, at);
        out = text.substr(at, n);
        at += n;
        return n != 0;
    };
    // The parts must follow one another without a gap and fill the span found above to its last
    // byte.
    if (!part(kEntryStart) || !value(entry.state) || !part(kEntryTime) || !value(entry.time) ||
        !part(kEntryPayload) || !value(entry.payload) || !part(kEntryEnd) || at != text.size())
        return Step::OtherLayout;
    if (!validTime(entry.time))
        return Step::OtherLayout;
    entry.begin = begin;
    entry.end = begin + static_cast<off_t>(text.size());
    at_ = entry.end;
    afterEntry_ = true;
    return Step::Entry;
}

ServiceLayoutFile::Scan ServiceLayoutFile::scan(int fd, off_t size)
{
    Scan scan;
    ServiceLayoutFile file(fd, size);
    scan.step = file.readHead();
    scan.first = file.firstEntry();
    Entry entry;
    while (scan.step == Step::Entry)
    {
        scan.step = file.next(entry);
        if (scan.step != Step::Entry)
            break;
        // Each entry after the first adds one comma: sizes 50, 60 and 70 give 50 + 61 + 71 = 182.
        scan.replyBytes += entry.compactSize() + (scan.count ? 1 : 0);
        ++scan.count;
        scan.last = entry.begin;
        scan.end = entry.end;
    }
    // The totals describe the whole file only when step is End; after another step they cover the
    // entries before the stop.
    return scan;
}

} // namespace launcher
