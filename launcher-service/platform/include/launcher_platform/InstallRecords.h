#pragma once

#include <memory>
#include <optional>
#include <string>

namespace launcher::platform
{

class KnownFolders;

// Read-only access to the install records that installers leave for each
// product: named text values (for example "InstallLocation" and
// "DisplayVersion") under the product's installer id.
class InstallRecords
{
public:
    virtual ~InstallRecords() = default;
    // The value, or nothing with the error text when the record or the value
    // cannot be read.
    virtual std::optional<std::string> value(const std::string& installerId, const std::string& name,
                                             std::string* error = nullptr) const = 0;
    // True when the record of the installer id can be opened.
    virtual bool exists(const std::string& installerId) const = 0;
};

// Records are JSON objects in "<installer id>_is1.json", looked up in
// <user data>/Quendrix_Technologies_AG/install-records and then in the same
// folder under the shared data folder.
std::unique_ptr<InstallRecords> makeFileInstallRecords(const KnownFolders& folders);

} // namespace launcher::platform
