// Request bodies and paths of every route through the API on a real
// registry in a scratch folder: every reply is one of the statuses the API
// gives, JSON replies parse, and nothing is written outside the folder.
#include "../tests/WholeReply.h"
#include "FuzzCheck.h"

#include "launcher/http/ApiServer.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/ToolRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace launcher;

namespace
{

// One API instance with its registry and log. The server is built on *registry and declared after
// it, so it is destroyed first.
struct Api
{
    fs::path root;
    ServicePaths paths;
    std::unique_ptr<ServiceLog> log;
    std::unique_ptr<ToolRegistry> registry;
    std::unique_ptr<http::ApiServer> server;

    Api()
    {
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "launcher-fuzz-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        paths.kelvoryRegistryPath = root / "user";
        // This folder is deliberately not created; the check after each input also fails if a
        // request makes it appear.
        paths.kelvoryAllUsersRegistryPath = root / "all";
        paths.resourceFolderPath = root / "resources";
        paths.toolRootWorkspaceFolder = root / "resources" / "tool_workspace";
        paths.registeredToolInfoJSON = root / "resources" / "registeredToolInfo.json";
        fs::create_directories(paths.toolRootWorkspaceFolder);
        fs::create_directories(paths.kelvoryRegistryPath);
        // These are the two tools that the state routes below post to.
        for (const char* id : {"com.qdx.a", "com.qdx.b"})
            std::ofstream(paths.kelvoryRegistryPath / (std::string(id) + ".json"))
                << "{\"featureId\":\"" << id << "\",\"version\":\"1.0\",\"versionNumeric\":1}";
        log = std::make_unique<ServiceLog>(root / "resources" / "logs", "fuzz");
        // Set before the registry and the server exist, so that the log is in place while they are
        // built.
        setServiceLog(log.get());
        registry = std::make_unique<ToolRegistry>(paths);
        registry->markLoaded();
        server = std::make_unique<http::ApiServer>(*registry, http::Cors("http://tool.test"));
        // Only com.qdx.a starts with a registered port, so the two state routes begin from
        // different situations. Later register inputs can change that.
        call("PUT", "register",
             R"({"request":"registerToolPort","requestingToolFeatureID":"com.qdx.a","port":"61001"})");
    }
    ~Api()
    {
        // The global pointer is withdrawn while the log still exists; members are destroyed after
        // this body.
        setServiceLog(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Goes straight to dispatch(), without a socket or the request parser, so method, path and
    // headers arrive exactly as the fuzzer made them.
    http::Reply call(const std::string& method, const std::string& path, const std::string& body,
                     std::vector<std::pair<std::string, std::string>> headers = {})
    {
        http::Request r;
        r.method = method;
        r.path = "/kelvory-service/" + path;
        r.body = body;
        r.headers = std::move(headers);
        return test::wholeReply(server->dispatch(r));
    }

    // Keeps the state history and the log small over a long run.
    void trim()
    {
        std::error_code ec;
        for (const char* id : {"com.qdx.a", "com.qdx.b"})
        {
            fs::path state = paths.toolRootWorkspaceFolder / id / "state.json";
            // On failure file_size returns the largest value, which would pass the size test; ec,
            // set by then, rules that out for a tool without a state file.
            if (fs::file_size(state, ec) > 65536 && !ec)
                fs::remove(state, ec);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for the run, so registrations and state histories carry
    // over from one input to the next.
    static Api api;
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    http::Reply reply;
    // The first byte picks the request. For example 10 gives 10 % 6 = 4, the path case; if the
    // next byte is 'P' (80), 80 % 7 = 3 makes it a DELETE, and the remaining bytes are the path.
    switch (data[0] % 6)
    {
    case 0:
        reply = api.call("PUT", "register", rest);
        break;
    case 1:
        reply = api.call("POST", "workspace", rest);
        break;
    case 2:
        reply = api.call("POST", "state/com.qdx.a", rest);
        break;
    case 3:
        // Sends the origin the server was set up with, so this state route is also tried as a
        // cross-origin request.
        reply = api.call("POST", "state/com.qdx.b", rest, {{"Origin", "http://tool.test"}});
        break;
    case 4:
    {
        // The text is the path: every route and method, any element.
        static const char* const methods[] = {"GET", "POST", "PUT", "DELETE", "OPTIONS", "HEAD", "PATCH"};
        // The cast matters where char is signed: a byte above 127 would otherwise give a negative
        // index.
        const char* method = methods[static_cast<unsigned char>(rest.empty() ? 0 : rest[0]) % 7];
        reply = api.call(method, rest.empty() ? "" : rest.substr(1), "");
        break;
    }
    default:
        // A preflight with arbitrary request headers.
        reply = api.call("OPTIONS", "register", "",
                         {{"Origin", "http://tool.test"},
                          {"Access-Control-Request-Method", "PUT"},
                          {"Access-Control-Request-Headers", rest}});
        break;
    }
    // 500 is not in the set, so an internal error reply ends the run.
    static const std::set<int> statuses = {200, 400, 403, 404, 405, 412, 413, 417, 422, 424, 428};
    FUZZ_CHECK(statuses.count(reply.status) == 1);
    // Empty bodies are left out because accept() refuses empty text.
    if (reply.contentType == "application/json" && !reply.body.empty())
        FUZZ_CHECK(nlohmann::json::accept(reply.body));
    // No path element reaches outside the workspace.
    for (const auto& e : fs::directory_iterator(api.root))
    {
        const std::string name = e.path().filename().string();
        FUZZ_CHECK(name == "user" || name == "resources");
    }
    api.trim();
    return 0;
}
