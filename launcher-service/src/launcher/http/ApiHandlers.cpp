/*
 * Answers each route of the local API with a Reply, mostly by one chain: decode the body or check
 * the feature ID from the URL, confirm that the tool is installed and registered, then work on its
 * folder or on the registration list. The first step that fails ends the request with its own
 * status and text. The registry lock guards the list and the port map, a per-tool lock guards
 * changes to a tool's folder, and the handlers never hold one while taking the other. The reply
 * listing all tools is kept under a third mutex and reused while the registrations stay the same.
 */
#include "launcher/http/ApiHandlers.h"

#include "launcher/http/HistoryReplyBody.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/FeatureId.h"
#include "launcher/registry/ToolRegistry.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>

namespace launcher::http
{

namespace fs = std::filesystem;
using json::Json;

namespace
{

// Handlers that get no operation name from a body put these into their replies. kRegisterOp is
// instead the text a registration body must carry in "request".
const char* const kRegisterOp = "registerToolPort";
const char* const kUnregisterOp = "unregisterToolPort";
const char* const kPortOp = "requestPortForTool";
const char* const kCurrentOp = "queryCurrentToolState";
const char* const kHistoryOp = "queryToolStateHistory";
const char* const kExchangeOp = "requestExchangeFolder";
const char* const kInstalledOp = "requestInstalledTools";

const char* const kInvalidUrl = "FAILED : Invalid Request URL.";
const char* const kNotStored = "FAILED: Registered tools could not be stored.";

// The "request" text of a body, when it is one; used as the operation name
// of replies to bodies that could not be decoded.
std::string requestTextOf(const std::optional<Json>& body)
{
    if (body && body->is_object())
    {
        json::RecordReader r(*body);
        std::string request;
        // A "request" of the wrong type gives an empty name here instead of a failure; the
        // handlers read the field again to report that error.
        if (r.text("request", request))
            return request;
    }
    return {};
}

std::string absolutePath(const fs::path& p)
{
    // With an error_code the call does not throw when the current folder cannot be found; the path
    // is then returned as it was given.
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).string();
}

} // namespace

