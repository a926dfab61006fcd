/*
 * Turns a catalogue reply into records and picks the newest Windows download from one of them.
 * Parsing descends from the list through entry and version to download, and the first failure
 * travels back up with its error text. The selection works on the parsed records alone:
 * candidateKeys narrows the versions to those with a Windows download, and pickLatestDownload
 * compares their numbers.
 */
#include "launcher_tasks/catalogue.h"

#include "launcher/files/Json.h"

#include <algorithm>
#include <strings.h>

namespace launcher_tasks
{
namespace
{

using launcher::json::Json;
using launcher::json::RecordReader;

bool readDownload(const Json& j, DownloadURLMap& d, std::string* error)
{
    RecordReader r(j);
    if (!r.isObject())
    {
        if (error)
            *error = "json: download entry is not an object";
        return false;
    }
    // The chain stops at the first field that fails, so later fields keep their defaults.
    const bool ok = r.text("uuid", d.uuid) && r.text("url", d.url) && r.text("os", d.os) &&
                    r.text("architecture", d.architecture) && r.text("kind", d.kind);
    if (!ok)
        if (error)
            *error = r.error();
    return ok;
}

bool readVersion(const Json& j, VersionKeys& v, std::string* error)
{
    RecordReader r(j);
    if (!r.isObject())
    {
        if (error)
            *error = "json: version entry is not an object";
        return false;
    }
    if (!r.text("tags", v.tags) || !r.text("version", v.version) ||
        !r.integer("versionNumeric", v.versionNumeric) || !r.text("downloadUrl", v.downloadUrl))
    {
        if (error)
            *error = r.error();
        return false;
    }
    // A version without this member is accepted with an empty download list; candidateKeys then
    // yields no key for it.
    const Json* list = r.member("DownloadURLs");
    if (!list)
        return true;
    if (!list->is_array())
    {
        if (error)
            *error = "json: DownloadURLs is not an array";
        return false;
    }
    for (const auto& item : *list)
    {
        DownloadURLMap d;
        if (!readDownload(item, d, error))
            return false;
        v.DownloadURLs.push_back(std::move(d));
    }
    return true;
}

bool readEntry(const Json& j, Stagedetails& s, std::string* error)
{
    RecordReader r(j);
    if (!r.isObject())
    {
        if (error)
            *error = "json: catalogue entry is not an object";
        return false;
    }
    if (!r.text("featureId", s.featureId) || !r.text("name", s.name))
    {
        if (error)
            *error = r.error();
        return false;
    }
    const Json* versions = r.member("versions");
    if (!versions)
        return true;
    if (!versions->is_object())
    {
        if (error)
            *error = "json: versions is not an object";
        return false;
    }
    // The object's key, not the version text inside it, becomes the map key that
    // pickLatestDownload later looks up.
    for (auto it = versions->begin(); it != versions->end(); ++it)
    {
        VersionKeys v;
        if (!readVersion(it.value(), v, error))
            return false;
        s.versions[it.key()] = std::move(v);
    }
    return true;
}

} // namespace

bool DownloadURLMap::isWindows() const
{
    return ::strcasecmp(os.c_str(), "windows") == 0;
}

bool parseCatalogue(const std::string& body, std::vector<Stagedetails>& out, std::string* error)
{
    // Cleared before parsing, so entries from an earlier call never mix with this reply.
    out.clear();
    std::string why;
    const auto parsed = launcher::json::parseWhole(body, &why);
    if (!parsed)
    {
        if (error)
            *error = "invalid catalogue reply, not JSON: " + why;
        return false;
    }
    const Json& doc = *parsed;
    // A reply of plain null counts as an empty catalogue and succeeds.
    if (doc.is_null())
        return true;
    if (!doc.is_array())
    {
        if (error)
            *error = std::string("json: cannot read ") + doc.type_name() + " into the catalogue list";
        return false;
    }
    for (const auto& item : doc)
    {
        Stagedetails s;
        if (!readEntry(item, s, error))
        {
            // One bad entry rejects the whole reply, so a caller never sees the entries read
            // before it.
            out.clear();
            return false;
        }
        out.push_back(std::move(s));
    }
    return true;
}

// The result points into the given vector and is valid only while that vector lives unchanged.
// With duplicate ids the first entry wins.
const Stagedetails* findCatalogueEntry(const std::vector<Stagedetails>& catalogue,
                                       const std::string& featureId)
{
    for (const auto& entry : catalogue)
        if (entry.featureId == featureId)
            return &entry;
    return nullptr;
}

// A version with two Windows downloads gives its key twice; one with none is left out.
std::vector<std::string> candidateKeys(const Stagedetails& entry)
{
    std::vector<std::string> keys;
    for (const auto& [key, version] : entry.versions)
        for (const auto& d : version.DownloadURLs)
            if (d.isWindows())
                keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Without candidates the result keeps its defaults: number 0 and empty texts.
LatestDownload pickLatestDownload(const Stagedetails& entry)
{
    LatestDownload result;
    bool first = true;
    for (const auto& key : candidateKeys(entry))
    {
        const VersionKeys& v = entry.versions.at(key);
        // The number decides, not the text order: "1.10" with 110 comes before "1.9" with 109 and
        // stays chosen. Equal numbers keep the earlier key. While the chosen URL is empty, the
        // next candidate replaces it even with a lower number.
        if (first || result.downloadUrl.empty() || v.versionNumeric > result.highestNumber)
        {
            result.highestNumber = v.versionNumeric;
            // No break here: among several Windows downloads of one version, the last one listed
            // supplies the URL.
            for (const auto& d : v.DownloadURLs)
            {
                if (d.isWindows())
                {
                    result.downloadUrl = d.url;
                    result.latestVersion = v.version;
                }
            }
        }
        first = false;
    }
    return result;
}

} // namespace launcher_tasks
