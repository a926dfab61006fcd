// Black-box runs of the consent record and the installation UUID.
#include "support/service_tasks_fixture.h"

#include "launcher_tasks/uuid_v3.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace launcher_tasks;
using namespace launcher_tasks::test_support;

namespace
{

std::vector<json> consentRecords(const TaskHome& home)
{
    return json::parse(readText(home.privacyPolicyFile())).get<std::vector<json>>();
}

std::string envLine(const TaskHome& home)
{
    return readText(home.resources() / ".env");
}

std::string uuidOf(const std::string& line)
{
    // QDX_KELVORY_UUID="<uuid>"
    const auto a = line.find('"');
    const auto b = line.rfind('"');
    return a == std::string::npos || b <= a ? "" : line.substr(a + 1, b - a - 1);
}

TEST_F(ServiceTasks, ConsentRecordAndInstallationUuid)
{
    // A start without switches makes a UUID (no .env yet) and the first consent record.
    Result r = run({});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string first = uuidOf(envLine(*home_));
    EXPECT_TRUE(isCanonicalUuid(first)) << envLine(*home_);
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"" + first + "\"\n");
    auto records = consentRecords(*home_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"], "Approved");
    EXPECT_EQ(records[0]["payload"], "Usage data collection flag is true for the kelvory version: 2.0.7");
    EXPECT_EQ(records[0]["date"].get<std::string>().size(), 23u);
    // Created with one blank per level.
    EXPECT_EQ(readText(home_->privacyPolicyFile()).rfind("[\n {\n  \"status\": \"Approved\",", 0), 0u);
    // Owner-only: nobody else can read or change the identifier or the consent history.
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(home_->resources() / ".env"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(home_->privacyPolicyFile()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(home_->privacyPolicyFile().parent_path()), fs::perms::owner_all);
    // The UUID is also stored for the user's later sessions.
    const fs::path userEnv = home_->home() / ".config/environment.d/60-quendrix-kelvory.conf";
    EXPECT_EQ(readText(userEnv), "QDX_KELVORY_UUID=" + first + "\n");

    // Later starts keep it.
    r = run({});
    EXPECT_EQ(uuidOf(envLine(*home_)), first);
    EXPECT_EQ(consentRecords(*home_).size(), 1u);

    // Withdrawn: a Declined record, the file rewritten compact, the UUID emptied everywhere.
    r = run({"-cleanuuid"});
    EXPECT_EQ(r.code, 0) << r.err;
    // A switch the program knows is no parse error of the command dispatcher.
    EXPECT_FALSE(contains(r.err, "flag provided but not defined")) << r.err;
    EXPECT_FALSE(contains(r.err, "Usage of")) << r.err;
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"\"\n");
    EXPECT_EQ(readText(userEnv), "QDX_KELVORY_UUID=\n");
    records = consentRecords(*home_);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["status"], "Declined");
    EXPECT_EQ(records[1]["installerIdentifierId"], "");
    EXPECT_EQ(records[1]["payload"], "Usage data collection flag is false for the kelvory version: 2.0.7");
    EXPECT_EQ(readText(home_->privacyPolicyFile()).find('\n'), std::string::npos);
    // No new UUID appears until consent is given again.
    r = run({});
    EXPECT_TRUE(contains(r.out, "UUID value set: \n")) << r.out;
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"\"\n");

    // Given (and winning over a withdrawal on the same line): a fresh UUID each time.
    r = run({"-cleanuuid", "-CreateUUID"});
    const std::string second = uuidOf(envLine(*home_));
    r = run({"-createuuid"});
    const std::string third = uuidOf(envLine(*home_));
    EXPECT_TRUE(isCanonicalUuid(second));
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    records = consentRecords(*home_);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2]["status"], "Approved");
    EXPECT_EQ(records[2]["installerIdentifierId"], second);
    EXPECT_EQ(records[3]["installerIdentifierId"], third);
    EXPECT_EQ(readText(userEnv), "QDX_KELVORY_UUID=" + third + "\n");

    // A value from the process environment wins and is written back.
    const std::string given = "0f0e0d0c-0b0a-3908-8706-050403020100";
    r = run({}, {{"QDX_KELVORY_UUID", given}});
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"" + given + "\"\n");
}

TEST_F(ServiceTasks, ConsentRecordsOfInstancesStartedTogetherAreAllKept)
{
    // The first start makes the consent file; ten instances started at once
    // then each add their record.
    ASSERT_EQ(run({}).code, 0);
    constexpr int kRuns = 10;
    std::vector<std::unique_ptr<ServiceRun>> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(std::make_unique<ServiceRun>(*home_, std::vector<std::string>{"-createuuid"}, env()));
    for (auto& r : runs)
        EXPECT_EQ(r->wait(60), 0) << r->err();
    auto records = consentRecords(*home_);
    ASSERT_EQ(records.size(), static_cast<size_t>(kRuns + 1)) << readText(home_->privacyPolicyFile());
    std::set<std::string> uuids;
    for (size_t i = 1; i < records.size(); ++i)
        uuids.insert(records[i]["installerIdentifierId"].get<std::string>());
    EXPECT_EQ(uuids.size(), static_cast<size_t>(kRuns));
}

TEST_F(ServiceTasks, FoldersGetTheirOwnModesWhateverTheUmask)
{
    const std::string url = "https://artifacts.localhost:" + std::to_string(server_->port()) + "/dl/setup.sh";
    serveCatalogue(versionEntry("2.0", 200, url));
    const std::string body = installer(0);
    server_->serveFile("/dl/setup.sh", body);
    server_->answer("GET", "/dl/setup.sh.sig", 200, signer_.sign(body), "application/octet-stream");
    const mode_t old = ::umask(0);
    const Result consent = run({"-createuuid"});
    const Result download = run({"-kelvory.service", "downloadTool com.qdx.a"});
    ::umask(old);
    EXPECT_EQ(consent.code, 0) << consent.err;
    EXPECT_EQ(download.code, 0) << download.err;
    ASSERT_TRUE(installerRan()) << download.out;
    const auto mode = [](const fs::path& p)
    { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all); };
    // The service's own folders: the user's alone.
    for (const fs::path& own : {home_->toolDetailsFolder(), home_->downloadFolder(),
                                home_->logFile().parent_path(), home_->privacyPolicyFile().parent_path()})
        EXPECT_EQ(mode(own), 0700u) << own;
    // Shared folders: nobody but the user writes them.
    for (const fs::path& shared : {home_->home() / ".config", home_->home() / ".config/environment.d"})
        EXPECT_EQ(mode(shared), 0755u) << shared;
}

} // namespace
