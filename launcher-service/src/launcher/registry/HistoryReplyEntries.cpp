#include "launcher/registry/HistoryReplyEntries.h"

#include <algorithm>
#include <unistd.h>

namespace launcher
{

bool HeldHistoryEntries::read(std::string& out, size_t max)
{
    const size_t n = std::min(max, text_->size() - sent_);
    out.append(*text_, sent_, n);
    sent_ += n;
    return true;
}

StreamedHistoryEntries::StreamedHistoryEntries(int fd, off_t first, off_t end, size_t count, std::uint64_t size)
    : fd_(fd), file_(fd, end), size_(size)
{
    file_.resume(first, count);
}

StreamedHistoryEntries::~StreamedHistoryEntries()
{
    ::close(fd_);
}

bool StreamedHistoryEntries::read(std::string& out, size_t max)
{
    const size_t start = out.size();
    PlainStateFile::Entry entry;
    while (out.size() - start < max)
    {
        switch (file_.next(entry))
        {
        case PlainStateFile::Step::End:
            return true;
        case PlainStateFile::Step::Entry:
            if (!first_)
                out += ',';
            first_ = false;
            entry.appendCompact(out);
            continue;
        default:
            return false;
        }
    }
    return true;
}

} // namespace launcher
