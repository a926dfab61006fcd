// Files that other programs leave or change in the service's folders: a FIFO
// stalls nothing, and a state file edited in place (its time put back, or
// within one tick of the file clock) or copied from another tool is checked
// before a save writes into it.
#include "RegistryPaths.h"
#include "StillFileClock.h"
#include "TempDir.h"

#include "launcher/files/FileUtil.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/InstalledTools.h"
#include "launcher/registry/ToolDetails.h"
#include "launcher/registry/ToolRegistry.h"
#include "launcher/registry/ToolWorkspace.h"
#include "launcher/startup/LauncherConf.h"

#include "launcher_platform/InstallRecords.h"
#include "launcher_platform/KnownFolders.h"

#include <AllocationCounter.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace launcher
{
namespace
{

namespace fs = std::filesystem;
using test::readFile;
using test::StillFileClock;
using test::TempDir;
using test::writeFile;

// Runs body in a child process and tells whether it ended within a bound
// (generous, for a busy machine): a reader that waits on a FIFO never does.
// The child's exit code is body's result.
::testing::AssertionResult endsInTime(const std::function<bool()>& body)
{
    // A read that blocks inside this process could not be called off, but a child can be killed.
    // The child works on a copy of the memory, so whatever body changes there is not seen here;
    // only files and the exit code come back.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body() ? 0 : 3);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // With WNOHANG the result is 0 while the child runs and its process id once it has ended, so
    // the loop polls about every 10 ms.
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        // After the kill the child is waited for once more, so that no zombie stays behind.
        if (std::chrono::steady_clock::now() > until)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return ::testing::AssertionFailure() << "still waiting after 20 s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A crash counts as a failure too. The raw status is printed: exit code 3, a body that
    // returned false, shows as 768, which is 3 * 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "ended with status " << status;
    return ::testing::AssertionSuccess();
}

// Opening such a FIFO for reading blocks until a writer comes, and none ever does here. Mode 0600
// lets the owner open it, so a reader is not turned away by missing permissions.
void makeFifo(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Plain function pointers are enough, since the lambdas capture nothing and get the paths as an
// argument.
struct FolderCase
{
    const char* name;
    fs::path (*file)(const ServicePaths&);
    // Reads with a FIFO in the file's place; true when it failed as a read
    // error, as the readers of that file do.
    bool (*readFails)(const ServicePaths&);
};

struct FifoFixture : ::testing::Test
{
    TempDir dir;
    ServicePaths paths;
    void SetUp() override
    {
        paths = test::registryPathsUnder(dir.path());
        // One valid record, so that the scans have something to succeed on. A failed scan then
        // comes from the FIFO and not from an empty or missing folder.
        writeFile(paths.kelvoryRegistryPath / "a.json",
                  "{\"featureId\":\"com.qdx.a\",\"version\":\"1.0\",\"versionNumeric\":1}");
    }
};

TEST_F(FifoFixture, AFifoInAnyFolderTheServiceReadsIsAReadErrorNotAWait)
{
    // Each entry pairs a place for the FIFO with the reader of that place. For the record folders
    // the whole scan must fail, although the valid a.json is there as well.
    const FolderCase cases[] = {
        {"tool-details record", [](const ServicePaths& p) { return p.kelvoryRegistryPath / "zz.json"; },
         [](const ServicePaths& p)
         {
             std::vector<Tooldetails> details;
             return !getListOfInstalledQKV2Tools(p, details, nullptr);
         }},
        {"all-users tool-details record",
         [](const ServicePaths& p) { return p.kelvoryAllUsersRegistryPath / "b.json"; },
         [](const ServicePaths& p)
         {
             std::vector<Tooldetails> details;
             return !getListOfInstalledQKV2Tools(p, details, nullptr);
         }},
        {"installed list",
         [](const ServicePaths& p) { return p.toolRootWorkspaceFolder / "installed_tool_lists.json"; },
         [](const ServicePaths& p)
         {
             std::vector<LauncherInstalledTool> list;
             return !readInstalledToolFile(p, list, nullptr);
         }},
        {"state file",
         [](const ServicePaths& p) { return p.toolRootWorkspaceFolder / "com.qdx.a" / "state.json"; },
         [](const ServicePaths& p)
         {
             // All four ways into a state file have to fail. The save belongs here because it must
             // look at the existing file before it can add to it.
             ToolWorkspace ws(p.toolRootWorkspaceFolder);
             std::vector<SentStateStruct> history;
             std::unique_ptr<HistoryReplyEntries> entries;
             SentStateStruct current;
             bool found = false;
             return !ws.readToolAllStatesFromJSONFile("com.qdx.a", history, nullptr) &&
                    !ws.openHistoryReply("com.qdx.a", entries, nullptr) &&
                    !ws.readCurrentState("com.qdx.a", current, found, nullptr) &&
                    !ws.writeSaveCurrentStateToFile({"s", "2024-03-05T13:07:09Z", "p"}, "com.qdx.a", nullptr);
         }},
        {"registrations", [](const ServicePaths& p) { return p.registeredToolInfoJSON; },
         [](const ServicePaths& p)
         {
             // A failed load leaves no value, which callers can tell from a list that is loaded
             // but empty.
             ToolRegistry registry(p);
             registry.readToolRegisteredInfoToJSON();
             return !registry.toolRequests().has_value();
         }},
        {"launcher.conf", [](const ServicePaths& p) { return p.resourceFolderPath / "launcher.conf"; },
         [](const ServicePaths& p)
         {
             // A missing configuration file would be created with defaults. A FIFO is there but
             // cannot be read, so it must not be taken for a missing one.
             LauncherConf conf;
             return !getLauncherConf(p.resourceFolderPath / "launcher.conf", "60000", conf, nullptr);
         }},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = c.file(paths);
        // The FIFO is made before the fork, so the child finds it in place from its first read.
        makeFifo(file);
        EXPECT_TRUE(endsInTime([&] { return c.readFails(paths); }));
        // Without this the next case would fail because of the FIFO left by this one and prove
        // nothing about its own reader.
        fs::remove(file);
    }
}

TEST_F(FifoFixture, AFifoInPlaceOfAnInstallRecordOrTheLogWaitsForNothing)
{
    struct Folders : platform::KnownFolders
    {
        fs::path root;
        fs::path userDataHome() const override { return root / "data"; }
        fs::path userConfigHome() const override { return root / "config"; }
        fs::path sharedDataHome() const override { return root / "shared"; }
    } folders;
    // Set before the records object is made in the child, as all three folders are derived from
    // it.
    folders.root = dir.path();
    // The record looked up as "X" below is stored in a file with "_is1" added to its name.
    makeFifo(folders.userDataHome() / "Quendrix_Technologies_AG" / "install-records" / "X_is1.json");
    EXPECT_TRUE(endsInTime(
        [&]
        {
            // The reason is checked as well as the failure, because a record that is simply
            // missing could fail too.
            std::string error;
            auto records = platform::makeFileInstallRecords(folders);
            return !records->value("X", "InstallLocation", &error) &&
                   error.find("not a regular file") != std::string::npos;
        }));

    makeFifo(dir / "logs" / ServiceLog::kLogFileName);
    EXPECT_TRUE(endsInTime(
        [&]
        {
            // Opening a FIFO for writing can block as well, as long as nobody reads it. Only the
            // return in time matters here, so the result is true whatever became of the line.
            ServiceLog log(dir / "logs", "");
            log.addLogInfo("a line", LogInfo);
            return true;
        }));
}

// Replaces bytes of a file in place and puts its modification time back, as
// "cp -p" or "touch -r" after an edit do.
void editInPlaceKeepingTheTime(const fs::path& file, size_t at, const std::string& bytes)
{
    // Taken before the write, since the write itself moves the modification time.
    struct stat before
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Opened without O_TRUNC and O_APPEND, so the bytes are replaced where they stand and the file
    // keeps its inode. The size stays the same as long as at plus the number of bytes lies within
    // the file.
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    // Access and modification time can be set back, but the change time cannot: the kernel stamps
    // it at the write and again at this call. It is the one trace the edit leaves in the file's
    // metadata.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct EditedStateFile : ::testing::Test
{
    TempDir dir;
    // Built from dir, so it has to be declared after it.
    ToolWorkspace ws{dir / "tool_workspace"};
    // Mirrors the entries on disk for tool "t". A test that saves more and compares the whole file
    // must add them to the expected list too.
    std::vector<SentStateStruct> saved;
    void SetUp() override
    {
        fs::create_directories(ws.root());
        for (const char* state : {"s1", "s2", "s3"})
        {
            saved.push_back({state, "2024-03-05T13:07:09Z", "p"});
            ASSERT_TRUE(ws.writeSaveCurrentStateToFile(saved.back(), "t", nullptr));
        }
    }
    fs::path stateFile(const std::string& id) const { return ws.root() / id / "state.json"; }
};

TEST_F(EditedStateFile, ASaveIntoAFileBrokenInPlaceFailsAndLeavesIt)
{
    const std::string whole = readFile(stateFile("t"));
    // Offsets are taken from the text with three entries, but the edit is made after s4 has been
    // appended. That works because an append keeps everything up to the end of s3. The old last
    // byte, at whole.size() - 1, is by then the opening brace of s4, five bytes after the brace
    // that ends s3. Each replacement is as long as what it covers; the second one turns the
    // closing quote of "s2" into a space.
    const struct
    {
        const char* name;
        size_t at;
        std::string bytes;
    } edits[] = {
        {"the head", 0, "["},
        {"a middle entry", whole.find("\"s2\""), "\"s2 "},
        {"the last entry's end", whole.rfind("\n  }") + 3, "x"},
        {"the closing", whole.size() - 1, " "},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        writeFile(stateFile("t"), whole);
        // Read once, so that the file is known as the service left it.
        std::vector<SentStateStruct> history;
        ASSERT_TRUE(ws.readToolAllStatesFromJSONFile("t", history, nullptr));
        // This save succeeds and becomes the service's own last write, so what follows tests an
        // edit behind its back.
        ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"s4", "2024-03-05T13:07:09Z", "p"}, "t", nullptr));
        const std::string known = readFile(stateFile("t"));
        editInPlaceKeepingTheTime(stateFile("t"), edit.at, edit.bytes);
        const std::string edited = readFile(stateFile("t"));
        // With the same size, the length cannot give the edit away.
        ASSERT_EQ(edited.size(), known.size());

        // Adding to a broken file would bury the damage under new entries, so the save has to
        // refuse and write nothing.
        EXPECT_FALSE(ws.writeSaveCurrentStateToFile({"s5", "2024-03-05T13:07:09Z", "p"}, "t", nullptr));
        EXPECT_EQ(readFile(stateFile("t")), edited);
        // A read may mend an append that was cut short. This damage is of another kind, so the
        // read must fail and leave the bytes alone.
        EXPECT_FALSE(ws.readToolAllStatesFromJSONFile("t", history, nullptr));
        EXPECT_EQ(readFile(stateFile("t")), edited);
    }
}

TEST_F(EditedStateFile, AFileOfAnotherToolIsSavedUnderThisToolsName)
{
    // Copied from another tool's folder, and renamed in place once known.
    fs::create_directories(stateFile("u").parent_path());
    // The copy still names "t" in its head. The save must keep the three entries and add its own,
    // but write "u" as the name.
    fs::copy_file(stateFile("t"), stateFile("u"));
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"u1", "2024-03-05T13:07:09Z", "p"}, "u", nullptr));
    std::vector<SentStateStruct> expected = saved;
    expected.push_back({"u1", "2024-03-05T13:07:09Z", "p"});
    EXPECT_EQ(readFile(stateFile("u")), ToolWorkspace::formatStateFile("u", expected));

    const std::string known = readFile(stateFile("t"));
    // The first "t" in quotes is the value of featureID, as the head comes before the entries. The
    // replacement has the same length.
    editInPlaceKeepingTheTime(stateFile("t"), known.find("\"t\""), "\"v\"");
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"t4", "2024-03-05T13:07:09Z", "p"}, "t", nullptr));
    saved.push_back({"t4", "2024-03-05T13:07:09Z", "p"});
    EXPECT_EQ(readFile(stateFile("t")), ToolWorkspace::formatStateFile("t", saved));
}

