/*
 * Reads a state file by matching its exact bytes against fixed literals, and hands out history
 * entries one by one as views into a read buffer instead of building a JSON tree. readHead comes
 * first and leaves the cursor at_ on the first entry; each call to next then takes a separator, if
 * one is due, and one entry, until it returns End. Bytes that differ from the layout give
 * NotPlain, and a failed pread gives ReadError with errno kept in errno_. at_, bufferAt_ and
 * limit_ are all file offsets, and buffer_ holds the bytes from bufferAt_ on. Because fill may
 * move or drop buffered bytes, an entry's views hold only until the next call.
 */
#include "launcher/registry/PlainStateFile.h"

#include "launcher/registry/Rfc3339.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace launcher
{

namespace
{

// Reads ask for at least this much (256 KiB) unless the limit is nearer, so small entries do not
// cost a system call each.
constexpr size_t kReadPiece = size_t{256} << 10;

// These literals fix key order and indentation byte for byte; one space more or less in the file
// makes it NotPlain.
constexpr std::string_view kHeadStart = "{\n \"featureID\": ";
constexpr std::string_view kHeadHistory = ",\n \"history\": ";
constexpr std::string_view kEmptyHistory = "[]\n}";
constexpr std::string_view kHistoryOpen = "[\n";
constexpr std::string_view kEntryStart = "  {\n   \"state\": ";
constexpr std::string_view kEntryTime = ",\n   \"Timestamp\": ";
constexpr std::string_view kEntryPayload = ",\n   \"payload\": ";
// JSON text holds no raw line feed, so this ends an entry and nothing else.
constexpr std::string_view kEntryEnd = "\n  }";
constexpr std::string_view kBetween = ",\n";
constexpr std::string_view kClosing = "\n ]\n}";

constexpr std::string_view kCompactState = "{\"state\":";
constexpr std::string_view kCompactTime = ",\"Timestamp\":";
constexpr std::string_view kCompactPayload = ",\"payload\":";

// Length of the JSON string at text[at], quotes included, when it is written
// exactly as dumpSafe writes a valid text; 0 for any other spelling.
size_t dumpedStringAt(std::string_view text, size_t at)
{
    if (at >= text.size() || text[at] != '"')
        return 0;
    for (size_t i = at + 1; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"')
            return i + 1 - at;
        // The writer escapes these bytes, so a raw one means another spelling.
        if (c < 0x20 || c == '<' || c == '>' || c == '&')
            return 0;
        if (c == '\\')
        {
            if (i + 1 >= text.size())
                return 0;
            const char e = text[i + 1];
            if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't')
            {
                i += 2;
                continue;
            }
            if (e != 'u' || i + 6 > text.size())
                return 0;
            const std::string_view hex = text.substr(i + 2, 4);
            i += 6;
            if (hex == "003c" || hex == "003e" || hex == "0026")
                continue;
            // Any other escape is a control character without a short
            // form, in lower-case hex.
            const char d = hex[3];
            const int low = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
            if (hex[0] != '0' || hex[1] != '0' || (hex[2] != '0' && hex[2] != '1') || low < 0)
                return 0;
            const int code = (hex[2] - '0') * 16 + low;
            if (code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d)
                return 0;
            continue;
        }
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // Well-formed UTF-8 only: no overlong forms, surrogates or code
        // points past U+10FFFF.
        size_t more = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c == 0xE0)
            more = 2, lo = 0xA0;
        else if (c == 0xED)
            more = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            more = 2;
        else if (c == 0xF0)
            more = 3, lo = 0x90;
        else if (c == 0xF4)
            more = 3, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3)
            more = 3;
        else
            return 0;
        // The last continuation byte, at i + more, must still be inside the text.
        if (i + more >= text.size())
            return 0;
        for (size_t k = 1; k <= more; ++k)
        {
            const unsigned char b = static_cast<unsigned char>(text[i + k]);
            // Only the first continuation byte has the narrowed range: E0 80 80 fails because 80
            // is below A0, while later bytes may be anything from 80 to BF.
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
                return 0;
        }
        i += more + 1;
    }
    return 0;
}

} // namespace

size_t PlainStateFile::Entry::compactSize() const
{
    // The texts are counted with their quotes, and the final 1 is the closing brace. Three empty
    // texts give 9 + 2 + 13 + 2 + 11 + 2 + 1 = 40.
    return kCompactState.size() + state.size() + kCompactTime.size() + time.size() + kCompactPayload.size() +
           payload.size() + 1;
}

PlainStateFile::PlainStateFile(int fd, off_t limit) : fd_(fd), limit_(limit) {}

