#pragma once
// The tool catalogue of the update site and the choice of the version to offer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace launcher_tasks
{

struct DownloadURLMap
{
    std::string uuid, url, os, architecture, kind;
    bool isWindows() const;
};

struct VersionKeys
{
    std::string tags;
    std::string version;
    long long versionNumeric = 0;
    std::string downloadUrl;
    std::vector<DownloadURLMap> DownloadURLs;
};

struct Stagedetails
{
    std::string featureId;
    std::string name;
    std::map<std::string, VersionKeys> versions; // VersionObject
};

// Parses a catalogue reply (a JSON array of Stagedetails). False with an error text
// on anything else, a captive portal's HTML page included.
bool parseCatalogue(const std::string& body, std::vector<Stagedetails>& out, std::string* error);

const Stagedetails* findCatalogueEntry(const std::vector<Stagedetails>& catalogue,
                                       const std::string& featureId);

// Every version key once per Windows download entry, sorted as text.
std::vector<std::string> candidateKeys(const Stagedetails& entry);

struct LatestDownload
{
    long long highestNumber = 0;
    std::string downloadUrl;
    std::string latestVersion;
};

// The walk over the candidates that picks the newest Windows download.
LatestDownload pickLatestDownload(const Stagedetails& entry);

} // namespace launcher_tasks
