// Per-thread error state and the code texts.
#include "qdx/error.h"

#include <cstring>

#include "qdx/test_hooks.h"

namespace
{

// Fixed arrays let an error be recorded without allocating, which matters when the error is a
// failed allocation.
struct ErrorState
{
    uint32_t code = 0;
    uint32_t line = 0;
    char file[256] = {};
    char function[128] = {};
};

// A failure is visible only on the thread where it happened, so the code must be read on that same
// thread.
thread_local ErrorState t_state;

// Cuts off text that does not fit and turns a null source into an empty string. size must be at
// least 1.
void copyText(char* dst, size_t size, const char* src)
{
    if (src == nullptr)
    {
        dst[0] = '\0';
        return;
    }
    std::strncpy(dst, src, size - 1);
    // strncpy writes no terminator when the source fills the space it is given.
    dst[size - 1] = '\0';
}

} // namespace

extern "C"
{

    // Leaves the state as it is, so repeated reads give the same code until another error is set
    // or the state is cleared.
    uint32_t qdx_error_get(void)
    {
        return t_state.code;
    }

    // Clears the recorded file, function and line along with the code.
    uint32_t qdx_error_get_and_clear(void)
    {
        const uint32_t code = t_state.code;
        t_state = ErrorState{};
        return code;
    }

    // The latest error replaces the one before it, so after several failures only the last is
    // reported.
    void qdx_error_set_internal(const char* file, const char* function, uint32_t line, uint32_t code)
    {
        // Setting "no error" is a full clear, so no old location stays behind beside a code of
        // none.
        if (code == QDX_ERROR_NONE)
        {
            t_state = ErrorState{};
            return;
        }
        t_state.code = code;
        t_state.line = line;
        copyText(t_state.file, sizeof t_state.file, file);
        copyText(t_state.function, sizeof t_state.function, function);
    }

    // Returns string literals, which the caller must not free and may keep. Unknown codes get a
    // text too, so the result is never null.
    const char* qdx_error_text(uint32_t code)
    {
        switch (code)
        {
        case QDX_ERROR_NONE:
            return "No error";
        case QDX_ERROR_DOMAIN:
            return "Value outside its domain";
        case QDX_ERROR_NULL_POINTER:
            return "Null pointer argument";
        case QDX_ERROR_INVALID_CONFIG:
            return "Invalid configuration";
        case QDX_ERROR_TOO_MANY_ITEMS:
            return "More items than the configured maximum";
        case QDX_ERROR_NUMERICAL:
            return "Numerical operation not possible";
        case QDX_ERROR_ALLOCATION:
            return "Memory allocation failed";
        case QDX_ERROR_TEMPERATURE_NOT_SUPPORTED:
            return "Temperature measurement not supported";
        case QDX_ERROR_COUNT_BELOW_ZERO:
            return "Count would drop below zero";
        case QDX_ERROR_COMMUNICATION:
            return "Communication with device failed";
        case QDX_ERROR_DEVICE_NOT_FOUND:
            return "Device not found";
        case QDX_ERROR_COMMUNICATION_LOST:
            return "Communication with device lost";
        case QDX_ERROR_DEVICE_BUSY:
            return "Device is already in use";
        case QDX_ERROR_FRAME_TIMEOUT:
            return "No frame received within the time-out";
        case QDX_ERROR_FIFO_OVERFLOW:
            return "FIFO overflow, samples were lost";
        case QDX_ERROR_FIRMWARE_NOT_SUPPORTED:
            return "No compatible device found - Firmware not supported";
        case QDX_ERROR_DEVICE_REQUIREMENT:
            return "Device does not meet the requirement";
        case QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED:
            return "CW temperature measurement not supported";
        default:
            return "Unknown error";
        }
    }

    // Points into this thread's state, so the text changes with the next error set or cleared
    // there; copy it to keep it.
    const char* qdx_test_error_file(void)
    {
        return t_state.file;
    }
    const char* qdx_test_error_function(void)
    {
        return t_state.function;
    }
    uint32_t qdx_test_error_line(void)
    {
        return t_state.line;
    }

} // extern "C"
