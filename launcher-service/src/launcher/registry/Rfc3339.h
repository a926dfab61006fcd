#pragma once

#include <string_view>

namespace launcher
{

// An instant read from an RFC 3339 time text.
struct Instant
{
    long long seconds = 0; // since 1970-01-01T00:00:00Z
    long nanos = 0;
    bool operator<(const Instant& o) const
    {
        return seconds != o.seconds ? seconds < o.seconds : nanos < o.nanos;
    }
};

// Parses "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+hh:mm|-hh:mm)"; false when the
// text is not of that form.
bool parseRfc3339(std::string_view text, Instant& out);

} // namespace launcher