// Reads until the buffer reaches the given offset or limit_, whichever is nearer. True means only
// that no read failed: the file may have ended earlier, so callers still have to check what is
// there.
bool PlainStateFile::fill(off_t until)
{
    until = std::min(until, limit_);
    // Bytes before the cursor are done with: dropped once they are most of
    // the buffer, so that it holds about one entry.
    const size_t done = static_cast<size_t>(at_ - bufferAt_);
    // When readHead has put at_ back before bufferAt_, the difference wraps to a huge count, the
    // erase empties the buffer and reading restarts at at_.
    if (done > 0 && done >= buffer_.size() / 2)
    {
        buffer_.erase(0, done);
        bufferAt_ = at_;
    }
    while (bufferAt_ + static_cast<off_t>(buffer_.size()) < until)
    {
        const off_t end = bufferAt_ + static_cast<off_t>(buffer_.size());
        // Reads ahead by a whole piece even when few bytes are missing, but not past limit_.
        const size_t want = static_cast<size_t>(std::min<off_t>(limit_ - end, std::max<off_t>(until - end, kReadPiece)));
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
            errno_ = errno;
            return false;
        }
        // A short read keeps what arrived, and the loop asks for the remainder.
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

// Buffered bytes from a file offset on, empty when the offset is at or past the buffer's end. The
// view dies when fill changes the buffer.
std::string_view PlainStateFile::from(off_t at) const
{
    const size_t skip = static_cast<size_t>(at - bufferAt_);
    return skip >= buffer_.size() ? std::string_view() : std::string_view(buffer_).substr(skip);
}

// The cursor moves only on a match, so callers can try one literal after another at the same
// place. It sees buffered bytes only, so fill has to run first.
bool PlainStateFile::take(std::string_view part)
{
    if (from(at_).substr(0, part.size()) != part)
        return false;
    at_ += static_cast<off_t>(part.size());
    return true;
}

PlainStateFile::Step PlainStateFile::readHead()
{
    at_ = 0;
    // The head holds a feature id, a folder name: one piece holds it.
    if (!fill(static_cast<off_t>(kReadPiece)))
        return Step::ReadError;
    if (!take(kHeadStart))
        return Step::NotPlain;
    const size_t id = dumpedStringAt(from(at_), 0);
    if (id == 0)
        return Step::NotPlain;
    at_ += static_cast<off_t>(id);
    if (!take(kHeadHistory))
        return Step::NotPlain;
    // Nothing may follow the closing brace, so the cursor must then stand exactly at the limit.
    if (take(kEmptyHistory))
        return at_ == limit_ ? Step::End : Step::NotPlain;
    if (!take(kHistoryOpen))
        return Step::NotPlain;
    firstEntry_ = at_;
    // The first entry has no separator before it, so next must not look for one.
    afterEntry_ = false;
    return Step::Entry;
}

PlainStateFile::Step PlainStateFile::separator()
{
    // kClosing is the longer of the two literals tried here, so this covers both.
    if (!fill(at_ + static_cast<off_t>(kClosing.size())))
        return Step::ReadError;
    if (take(kBetween))
        return Step::Entry;
    if (take(kClosing))
        return at_ == limit_ ? Step::End : Step::NotPlain;
    return Step::NotPlain;
}

// On any result but Entry, the fields of entry may be partly overwritten and must not be used.
PlainStateFile::Step PlainStateFile::next(Entry& entry)
{
    if (afterEntry_)
    {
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
        const std::string_view rest = from(begin);
        end = rest.find(kEntryEnd, searched);
        if (end != std::string_view::npos)
            break;
        const off_t held = begin + static_cast<off_t>(rest.size());
        // No end mark before the limit means a cut or foreign file; the size bound keeps an entry
        // without an end from growing the buffer indefinitely.
        if (held >= limit_ || rest.size() > kMaxEntryBytes)
            return Step::NotPlain;
        // The four-byte end mark may straddle two reads, so the search backs up three bytes: after
        // 100 bytes without a match it resumes at 97.
        searched = rest.size() >= kEntryEnd.size() ? rest.size() - kEntryEnd.size() + 1 : 0;
        if (!fill(held + static_cast<off_t>(kReadPiece)))
            return Step::ReadError;
    }
    // Taken after the last fill, because an earlier view could point into storage that has since
    // been replaced.
    const std::string_view text = from(begin).substr(0, end + kEntryEnd.size());
    size_t at = 0;
    auto part = [&](std::string_view want) {
        if (text.substr(at, want.size()) != want)
            return false;
        at += want.size();
        return true;
    };
    auto value = [&](std::string_view& out) {
        // A length of 0 means a bad spelling; a valid text has at least its two quotes, so 0
        // serves as the failure value.
        const size_t n = dumpedStringAt(text, at);
        out = text.substr(at, n);
        at += n;
        return n != 0;
    };
    if (!part(kEntryStart) || !value(entry.state) || !part(kEntryTime) || !value(entry.time) ||
        !part(kEntryPayload) || !value(entry.payload) || !part(kEntryEnd) || at != text.size())
        return Step::NotPlain;
    // Stripping the quotes is in range because value has accepted the text. An empty time passes;
    // any other must parse.
    const std::string_view bare = entry.time.substr(1, entry.time.size() - 2);
    Instant when{};
    if (!bare.empty() && (bare.find('\\') != std::string_view::npos || !parseRfc3339(bare, when)))
        return Step::NotPlain;
    entry.begin = begin;
    entry.end = begin + static_cast<off_t>(text.size());
    // From here on the entry counts as done, and the next fill may discard its bytes.
    at_ = entry.end;
    afterEntry_ = true;
    return Step::Entry;
}

} // namespace launcher
