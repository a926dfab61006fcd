#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher
{

struct ServicePaths;

// The record an installer leaves for each installed tool.
struct Tooldetails
{
    std::string title;
    std::string featureId;
    std::string version;
    long long versionNumeric = 0;
    std::string path;
    std::string help;
};

// Decodes one record file's content: a leading UTF-8 byte-order mark is
// skipped, keys match without regard to case, a value of the wrong type
// or a text that holds a NUL makes the record unreadable.
bool decodeTooldetails(std::string_view text, Tooldetails& out, std::string* error = nullptr);

// Scans the per-user tool-details folder, then the all-users one, each in
// name order, reading every entry whose name contains ".json". A read error
// ends the scan without a list; a record that does not parse is reported on
// standard output and skipped. A folder that cannot be listed is skipped.
bool getListOfInstalledQKV2Tools(const ServicePaths& paths, std::vector<Tooldetails>& out,
                                 std::string* error = nullptr);

} // namespace launcher
