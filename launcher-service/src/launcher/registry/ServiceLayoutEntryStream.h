#pragma once

#include "launcher/registry/ServiceLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace launcher
{

// The entries of a state file in the service's layout, turned into the
// history reply's compact entries a piece at a time. The layout, the
// spelling of the texts and the times are checked as the bytes pass, so an
// entry of any length costs one read buffer, and a file changed since it
// was counted fails the rest instead of sending other bytes.
class ServiceLayoutEntryStream
{
public:
    // Reads fd (not owned) with pread: count entries from offset first,
    // none past end.
    ServiceLayoutEntryStream(int fd, off_t first, off_t end, size_t count);

    // Appends about max bytes of the reply at most; true with nothing
    // appended after the last entry. False when the file is not as counted:
    // a read error, a cut, or another layout.
    bool read(std::string& out, size_t max);

private:
    // What comes next in the file.
    enum class Part
    {
        Between,
        EntryStart,
        State,
        TimeKey,
        Time,
        PayloadKey,
        Payload,
        EntryEnd,
    };

    bool fill();
    void enter(Part part, std::string& out);
    // Takes bytes of a text part; false when it is not as written.
    bool takeText(std::string& out, size_t room);

    int fd_;
    off_t next_;
    off_t end_;
    size_t left_;
    std::string buffer_;
    size_t at_ = 0;
    Part part_ = Part::EntryStart;
    bool entered_ = false;
    size_t literalAt_ = 0;
    service_layout::DumpedText text_;
    std::string time_; // the time text, short when valid
};

} // namespace launcher
