// .env text: what the reader accepts, the writer writes so that the reader
// gets the same entries back.
#include "FuzzCheck.h"

#include "launcher_tasks/dotenv.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    launcher_tasks::EnvEntries entries;
    std::string error;
    if (!launcher_tasks::parseDotEnv(text, entries, &error))
    {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    std::string written;
    if (!launcher_tasks::formatDotEnv(entries, written, &error))
        return 0; // a key the writer refuses
    launcher_tasks::EnvEntries back;
    FUZZ_CHECK(launcher_tasks::parseDotEnv(written, back, &error));
    FUZZ_CHECK(back == entries);
    return 0;
}
