// tool-details.json as the wrapper reads it: a record it accepts reads back
// the same when written, and the check of its fields gives either no error or
// one of its four texts.
#include "tool_details.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace
{

void check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    kickoff::ToolDetails details;
    std::string error;
    if (!kickoff::parseToolDetails(text, details, error))
    {
        check(!error.empty(), "a refused record has an error text");
        return 0;
    }
    const nlohmann::json again = {{"title", details.ToolName},
                                  {"featureId", details.FeatureID},
                                  {"version", details.Version},
                                  {"path", details.EntryPoint}};
    kickoff::ToolDetails back;
    check(kickoff::parseToolDetails(again.dump(), back, error), "a written record reads back");
    check(back.ToolName == details.ToolName && back.FeatureID == details.FeatureID &&
              back.Version == details.Version && back.EntryPoint == details.EntryPoint,
          "the same fields read back");
    const std::string problem = kickoff::validateToolDetails(details);
    check(problem.empty() || problem.find("tool-details.json") != std::string::npos, "a known check text");
    return 0;
}
