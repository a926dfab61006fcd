// Catalogue replies of the update site: parsing never fails silently, and
// the version choice only ever offers what the catalogue holds.
#include "FuzzCheck.h"

#include "launcher_tasks/catalogue.h"

#include <cstdint>
#include <string>

using namespace launcher_tasks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<Stagedetails> catalogue;
    std::string error;
    if (!parseCatalogue(body, catalogue, &error))
    {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const Stagedetails& entry : catalogue)
    {
        FUZZ_CHECK(findCatalogueEntry(catalogue, entry.featureId) != nullptr);
        const std::vector<std::string> keys = candidateKeys(entry);
        for (size_t i = 1; i < keys.size(); ++i)
            FUZZ_CHECK(keys[i - 1] <= keys[i]);
        for (const std::string& key : keys)
            FUZZ_CHECK(entry.versions.count(key) == 1);
        // What is offered is a Windows download of a version in the entry.
        const LatestDownload latest = pickLatestDownload(entry);
        if (!latest.downloadUrl.empty())
        {
            bool offered = false;
            for (const auto& [key, version] : entry.versions)
                for (const DownloadURLMap& d : version.DownloadURLs)
                    offered = offered || (d.isWindows() && d.url == latest.downloadUrl &&
                                          version.version == latest.latestVersion);
            FUZZ_CHECK(offered);
        }
    }
    return 0;
}