TEST_F(EditedStateFile, AnEditWithinOneTickOfTheFileClockIsSeenInTheHeadAndTheLastEntry)
{
    // Times, size and inode as the last save left them: only the bytes that
    // an append keeps or overwrites can tell the edit.
    const std::string whole = readFile(stateFile("t"));
    const SentStateStruct s4{"s4", "2024-03-05T13:07:09Z", "p"};
    const SentStateStruct s5{"s5", "2024-03-05T13:07:09Z", "p"};
    // The first two edits break the JSON and must be refused. The third leaves it valid and only
    // changes the name, which a save can put right.
    const struct
    {
        const char* name;
        const char* find;
        std::string bytes;
        bool refused; // else saved under this tool's name
    } edits[] = {
        {"the head broken", "{", "[", true},
        {"the last entry broken", "\"s4\"", "[", true},
        {"the head naming another tool", "\"t\"", "\"v\"", false},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        // Every pass starts again from the three entries, whatever the previous one left.
        writeFile(stateFile("t"), whole);
        std::vector<SentStateStruct> history;
        ASSERT_TRUE(ws.readToolAllStatesFromJSONFile("t", history, nullptr));
        // Stays alive to the end of the pass, so the save, the edit and the second save all happen
        // under it.
        const StillFileClock still(stateFile("t"));
        ASSERT_TRUE(still.holding());
        ASSERT_TRUE(ws.writeSaveCurrentStateToFile(s4, "t", nullptr));
        const std::string known = readFile(stateFile("t"));
        // Searched in the text after the save, since "s4" is in the file only from then on. Only
        // the first byte of a match is replaced when the new text is "[".
        const size_t at = known.find(edit.find);
        ASSERT_NE(at, std::string::npos);
        // The helper for edits in place is not used here, because setting the times would itself
        // stamp the file.
        const int fd = ::open(stateFile("t").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        struct stat before
        {
        };
        struct stat after
        {
        };
        ASSERT_EQ(::fstat(fd, &before), 0);
        ASSERT_EQ(::pwrite(fd, edit.bytes.data(), edit.bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(edit.bytes.size()));
        ASSERT_EQ(::fstat(fd, &after), 0);
        ::close(fd);
        // If a stamp had moved, the service could notice the edit from that alone and the test
        // would not reach the comparison of bytes it is about.
        ASSERT_TRUE(before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
                    before.st_ctim.tv_nsec == after.st_ctim.tv_nsec &&
                    before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
                    before.st_mtim.tv_nsec == after.st_mtim.tv_nsec)
            << "the edit shows in the times";
        const std::string edited = readFile(stateFile("t"));
        ASSERT_EQ(edited.size(), known.size());

        // No read comes between the edit and this save, so the save has to find the edit by
        // itself.
        const bool accepted = ws.writeSaveCurrentStateToFile(s5, "t", nullptr);
        if (edit.refused)
        {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(readFile(stateFile("t")), edited);
        }
        else
        {
            EXPECT_TRUE(accepted);
            // A copy is extended and saved stays at three entries, because the next pass starts
            // from those again.
            std::vector<SentStateStruct> expected = saved;
            expected.push_back(s4);
            expected.push_back(s5);
            EXPECT_EQ(readFile(stateFile("t")), ToolWorkspace::formatStateFile("t", expected));
        }
    }
}

// Waits (bounded) until the clock that stamps files has moved past the
// file's last change, as it has for any file not written this instant.
void waitUntilChangedBefore(const fs::path& file)
{
    struct stat st
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;)
    {
        // The coarse clock advances in ticks, as the stamps of files do. While it still shows the
        // tick of the last change, a further change could leave the times as they are.
        timespec tick{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        // Seconds decide first and nanoseconds only when they are equal: 5 s 900 ns is before 6 s
        // 100 ns.
        if (st.st_ctim.tv_sec < tick.tv_sec ||
            (st.st_ctim.tv_sec == tick.tv_sec && st.st_ctim.tv_nsec < tick.tv_nsec))
            return;
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::yield();
    }
}

TEST(HistoriesInAnotherLayout, ReadersOfOneFileShareOneDecodedText)
{
    TempDir dir;
    ToolWorkspace ws{dir / "tool_workspace"};
    // Compact, as a program of its own might write it.
    constexpr int kEntries = 2000;
    std::string file = "{\"featureID\":\"t\",\"history\":[";
    for (int i = 0; i < kEntries; ++i)
        file += std::string(i ? "," : "") + "{\"state\":\"s" + std::to_string(i) +
                "\",\"Timestamp\":\"2024-03-05T13:07:09Z\",\"payload\":\"" + std::string(500, 'p') + "\"}";
    file += "]}";
    writeFile(dir / "tool_workspace" / "t" / "state.json", file);
    waitUntilChangedBefore(dir / "tool_workspace" / "t" / "state.json");

    // All eight stay open together, so the text decoded for the first can serve the others.
    std::vector<std::unique_ptr<HistoryReplyEntries>> readers(8);
    for (size_t i = 0; i < readers.size(); ++i)
    {
        // The first reader decodes the file; the others only open it.
        sorvan_alloc::start_counting();
        const bool opened = ws.openHistoryReply("t", readers[i], nullptr);
        // Counting stops before the assertions, whose own allocations would otherwise be included.
        const long allocations = sorvan_alloc::stop_counting();
        ASSERT_TRUE(opened);
        ASSERT_TRUE(readers[i]);
        if (i > 0)
        {
            // The limit is 200 allocations. Decoding 2000 entries again with just one allocation
            // each would already be ten times that.
            EXPECT_LT(allocations, kEntries / 10) << "reader " << i;
        }
    }
    for (auto& reader : readers)
    {
        std::string all;
        // read adds to the end of the text, so its length shows how far this reader has come. Each
        // reader keeps its own position, and all of them must deliver the full text.
        while (all.size() < reader->size())
            ASSERT_TRUE(reader->read(all, 1 << 16));
        EXPECT_EQ(all.substr(0, 12), "{\"state\":\"s0");
        EXPECT_EQ(all.size(), readers[0]->size());
    }

    // A changed file is decoded again.
    writeFile(dir / "tool_workspace" / "t" / "state.json",
              "{\"featureID\":\"t\",\"history\":[{\"state\":\"new\",\"Timestamp\":\"\",\"payload\":\"p\"}]}");
    // The readers from before are still open here, so the old text is still held while the new
    // content is asked for.
    std::unique_ptr<HistoryReplyEntries> later;
    ASSERT_TRUE(ws.openHistoryReply("t", later, nullptr));
    std::string all;
    ASSERT_TRUE(later->read(all, 1 << 20));
    EXPECT_EQ(all, "{\"state\":\"new\",\"Timestamp\":\"\",\"payload\":\"p\"}");
}

} // namespace
} // namespace launcher
