// Command lines: the arguments are the input split at NUL bytes. Both kinds
// of switch detection take any argument list, and the dispatcher's parser
// keeps only values that were on the command line.
#include "FuzzCheck.h"

#include "launcher/cli/Flags.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = {"qkv-launcher-service"};
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            args.push_back(current);
            current.clear();
        }
        else
        {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    const launcher::Flags flags = launcher::parseFlags(args);
    FUZZ_CHECK(flags.args == args);
    FUZZ_CHECK(flags.argumentCount() == args.size() - 1);
    FUZZ_CHECK(flags.kelvoryServiceCount <= static_cast<int>(args.size()));
    // A value is a whole argument or what follows the first "=" of one.
    auto given = [&](const std::string& value)
    {
        if (value.empty())
            return true;
        return std::any_of(args.begin() + 1, args.end(),
                           [&](const std::string& a)
                           {
                               size_t eq = a.find('=');
                               return a == value || (eq != std::string::npos && a.substr(eq + 1) == value);
                           });
    };
    FUZZ_CHECK(given(flags.dispatcher.packet));
    FUZZ_CHECK(given(flags.dispatcher.featureId));
    if (!flags.dispatcher.error.empty())
        FUZZ_CHECK(!flags.dispatcher.usage.empty());
    return 0;
}
