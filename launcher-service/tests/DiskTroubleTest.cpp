// The service on a disk that fills up or turns read-only: what it answers is
// what is on disk, reads need no write access, and the log stays one JSON
// object per line.
#include "RegistryPaths.h"
#include "TempDir.h"
#include "WholeReply.h"

#include "launcher/http/ApiServer.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/ToolRegistry.h"

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

namespace launcher::http
{
namespace
{

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// One way for the disk to fail; name becomes the last part of the test's name.
struct Trouble
{
    const char* name;
    bool readOnly;
};

// Members are destroyed in reverse order: the server goes before the registry it was built on, and
// the disk holding their files goes last. Each test does its successful writes first, then calls
// trouble() and compares what is answered with what it recorded before.
class ServiceOnTroubledDisk : public ::testing::TestWithParam<Trouble>
{
protected:
    ScratchFileSystem disk{256 * 1024};
    ServicePaths paths;
    std::unique_ptr<ServiceLog> log;
    std::unique_ptr<ToolRegistry> registry;
    std::unique_ptr<ApiServer> server;

    void SetUp() override
    {
        // A skip here leaves log null, which is why TearDown checks it before asking for its
        // folder.
        SCRATCH_FS_OR_SKIP(disk);
        const fs::path root = disk.path();
        paths = test::registryPathsUnder(root);
        // Tools a and b get registered while the disk still works; c is kept for a first
        // registration that must fail.
        for (const char* id : {"com.qdx.a", "com.qdx.b", "com.qdx.c"})
            writeFile(paths.kelvoryRegistryPath / (std::string(id) + ".json"),
                      std::string("{\"featureId\":\"") + id +
                          "\",\"version\":\"1.2\",\"versionNumeric\":12}");
        // The log on another disk: its own failures are not the point here.
        log = std::make_unique<ServiceLog>(
            fs::temp_directory_path() / ("launcher-trouble-" + std::to_string(getpid())), "");
        // Only a raw pointer is handed over: the fixture keeps ownership and has to take the
        // pointer back before log is destroyed.
        setServiceLog(log.get());
        registry = std::make_unique<ToolRegistry>(paths);
        registry->portMap()[ToolRegistry::kServiceFeatureId] = "60000";
        server = std::make_unique<ApiServer>(*registry, Cors(""));
    }
    // The global pointer is cleared first, so that nothing logs through it once the folder is
    // removed and the log destroyed.
    void TearDown() override
    {
        setServiceLog(nullptr);
        if (log)
            fs::remove_all(log->folder());
    }

    // Call this only after the baseline has been stored and read. A failed ASSERT returns from
    // this helper alone, so the test would still run on, already marked as failed.
    void trouble()
    {
        if (GetParam().readOnly)
            ASSERT_TRUE(disk.setReadOnly(true));
        else
            ASSERT_TRUE(disk.fill(0));
    }

