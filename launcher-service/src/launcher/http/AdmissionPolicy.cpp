#include "launcher/http/AdmissionPolicy.h"

#include <algorithm>

namespace launcher::http
{

void AdmissionPolicy::judgeQueue(size_t queued, size_t cap)
{
    const std::int64_t turnover =
        queued > 0 ? static_cast<std::int64_t>(cap) * kStalledMs / static_cast<std::int64_t>(queued)
                   : kStalledMs;
    stalledMs_ = std::clamp(turnover, kMinStalledMs, kStalledMs);
}

size_t AdmissionPolicy::closableWanted(size_t held, size_t cap, size_t admitting)
{
    // The admissions under way take the free places first, then one
    // closable connection each.
    const size_t free = held < cap ? cap - held : 0;
    return admitting < free ? 0 : admitting - free + 1;
}

} // namespace launcher::http
