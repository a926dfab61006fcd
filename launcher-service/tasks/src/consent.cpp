/*
 * Keeps a user's consent to usage data collection in step across three places: the process and
 * user environment, a local .env file and a JSON list of dated records. setUUIDInEnviron reads the
 * command line switches and then creates, clears or carries over the UUID, while
 * privacyPolicyOperation makes sure that the JSON file exists. Both take ConsentLock for their
 * whole run. The helpers they call do not lock, so a new caller that changes these files has to
 * hold the lock first.
 */
#include "launcher_tasks/consent.h"

#include "launcher_tasks/dotenv.h"
#include "launcher_tasks/notification.h"
#include "launcher_tasks/uuid_v3.h"

#include "launcher/files/FileUtil.h"
#include "launcher/files/FolderLock.h"
#include "launcher/files/Json.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sys/stat.h>

namespace launcher_tasks
{
namespace
{

namespace fs = std::filesystem;
using Json = launcher::json::Json;

// One lock around every read-modify-write of the consent file and the .env
// file: the threads of this process take the mutex, the instances of the
// service started at the same time the lock on the consent file's folder.
class ConsentLock
{
public:
    // The members are built in the order of their declaration, so the mutex is taken before the
    // folder lock, and they are released in reverse. The mutex is not recursive: a function that
    // holds a ConsentLock must not call another one that takes it.
    explicit ConsentLock(const TaskContext& ctx)
        : threads_(mutex()), processes_(ctx.service.paths.privacyPolicyJSONFile.parent_path())
    {
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> threads_;
    launcher::FolderLock processes_;
};

fs::path envFile(const TaskContext& ctx)
{
    return fs::path(ctx.service.paths.resourceFolderPath.string() + "/.env");
}

std::string utcMillis(std::chrono::system_clock::time_point now)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The remainder by 1000 leaves the part within the second, which %03d pads: 7 ms past the
    // second prints as ".007".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buffer;
}

Json record(const std::string& status, const std::string& id, bool approved, const std::string& suiteVersion)
{
    Json r = Json::object();
    r["status"] = status;
    r["installerIdentifierId"] = id;
    r["payload"] = std::string("Usage data collection flag is ") + (approved ? "true" : "false") +
                   " for the kelvory version: " + suiteVersion;
    r["date"] = utcMillis(std::chrono::system_clock::now());
    return r;
}

// Reads the whole list, adds the entry in memory and writes the list back in one atomic step. A
// file that cannot be read or parsed, or that holds something other than an array or null, is left
// as it is and the call fails. JSON null counts as an empty list.
bool appendRecord(TaskContext& ctx, const Json& entry, std::string* error)
{
    std::string text;
    if (!launcher::readWholeFile(ctx.service.paths.privacyPolicyJSONFile, text, error))
    {
        ctx.log("Error: Read Privacy Policy JSON file.", Error);
        if (error)
            *error = "status: error";
        return false;
    }
    auto list = launcher::json::parseWhole(text);
    if (!list || !(list->is_array() || list->is_null()))
    {
        ctx.log("Error: Read Privacy Policy JSON file to json object.", Error);
        if (error)
            *error = "status: error";
        return false;
    }
    if (list->is_null())
        *list = Json::array();
    list->push_back(entry);
    return launcher::writeFileAtomic(ctx.service.paths.privacyPolicyJSONFile, launcher::json::dumpSafe(*list),
                                     error, 0600);
}

std::string currentUuid()
{
    const char* v = std::getenv(kUuidVariable);
    return v ? v : "";
}

} // namespace

// The name is the account, or "admin" without one, followed by fourteen digits of UTC date and
// time, a dot and six digits of microseconds. A version 3 UUID is the same for the same name, so
// the time is what makes a later call give a new one.
std::string uuidName(const std::string& accountName, std::chrono::system_clock::time_point now)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d.%06d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(us));
    return (accountName.empty() ? std::string("admin") : accountName) + buffer;
}

// The value is persisted for the user first, and this process's environment is changed only if
// that worked. The pair is returned in either case, so the caller still writes it to the .env file
// and the consent record.
std::pair<std::string, std::string> generateNewUUID(TaskContext& ctx)
{
    const std::string uuid = uuidV3Dns(uuidName(ctx.userName(), std::chrono::system_clock::now()));
    std::string error;
    if (!ctx.service.desktop->userEnvironment->persist(kUuidVariable, uuid, &error))
    {
        std::printf("Set environment variable failed.\n");
    }
    else if (::setenv(kUuidVariable, uuid.c_str(), 1) != 0)
    {
        std::printf("UUID not able to set in system environment.\n");
    }
    return {kUuidVariable, uuid};
}