// Takes one optional sign, then digits only up to the end. "+80" and "-0" pass; "", "-", "-5" and
// "80a" do not.
bool isValidPortText(const std::string& port)
{
    size_t i = 0;
    bool negative = false;
    if (i < port.size() && (port[i] == '+' || port[i] == '-'))
    {
        negative = port[i] == '-';
        ++i;
    }
    if (i == port.size())
        return false;
    unsigned long long value = 0;
    for (; i < port.size(); ++i)
    {
        char c = port[i];
        if (c < '0' || c > '9')
            return false;
        unsigned digit = static_cast<unsigned>(c - '0');
        // Tested before the multiplication, so value cannot overflow. With value
        // 922337203685477580 and digit 7 the limit is that same number, and 9223372036854775807 is
        // accepted; with digit 8 the limit is one less and the text is refused.
        if (value > (9223372036854775807ULL - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return !negative || value == 0;
}

ApiHandlers::ApiHandlers(ToolRegistry& registry, Clock clock) : registry_(registry), clock_(std::move(clock))
{
    // Calling an empty std::function throws, so a missing clock is replaced by the system clock.
    // Passing one in lets the caller fix the time stamped on saved states.
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
}

// The port is copied out while the lock is held, because the record behind the pointer may change
// or vanish once it is released. The answer is true only for the moment of the look-up.
bool ApiHandlers::isRegistered(const std::string& featureId, std::string* port)
{
    std::lock_guard<std::mutex> lock(registry_.lock());
    const ToolRequestRegister* reg = registry_.findRegistered(featureId);
    if (reg && port)
        *port = reg->port;
    return reg != nullptr;
}

// The switch has no default, so a compiler can warn about a RouteId without a case; such a value
// would end in the empty 500 reply below.
Reply ApiHandlers::handle(RouteId route, const std::string& featureId, const Request& request)
{
    switch (route)
    {
    case RouteId::Register:
        return requestToolRegister(request);
    case RouteId::InstalledTools:
        return requestInstalledTools();
    case RouteId::Unregister:
        return requestToolUnregister(featureId);
    case RouteId::WorkspaceCreate:
        return requestToolWorkspaceFolder(request);
    case RouteId::WorkspaceLocation:
        return requestToolWorkspaceFolderLocation(featureId);
    case RouteId::Port:
        return requestToolPort(featureId);
    case RouteId::SaveState:
        return requestToolSaveState(featureId, request);
    case RouteId::CurrentState:
        return requestToolGetCurrentState(featureId);
    case RouteId::StateHistory:
        return requestToolGetStateHistory(featureId);
    case RouteId::AllTools:
        return getAllTools();
    }
    return Reply::empty(500);
}

// The requesting ID is checked before the requested one and an empty ID is skipped, so callers
// pass "" for the side they do not have. On false the reply is already filled in and callers
// return it unchanged.
bool ApiHandlers::validateFeatureIDWithLauncherTools(const std::string& operation,
                                                     const std::string& requestingId,
                                                     const std::string& requestedId, Reply& reply,
                                                     std::string* requestedVersion)
{
    if (operation.empty())
    {
        reply = Reply::emptyJson(200);
        return false;
    }
    struct Check
    {
        const std::string& id;
        const char* notInstalled;
    };
    for (const Check& check :
         {Check{requestingId, "Error: Requesting tool Feature ID is not installed in Launcher"},
          Check{requestedId, "Error: Requested for Feature ID is not installed in Launcher"}})
    {
        if (check.id.empty())
            continue;
        bool installed = false;
        // Compares addresses, not text: the version is wanted for the requestedId argument alone,
        // even if both IDs were equal.
        std::string* version = &check.id == &requestedId ? requestedVersion : nullptr;
        // A failed look-up and a tool that is not installed share status 428; only the message
        // tells them apart.
        if (!registry_.isToolInstalled(check.id, installed, nullptr, version))
        {
            reply = Reply::error(428, operation, "Getting data from Launcher is failed");
            return false;
        }
        if (!installed)
        {
            reply = Reply::error(428, operation, check.notInstalled);
            return false;
        }
    }
    return true;
}

Reply ApiHandlers::requestToolRegister(const Request& request)
{
    auto body = json::parseFirstValue(request.body);
    ToolRequestRegister reg;
    if (!body || !decode(*body, reg))
        return Reply::error(422, "UNKNOWN", "FAILED: Invalid Request");
    // Another operation name is not treated as an error: the reply is an empty 200, sent before
    // the other fields are looked at. From here on op equals kRegisterOp.
    if (reg.request != kRegisterOp)
        return Reply::emptyJson(200);
    const std::string& op = reg.request;
    if (reg.port.empty() || reg.requestingToolFeatureID.empty())
        return Reply::error(422, op, "FAILED: JSON data missing.");
    if (!isValidPortText(reg.port))
        return Reply::error(422, op, "FAILED: Invalid Port number.");
    Reply reply;
    if (!validateFeatureIDWithLauncherTools(op, reg.requestingToolFeatureID, "", reply))
        return reply;
    // Held to the end, so that the port check, the write to disk and the change in memory form one
    // step and two tools cannot both claim a port. Do not call isRegistered below this point: it
    // takes the same lock.
    std::lock_guard<std::mutex> lock(registry_.lock());
    // A tool's own entry is no conflict, so it may register the same port again or move to a new
    // one. If A holds 5000, B asking for 5000 gets 412 while A asking for it succeeds.
    for (const auto& [id, port] : registry_.portMap())
        if (port == reg.port && id != reg.requestingToolFeatureID)
            return Reply::error(412, op,
                                "FAILED: Port is already registered with another tool or application");

    // The new list is stored first: a registration that is not on disk is
    // refused and the one before it stays, in memory as on disk.
    auto& requests = registry_.toolRequests();
    std::vector<ToolRequestRegister> kept;
    if (requests)
    {
        kept.reserve(requests->size() + 1);
        // Dropping the tool's earlier entry keeps its ID from appearing twice; the new entry goes
        // to the end of the list.
        for (const auto& r : *requests)
            if (r.requestingToolFeatureID != reg.requestingToolFeatureID)
                kept.push_back(r);
    }
    kept.push_back(reg);
    if (!registry_.writeToolRegisteredInfoToJSON(kept))
        return Reply::error(424, op, kNotStored);
    // The list and the port map must change together under the lock, since the conflict check
    // above reads only the map.
    requests = std::move(kept);
    registry_.portMap()[reg.requestingToolFeatureID] = reg.port;

    Json out = Json::object();
    out["response"] = reg.request;
    out["message"] = "SUCCESSFUL";
    return Reply::json(200, out);
}

Reply ApiHandlers::requestInstalledTools()
{
    std::vector<LauncherInstalledTool> installed;
    // Only a failed read gives 404. When the read succeeds with no tools, the reply is an empty
    // array.
    if (!registry_.readInstalledToolFile(installed, nullptr))
        return Reply::error(404, kInstalledOp, "Error : Failed to get tools' details from Launcher.");
    Json list = Json::array();
    for (const auto& t : installed)
        list.push_back(toJson(t));
    return Reply::json(200, list);
}

Reply ApiHandlers::requestToolUnregister(const std::string& featureId)
{
    // The ID comes from the URL and selects both a lock and a folder, so its form is checked
    // before either is used.
    if (!isPlainFolderName(featureId))
        return Reply::error(400, kUnregisterOp, kInvalidUrl);
    {
        // The inner scope releases the tool's lock before the registry lock is taken, so the two
        // are never nested and cannot deadlock against each other.
        std::lock_guard<std::mutex> toolLock(registry_.toolLock(featureId));
        if (!registry_.workspace().removeToolStateFolder(featureId, nullptr))
            return Reply::error(424, kUnregisterOp, "Failed to delete tool's temporary central workspace");
    }
    std::lock_guard<std::mutex> lock(registry_.lock());
    auto& requests = registry_.toolRequests();
    if (!registry_.findRegistered(featureId))
        return Reply::error(428, kUnregisterOp, "FAILED: Given Feature ID not yet registered");
    // The look-up above comes first for a reason: requests must hold a list to be dereferenced,
    // and erase needs an iterator to a real element. The change is made on a copy, so a failed
    // write leaves the list in memory untouched.
    std::vector<ToolRequestRegister> kept = *requests;
    kept.erase(std::find_if(kept.begin(), kept.end(),
                            [&](const ToolRequestRegister& r)
                            { return r.requestingToolFeatureID == featureId; }));
    if (!registry_.writeToolRegisteredInfoToJSON(kept))
        return Reply::error(424, kUnregisterOp, kNotStored);
    *requests = std::move(kept);
    registry_.portMap().erase(featureId);
    Json out = Json::object();
    out["response"] = kUnregisterOp;
    out["message"] = "SUCCESSFUL";
    return Reply::json(200, out);
}

Reply ApiHandlers::requestToolWorkspaceFolder(const Request& request)
{
    auto body = json::parseFirstValue(request.body);
    std::string op = requestTextOf(body);
    std::string id;
    bool decoded = false;
    // A null body goes through the reader as an object does, while an array, number or text leaves
    // decoded false and is refused as invalid.
    if (body && (body->is_null() || body->is_object()))
    {
        json::RecordReader r(*body);
        // requestTextOf has read this field already; reading it again records a wrong type in
        // r.error(), which decides decoded. The results of both calls can be ignored for that
        // reason.
        r.text("request", op);
        r.text("requestingToolFeatureId", id);
        decoded = r.error().empty();
    }
    if (!decoded)
        return Reply::error(422, op, "FAILED : JSON data invalid.");
    if (id.empty())
        return Reply::error(422, op, "FAILED : JSON data missing.");
    Reply reply;
    if (!validateFeatureIDWithLauncherTools(op, id, "", reply))
        return reply;
    if (!isRegistered(id))
        return Reply::error(428, op, "FAILED : Given feature ID is not yet registered.");
    fs::path folder;
    {
        // The lock covers only the creation of the folder; the reply is built from the path copied
        // into folder.
        std::lock_guard<std::mutex> toolLock(registry_.toolLock(id));
        if (!registry_.workspace().createToolFolder(id, folder, nullptr))
            return Reply::error(424, op, "Failed to create central workspace for this tool");
    }
    Json out = Json::object();
    out["response"] = op;
    out["exchangeFolderLocation"] = absolutePath(folder);
    return Reply::json(200, out);
}

Reply ApiHandlers::requestToolWorkspaceFolderLocation(const std::string& featureId)
{
    if (!isPlainFolderName(featureId))
        return Reply::error(400, kExchangeOp, kInvalidUrl);
    Reply reply;
    // The ID is passed as the requested one, so a tool that is not installed gets the "Requested
    // for" message.
    if (!validateFeatureIDWithLauncherTools(kExchangeOp, "", featureId, reply))
        return reply;
    if (!isRegistered(featureId))
        return Reply::error(428, kExchangeOp, "FAILED : Given feature ID is not yet registered.");
    fs::path folder;
    if (!registry_.workspace().isToolFolderExist(featureId, folder, nullptr))
        return Reply::error(404, kExchangeOp, "Failed: Tool's workspace folder not found.");
    Json out = Json::object();
    out["response"] = kExchangeOp;
    out["exchangeFolderLocation"] = absolutePath(folder);
    return Reply::json(200, out);
}

Reply ApiHandlers::requestToolPort(const std::string& featureId)
{
    if (!isPlainFolderName(featureId))
        return Reply::error(400, kPortOp, kInvalidUrl);
    std::string port;
    // Here registration is checked before installation, unlike in the other handlers, so an ID
    // that fails both is reported as not found. The port is fetched in the same look-up.
    if (!isRegistered(featureId, &port))
        return Reply::error(428, kPortOp, "FAILED : Tool with given feature ID is not found.");
    Reply reply;
    if (!validateFeatureIDWithLauncherTools(kPortOp, featureId, "", reply))
        return reply;
    Json out = Json::object();
    out["response"] = kPortOp;
    out["requestedForToolFeatureId"] = featureId;
    out["portForToolFeatureId"] = port;
    return Reply::json(200, out);
}

Reply ApiHandlers::requestToolSaveState(const std::string& featureId, const Request& request)
{
    auto body = json::parseFirstValue(request.body);
    std::string op = requestTextOf(body);
    bool decoded = false;
    bool haveState = false;
    SentStateStruct state;
    if (body && (body->is_null() || body->is_object()))
    {
        json::RecordReader r(*body);
        r.text("request", op);
        decoded = r.error().empty();
        // member gives null for a missing or JSON null currentState, which leaves haveState false
        // and leads to "data missing". A value that is present but not an object is "data invalid"
        // instead.
        if (const Json* current = r.member("currentState"))
        {
            if (current->is_object())
            {
                json::RecordReader c(*current);
                c.text("state", state.state);
                c.text("payload", state.payload);
                decoded = decoded && c.error().empty();
                haveState = true;
            }
            else
            {
                decoded = false;
            }
        }
    }
    if (!decoded)
        return Reply::error(422, op, "FAILED : JSON data invalid.");
    if (!isPlainFolderName(featureId))
        return Reply::error(400, op, "FAILED : Invalid request URL.");
    if (!haveState || state.state.empty() || state.payload.empty())
        return Reply::error(422, op, "FAILED : JSON data missing.");
    Reply reply;
    if (!validateFeatureIDWithLauncherTools(op, featureId, "", reply))
        return reply;
    if (!isRegistered(featureId))
        return Reply::error(428, op, "FAILED : Given feature ID is not yet registered.");
    // Taken before the clock is read, so that the timestamps of one tool's states follow the order
    // in which they are written, as long as the clock does not step back.
    std::lock_guard<std::mutex> toolLock(registry_.toolLock(featureId));
    state.Timestamp = localRfc3339Nano(clock_());
    Json stored;
    // Converts and dumps the state once as a trial: a state that cannot be expressed as JSON is
    // answered with 417 before anything is written. The converted value is kept for the reply,
    // timestamp included.
    try
    {
        stored = toJson(state);
        (void)json::dumpSafe(stored);
    }
    catch (const std::exception&)
    {
        return Reply::error(417, op, "Failed to get data in JSON format.");
    }
    if (!registry_.workspace().writeSaveCurrentStateToFile(state, featureId, nullptr))
        return Reply::error(424, op, "Failed to save tool state in new file.");
    Json out = Json::object();
    out["response"] = op;
    out["sentState"] = stored;
    return Reply::json(200, out);
}

Reply ApiHandlers::requestToolGetCurrentState(const std::string& featureId)
{
    if (!isPlainFolderName(featureId))
        return Reply::error(400, kCurrentOp, kInvalidUrl);
    Reply reply;
    std::string version;
    // The installed version is collected by this check, which saves a second look-up for the
    // reply.
    if (!validateFeatureIDWithLauncherTools(kCurrentOp, "", featureId, reply, &version))
        return reply;
    if (!isRegistered(featureId))
        return Reply::error(428, kCurrentOp,
                            "FAILED : Given requested for tool feature ID is not yet registered.");
    SentStateStruct current;
    {
        bool found = false;
        std::lock_guard<std::mutex> toolLock(registry_.toolLock(featureId));
        // Two different cases end in 404: the read itself failed, or it succeeded and there is no
        // current state. Only the first message names the feature ID.
        if (!registry_.workspace().readCurrentState(featureId, current, found, nullptr))
            return Reply::error(404, kCurrentOp,
                                "Error: No state found for this requested tool featureID: " + featureId);
        if (!found)
            return Reply::error(404, kCurrentOp, "FAILED : Current state of this requested tool not found.");
    }
    Json out = Json::object();
    out["response"] = kCurrentOp;
    out["requestedForToolFeatureId"] = featureId;
    out["versionOfRequestedToolFeatureId"] = version;
    out["currentState"] = toJson(current);
    return Reply::json(200, out);
}

Reply ApiHandlers::requestToolGetStateHistory(const std::string& featureId)
{
    if (!isPlainFolderName(featureId))
        return Reply::error(400, kHistoryOp, kInvalidUrl);
    Reply reply;
    std::string version;
    if (!validateFeatureIDWithLauncherTools(kHistoryOp, "", featureId, reply, &version))
        return reply;
    if (!isRegistered(featureId))
        return Reply::error(428, kHistoryOp,
                            "FAILED : Given requested for tool feature ID is not yet registered.");
    // The entries are read from the file while they are sent: a long
    // history is held neither whole nor under the tool's lock. The file
    // then stays open, in the descriptor the transport keeps free beside
    // each connection.
    std::unique_ptr<HistoryReplyEntries> entries;
    {
        std::lock_guard<std::mutex> toolLock(registry_.toolLock(featureId));
        if (!registry_.workspace().openHistoryReply(featureId, entries, nullptr))
            return Reply::error(404, kHistoryOp, "Error: Read Json file for tool state history");
    }
    // The head is written as text and left without its closing brace, so that a history can
    // follow. Each value goes through dumpSafe, which adds the quotes and escapes; never append a
    // raw string here.
    std::string head = "{\"response\":" + json::dumpSafe(Json(kHistoryOp)) +
                       ",\"requestedForToolFeatureId\":" + json::dumpSafe(Json(featureId)) +
                       ",\"versionOfRequestedToolFeatureId\":" + json::dumpSafe(Json(version));
    // Without entries the "history" key is left out altogether instead of being sent as an empty
    // array.
    if (!entries || entries->size() == 0)
        return Reply::jsonText(200, head + "}");
    Reply out;
    out.contentType = "application/json";
    // The text stops inside an open array, so what out.rest delivers has to bring the entries and
    // close both the array and the object.
    out.body = std::move(head) + ",\"history\":[";
    out.rest = std::make_shared<HistoryReplyBody>(std::move(entries));
    return out;
}

namespace
{

// Order counts: the same entries in another sequence are a change. The comparison decides whether
// the kept reply may be reused, so a field added to the reply of getAllTools must be compared here
// too.
bool sameRegistrations(const std::optional<std::vector<ToolRequestRegister>>& a,
                       const std::optional<std::vector<ToolRequestRegister>>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const ToolRequestRegister& x, const ToolRequestRegister& y)
                      {
                          return x.request == y.request &&
                                 x.requestingToolFeatureID == y.requestingToolFeatureID && x.port == y.port;
                      });
}

} // namespace

Reply ApiHandlers::getAllTools()
{
    // A copy, so that the reply is made outside the lock every request takes.
    std::optional<std::vector<ToolRequestRegister>> requests;
    {
        // Where both locks are needed, the registry lock comes first; keep that order. The kept
        // text is returned while both are held, so no other call can replace it during the copy.
        std::lock_guard<std::mutex> lock(registry_.lock());
        std::lock_guard<std::mutex> made(allToolsMutex_);
        // allToolsMade_ is needed because allToolsOf_ starts without a value and would match a
        // registry that has no list yet, returning the empty initial text.
        if (allToolsMade_ && sameRegistrations(allToolsOf_, registry_.toolRequests()))
            return Reply::jsonText(200, allToolsText_);
        requests = registry_.toolRequests();
    }
    // No list at all is sent as null, whereas a list without entries becomes [].
    std::string text = "null";
    if (requests)
    {
        Json list = Json::array();
        for (const auto& r : *requests)
            list.push_back(toJson(r));
        text = json::dumpSafe(list);
    }
    // The registrations may have changed since the copy, and a slower call may overwrite a newer
    // text. That does no lasting harm: list and text are stored as a pair, and the next call
    // compares the list with the registry and builds the text again if they differ.
    std::lock_guard<std::mutex> made(allToolsMutex_);
    allToolsOf_ = std::move(requests);
    allToolsText_ = text;
    allToolsMade_ = true;
    return Reply::jsonText(200, std::move(text));
}

} // namespace launcher::http
