/*
 * Parses an RFC 3339 time text into seconds since 1970 UTC plus nanoseconds. parseRfc3339 checks
 * the fixed-width date and time first, then the optional fraction and the required zone, and
 * writes its output only once the whole text has been accepted.
 */
#include "launcher/registry/Rfc3339.h"

namespace launcher
{

namespace
{

bool digits(std::string_view t, size_t pos, size_t n, int& out)
{
    if (pos + n > t.size())
        return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i)
    {
        char c = t[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so that a leap day falls at the end of its year: January 1970
    // belongs to year 1969.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0 and 1 January gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days; 719468 shifts the count so that 1970-01-01 gives 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

bool parseRfc3339(std::string_view t, Instant& out)
{
    int year, month, day, hour, minute, second;
    // The length test comes before the direct indexing, which reaches t[16].
    if (!digits(t, 0, 4, year) || t.size() < 19 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
        !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') || !digits(t, 11, 2, hour) || t[13] != ':' ||
        !digits(t, 14, 2, minute) || t[16] != ':' || !digits(t, 17, 2, second))
        return false;
    // Second 60 admits a leap second, which counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    size_t pos = 19;
    long nanos = 0;
    if (pos < t.size() && t[pos] == '.')
    {
        ++pos;
        size_t start = pos;
        long scale = 100000000;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9')
        {
            // Digits after the ninth are still checked but add nothing; ".5" gives 500000000.
            if (pos - start < 9)
            {
                nanos += (t[pos] - '0') * scale;
                scale /= 10;
            }
            ++pos;
        }
        if (pos == start)
            return false;
    }
    if (pos >= t.size())
        return false;
    long offset = 0;
    if (t[pos] == 'Z' || t[pos] == 'z')
    {
        ++pos;
    }
    else if (t[pos] == '+' || t[pos] == '-')
    {
        int oh, om;
        if (!digits(t, pos + 1, 2, oh) || pos + 3 >= t.size() || t[pos + 3] != ':' ||
            !digits(t, pos + 4, 2, om) || oh > 23 || om > 59)
            return false;
        // Local time is ahead of UTC for a plus sign, so +02:00 yields 7200, subtracted below.
        offset = (oh * 3600L + om * 60L) * (t[pos] == '-' ? -1 : 1);
        pos += 6;
    }
    else
    {
        return false;
    }
    if (pos != t.size())
        return false;
    long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    out.seconds = days * 86400 + hour * 3600LL + minute * 60LL + second - offset;
    out.nanos = nanos;
    return true;
}

} // namespace launcher
