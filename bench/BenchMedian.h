#pragma once

#include <algorithm>
#include <vector>

namespace bench
{
// The middle of the measured values (the upper one of an even count), 0 for none.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace bench
