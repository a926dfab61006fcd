// tool-details.json records as the service reads them: a decoded record
// decodes to the same fields after it is written back.
#include "FuzzCheck.h"

#include "launcher/registry/ToolDetails.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

using launcher::Tooldetails;

// Input the decoder refuses ends the run with no finding; the checks below apply to accepted
// records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tooldetails record;
    if (!launcher::decodeTooldetails(text, record))
        return 0;
    // dump() throws on text that is not UTF-8, so the decoded strings must be valid UTF-8 as well.
    const nlohmann::json again = {{"title", record.title},     {"featureId", record.featureId},
                                  {"version", record.version}, {"versionNumeric", record.versionNumeric},
                                  {"path", record.path},       {"help", record.help}};
    Tooldetails back;
    FUZZ_CHECK(launcher::decodeTooldetails(again.dump(), back));
    // Two decoded records are compared, not the input text, so spacing or key order in the input
    // cannot fail this.
    FUZZ_CHECK(back.title == record.title && back.featureId == record.featureId &&
               back.version == record.version && back.versionNumeric == record.versionNumeric &&
               back.path == record.path && back.help == record.help);
    return 0;
}
