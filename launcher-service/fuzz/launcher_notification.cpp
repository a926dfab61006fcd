// Notification replies of a tool: anything but {"available": bool,
// "message": text} is refused, and what is accepted reads back the same when
// written as such a record.
#include "FuzzCheck.h"

#include "launcher_tasks/notification.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    bool available = true;
    std::string message = "x";
    if (!launcher_tasks::parseNotificationReply(body, available, message))
    {
        FUZZ_CHECK(!available && message.empty());
        return 0;
    }
    bool availableAgain = !available;
    std::string messageAgain;
    const std::string again = nlohmann::json{{"available", available}, {"message", message}}.dump();
    FUZZ_CHECK(launcher_tasks::parseNotificationReply(again, availableAgain, messageAgain));
    FUZZ_CHECK(availableAgain == available && messageAgain == message);
    return 0;
}
