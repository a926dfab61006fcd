/*
 * Hands out a tool's history in pieces, either from a shared text or from a descriptor that the
 * object owns and closes.
 */
#include "launcher/registry/HistoryReplyEntries.h"

#include <algorithm>
#include <unistd.h>

namespace launcher
{

bool HeldHistoryEntries::read(std::string& out, size_t max)
{
    // sent_ never passes the text's size; at the end n is 0 and nothing is appended.
    const size_t n = std::min(max, text_->size() - sent_);
    out.append(*text_, sent_, n);
    sent_ += n;
    return true;
}

StreamedHistoryEntries::StreamedHistoryEntries(int fd, off_t first, off_t end, size_t count,
                                               std::uint64_t size)
    : fd_(fd), stream_(fd, first, end, count), size_(size)
{
}

StreamedHistoryEntries::~StreamedHistoryEntries()
{
    ::close(fd_);
}

bool StreamedHistoryEntries::read(std::string& out, size_t max)
{
    return stream_.read(out, max);
}

} // namespace launcher
