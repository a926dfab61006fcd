/*
 * Passes the entries through piece by piece, then appends the closing once.
 */
#include "launcher/http/HistoryReplyBody.h"

namespace launcher::http
{

bool HistoryReplyBody::read(std::string& out, size_t max)
{
    if (closed_)
        return true;
    const size_t before = out.size();
    if (!entries_->read(out, max))
        return false;
    // A successful read that adds nothing marks the entries' end.
    if (out.size() == before)
    {
        out += kClosing;
        closed_ = true;
    }
    return true;
}

} // namespace launcher::http