void clearUUID(TaskContext& ctx)
{
    std::string error;
    if (!ctx.service.desktop->userEnvironment->persist(kUuidVariable, "", &error))
    {
        std::printf("Set environment variable failed.\n");
    }
    else if (::setenv(kUuidVariable, "", 1) != 0)
    {
        std::printf("UUID not able to clear from system environment.\n");
    }
}

void writeToLocalEnvFile(TaskContext& ctx, const std::string& key, const std::string& value)
{
    // The pair goes through the reader first, as any value read back later would.
    EnvEntries entries;
    std::string error;
    std::string escaped;
    for (char c : value)
    {
        // Quotes, backslashes and newlines are escaped the way parseDotEnv undoes them, so the
        // value comes back unchanged. A key the parser refuses, or text that does not yield
        // exactly one pair, stops the write.
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    if (!parseDotEnv(key + "=\"" + escaped + "\"", entries, &error) || entries.size() != 1)
    {
        std::printf("Error get KEY VALUE parse value\n");
        return;
    }
    if (!writeDotEnvFile(envFile(ctx), entries, &error))
        std::printf("Error write KEY VALUE in local .env file.\n");
}

void setUUIDInEnviron(TaskContext& ctx)
{
    ConsentLock lock(ctx);
    std::string error;
    // The load comes before the branches because it puts a stored UUID into the environment, where
    // currentUuid() looks. A UUID that is already set there wins over the stored one.
    const bool loadFailed = !loadDotEnvFile(envFile(ctx), &error);
    const bool consentGiven = ctx.hasArgument("-createuuid");
    const bool consentWithdrawn = ctx.hasArgument("-cleanuuid");
    bool appendFailed = false;
    // With both switches present, "-createuuid" wins. Without either, a known UUID is written back
    // to the .env file.
    if (consentGiven)
    {
        const auto [name, uuid] = generateNewUUID(ctx);
        writeToLocalEnvFile(ctx, name, uuid);
        appendFailed = !appendPrivacyPolicyAcceptance(ctx, uuid, &error);
    }
    else if (consentWithdrawn)
    {
        clearUUID(ctx);
        // The key stays in the file with an empty value. On a later start without switches the
        // load then succeeds and currentUuid() is empty, so the last branch runs and no new UUID
        // is generated.
        writeToLocalEnvFile(ctx, kUuidVariable, "");
        appendFailed = !appendPrivacyPolicyDecline(ctx, &error);
    }
    else if (!currentUuid().empty())
    {
        writeToLocalEnvFile(ctx, kUuidVariable, currentUuid());
    }
    else if (loadFailed)
    {
        const auto [name, uuid] = generateNewUUID(ctx);
        writeToLocalEnvFile(ctx, name, uuid);
    }
    else
    {
        std::printf("UUID value set: %s\n", currentUuid().c_str());
    }
    if (appendFailed)
        ctx.log("Update Privacy Policy JSON file failed.", Error);
}

bool createPrivacyPolicyJSONFile(TaskContext& ctx, std::string* error)
{
    std::string ignored;
    // Loading the .env file lets the first record carry a UUID stored there. A failed load is
    // ignored, and the record then takes what the environment holds, if anything.
    loadDotEnvFile(envFile(ctx), &ignored);
    Json list = Json::array();
    list.push_back(record("Approved", currentUuid(), true, getKelvoryVersion(ctx)));
    return launcher::writeFileAtomic(ctx.service.paths.privacyPolicyJSONFile,
                                     launcher::json::dumpSafe(list, 1), error, 0600);
}

bool appendPrivacyPolicyAcceptance(TaskContext& ctx, const std::string& uuid, std::string* error)
{
    return appendRecord(ctx, record("Approved", uuid, true, getKelvoryVersion(ctx)), error);
}

bool appendPrivacyPolicyDecline(TaskContext& ctx, std::string* error)
{
    return appendRecord(ctx, record("Declined", "", false, getKelvoryVersion(ctx)), error);
}

void privacyPolicyOperation(TaskContext& ctx)
{
    // Taken before the file is looked for, so that of two instances starting together the second
    // one finds the file of the first and does not write it again.
    ConsentLock lock(ctx);
    std::string error;
    std::error_code ec;
    if (!fs::exists(ctx.service.paths.userLauncherServiceCentralPath, ec))
    {
        launcher::makeFolders(ctx.service.paths.userLauncherServiceCentralPath);
        createPrivacyPolicyJSONFile(ctx, &error);
    }
    const bool fileThere = fs::exists(ctx.service.paths.privacyPolicyJSONFile, ec) &&
                           !fs::is_directory(ctx.service.paths.privacyPolicyJSONFile, ec);
    // This also covers a folder that exists without the file, and gives a second try if the
    // creation above failed.
    if (!fileThere)
        createPrivacyPolicyJSONFile(ctx, &error);
}

} // namespace launcher_tasks
