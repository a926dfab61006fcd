// Error reporting and the create-step pattern shared by every module.
#ifndef QDX_SEGTRACK_ERROR_REPORT_H
#define QDX_SEGTRACK_ERROR_REPORT_H

#include <cstdint>

#include "qdx/error.h"

// Records code with the location of the check. __FILE__ is mapped to the
// source unit's path inside qdxRadarSegmentation by the build.
#define SEGTRACK_ERROR(code)                                                                                 \
    qdx_error_set_internal(__FILE__, __func__, static_cast<uint32_t>(__LINE__), (code))

namespace segtrack
{

// One sub-creation of a create function: the caller's error code is taken
// out before the step and put back (with this location) after a successful
// one, so that a create that succeeds leaves the error state as it found it.
// A failure leaves the sub-creation's error in place.
template <typename T, typename Make>
bool create_step(T*& slot, Make&& make, const char* file, const char* function, uint32_t line)
{
    const uint32_t earlier = qdx_error_get_and_clear();
    slot = make();
    if (qdx_error_get() != QDX_ERROR_NONE)
    {
        return false;
    }
    if (slot == nullptr)
    {
        // A creation that fails without saying why is still a failure.
        qdx_error_set_internal(file, function, line, QDX_ERROR_ALLOCATION);
        return false;
    }
    if (earlier != QDX_ERROR_NONE)
    {
        qdx_error_set_internal(file, function, line, earlier);
    }
    return true;
}

// The same for a set-up step that fills something in place.
template <typename Run> bool run_step(Run&& run, const char* file, const char* function, uint32_t line)
{
    const uint32_t earlier = qdx_error_get_and_clear();
    run();
    if (qdx_error_get() != QDX_ERROR_NONE)
    {
        return false;
    }
    if (earlier != QDX_ERROR_NONE)
    {
        qdx_error_set_internal(file, function, line, earlier);
    }
    return true;
}

} // namespace segtrack

#define SEGTRACK_CREATE(slot, expr)                                                                          \
    ::segtrack::create_step((slot), [&]() { return (expr); }, __FILE__, __func__,                            \
                            static_cast<uint32_t>(__LINE__))

#define SEGTRACK_STEP(expr)                                                                                  \
    ::segtrack::run_step([&]() { expr; }, __FILE__, __func__, static_cast<uint32_t>(__LINE__))

#endif
