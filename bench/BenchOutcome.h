#pragma once
// Measurements that could not run. Each one is said on stderr when it is
// found, and the program's exit code is non-zero once any was, so that a
// smoke run notices a measurement that silently did nothing.

#include <cstdio>
#include <string>

namespace bench
{
inline int& failureCount()
{
    static int count = 0;
    return count;
}

// The named measurement could not run, for the given reason.
inline void fail(const std::string& measurement, const std::string& reason)
{
    ++failureCount();
    std::fprintf(stderr, "could not measure %s: %s\n", measurement.c_str(), reason.c_str());
    std::fflush(stderr);
}

// The measurement holds when ok; else it is reported as failed. Returns ok.
inline bool check(bool ok, const std::string& measurement, const std::string& reason)
{
    if (!ok)
        fail(measurement, reason);
    return ok;
}

// 0 when every measurement ran, 1 otherwise.
inline int exitCode()
{
    return failureCount() == 0 ? 0 : 1;
}
} // namespace bench