    // Goes straight to dispatch without a socket. The JSON content type is sent with every method,
    // also where the body is empty.
    Reply call(const std::string& method, const std::string& path, const std::string& body = "")
    {
        Request r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.headers = {{"Content-Type", "application/json"}};
        return test::wholeReply(server->dispatch(r));
    }
    // The id and port are pasted into the JSON unescaped, so pass only plain text such as
    // "com.qdx.a" and "61001".
    Reply registerPort(const std::string& id, const std::string& port)
    {
        return call("PUT", "/kelvory-service/register",
                    "{\"request\":\"registerToolPort\",\"requestingToolFeatureID\":\"" + id +
                        "\",\"port\":\"" + port + "\"}");
    }
};

TEST_P(ServiceOnTroubledDisk, ARegistrationThatCannotBeStoredIsRefusedAndTheOldOneStays)
{
    ASSERT_EQ(registerPort("com.qdx.a", "61001").status, 200);
    ASSERT_EQ(registerPort("com.qdx.b", "61002").status, 200);
    // The baseline is taken twice, from the file and from the service's answer, because a refused
    // change must show in neither.
    const std::string stored = readFile(paths.registeredToolInfoJSON);
    const std::string all = call("GET", "/kelvory-service/register/allTools").body;
    trouble();

    // The three ways to change the table: replace a's port, add c, remove b. The list is built in
    // order, so all three calls have been made before the first check.
    for (const Reply& refused : {registerPort("com.qdx.a", "61003"), registerPort("com.qdx.c", "61004"),
                                 call("DELETE", "/kelvory-service/register/com.qdx.b")})
    {
        EXPECT_EQ(refused.status, 424) << refused.body;
        EXPECT_NE(refused.body.find("FAILED: Registered tools could not be stored."), std::string::npos)
            << refused.body;
    }
    EXPECT_EQ(readFile(paths.registeredToolInfoJSON), stored);
    EXPECT_EQ(call("GET", "/kelvory-service/register/allTools").body, all);
    // A registry that changed its memory before the failed store would answer 61003 here.
    EXPECT_NE(call("GET", "/kelvory-service/port/com.qdx.a").body.find("\"61001\""), std::string::npos);
    EXPECT_EQ(call("GET", "/kelvory-service/port/com.qdx.b").status, 200);

    // A later start reads what the earlier one answered.
    ToolRegistry restarted(paths);
    // Loads from the disk while it is still full or read-only. Two entries mean that c was not
    // added and b not removed.
    restarted.readToolRegisteredInfoToJSON();
    ASSERT_TRUE(restarted.toolRequests());
    EXPECT_EQ(restarted.toolRequests()->size(), 2u);
    EXPECT_EQ(restarted.portMap()["com.qdx.a"], "61001");
}

TEST_P(ServiceOnTroubledDisk, HistoriesAreReadWithoutWriteAccess)
{
    ASSERT_EQ(registerPort("com.qdx.a", "61001").status, 200);
    // Two saves, so that the current state can be told from an older one: it has to be "two".
    for (const char* state : {"one", "two"})
        ASSERT_EQ(call("POST", "/kelvory-service/state/com.qdx.a",
                       std::string("{\"request\":\"save\",\"currentState\":{\"state\":\"") + state +
                           "\",\"payload\":\"p\"}}")
                      .status,
                  200);
    const std::string history = call("GET", "/kelvory-service/state/com.qdx.a/history").body;
    ASSERT_NE(history.find("\"two\""), std::string::npos) << history;
    trouble();

    Reply current = call("GET", "/kelvory-service/state/com.qdx.a/current");
    EXPECT_EQ(current.status, 200) << current.body;
    EXPECT_NE(current.body.find("\"two\""), std::string::npos) << current.body;
    EXPECT_EQ(call("GET", "/kelvory-service/state/com.qdx.a/history").body, history);
    // A save answers what is on disk: on a full disk a short entry may still
    // fit in the file's last block.
    const Reply saved =
        call("POST", "/kelvory-service/state/com.qdx.a",
             "{\"request\":\"save\",\"currentState\":{\"state\":\"three\",\"payload\":\"p\"}}");
    // Only the read-only case has a certain outcome; the full disk may accept or refuse the save.
    if (GetParam().readOnly)
    {
        EXPECT_EQ(saved.status, 424);
    }
    const std::string after = call("GET", "/kelvory-service/state/com.qdx.a/history").body;
    // Ties the two together: "three" is in the history exactly when the save was answered with
    // 200.
    EXPECT_EQ(after.find("\"three\"") != std::string::npos, saved.status == 200) << after;
    // rfind from position 0 matches only at the start. The last three characters are left out
    // because the end of the text may change when an entry is added; everything before it must
    // stay as it was.
    EXPECT_EQ(after.rfind(history.substr(0, history.size() - 3), 0), 0u) << after;
}

// The generator turns each name into a test suffix, so names must be unique and usable in a test
// name.
INSTANTIATE_TEST_SUITE_P(FullOrReadOnly, ServiceOnTroubledDisk,
                         ::testing::Values(Trouble{"full", false}, Trouble{"readOnly", true}),
                         [](const ::testing::TestParamInfo<Trouble>& info)
                         { return std::string(info.param.name); });

// Stands outside the fixture because here the log itself has to be on the scratch disk.
TEST(ServiceLogOnAFullDisk, ALineThatDoesNotFitLeavesNoPieceBehind)
{
    ScratchFileSystem disk{64 * 1024};
    SCRATCH_FS_OR_SKIP(disk);
    ServiceLog log(fs::path(disk.path()) / "logs", "2.1.0");
    log.addLogInfo("before the disk filled", LogInfo);
    // About a page is left: a long line is cut by the disk, a short one fits.
    ASSERT_TRUE(disk.fill(4096));
    // The 12288 characters cannot fit in about 4096 free bytes. A piece left in the file would run
    // into the next line, and that line would no longer parse.
    log.addLogInfo(std::string(3 * 4096, 'x'), LogInfo);
    log.addLogInfo("after it", LogInfo);
    disk.release();
    log.addLogInfo("once there was room again", LogInfo);

    std::istringstream in(readFile(log.file()));
    std::vector<std::string> messages;
    for (std::string line; std::getline(in, line);)
    {
        // With exceptions turned off, a broken line gives a discarded value, so the test can show
        // its first 200 characters instead of ending in a throw.
        const auto value = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(value.is_discarded()) << line.substr(0, 200);
        messages.push_back(value.value("msg", ""));
    }
    // The long message is missing as a whole, and the short one written while space was scarce is
    // kept, in order.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"before the disk filled", "after it", "once there was room again"}));
}

} // namespace
} // namespace launcher::http
