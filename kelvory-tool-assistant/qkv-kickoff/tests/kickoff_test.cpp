/*
 * Runs the wrapper as a child process inside a throwaway installation, then checks its exit code,
 * its log and what it started. The fixture puts three folders side by side: tool with the wrapper
 * and its details, path with the service, and work as the current folder. The two shell scripts
 * leave tool.out and service.out in the root above them. A wrapper test sets up tool-details.json,
 * calls run() and only then looks for those traces, by polling, since the started processes can
 * outlive the wrapper. Other tests call the kickoff functions directly in the test process.
 */
#include "launch.h"
#include "tool_details.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// A file that can't be opened gives an empty string, so a missing log shows up as a failed
// comparison, not as an exception.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text,
               fs::perms perms = fs::perms::owner_read | fs::perms::owner_write)
{
    // The stream is a temporary, closed at the end of this statement. That matters for scripts:
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream(p) << text;
    fs::permissions(p, perms);
}

// Read permission is needed as well as execute, because the shell named on the #! line opens the
// script itself.
const fs::perms kExec = fs::perms::owner_all;

// Waits (bounded) for a file that a detached child writes.
std::string waitForFile(const fs::path& p)
{
    // 200 rounds of 25 ms give about 5 seconds; after that the caller gets an empty string.
    for (int i = 0; i < 200; ++i)
    {
        if (fs::exists(p))
        {
            std::string text = readFile(p);
            // The final newline marks a complete file, so a script's output has to end with one.
            if (!text.empty() && text.back() == '\n')
                return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return {};
}

// One wrapper installation in a temporary folder: the wrapper program, its
// tool-details.json, a tool script, and a stand-in service found through PATH.
class KickoffRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's folders.
        root_ = fs::temp_directory_path() / ("kickoff-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, and copy_file below throws if its target is left over from
        // a killed run.
        fs::remove_all(root_);
        fs::create_directories(toolDir() / "bin");
        fs::create_directories(pathDir());
        fs::create_directories(workDir());
        fs::copy_file(KICKOFF_PROGRAM, toolDir() / "qkv-kickoff");
        // Records the working folder and the argument count. The output is written under a
        // temporary name and then renamed, so tool.out appears only when complete.
        writeFile(toolDir() / "bin" / "tool",
                  "#!/bin/sh\n{ pwd; echo \"$#\"; } > \"" + (root_ / "tool.out").string() + ".tmp\"; mv \"" +
                      (root_ / "tool.out").string() + ".tmp\" \"" + (root_ / "tool.out").string() + "\"\n",
                  kExec);
        // Puts each argument in brackets, so that an argument with spaces inside can be told from
        // two arguments. The extra echo adds the newline waitForFile() looks for.
        writeFile(pathDir() / "qkv-launcher-service",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" +
                      (root_ / "service.tmp").string() + "\"; echo >> \"" + (root_ / "service.tmp").string() +
                      "\"; mv \"" + (root_ / "service.tmp").string() + "\" \"" +
                      (root_ / "service.out").string() + "\"\n",
                  kExec);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path toolDir() const { return root_ / "tool"; }
    fs::path pathDir() const { return root_ / "path"; }
    fs::path workDir() const { return root_ / "work"; }

    // Runs the wrapper from the work folder; returns its exit code, or -1
    // when it was killed after waiting longer than any start takes on a
    // busy machine.
    int run()
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            // The child leaves through _exit, so it doesn't flush the test program's copied
            // buffers or run its exit handlers. Codes 99 (no work folder) and 98 (exec failed)
            // differ from the 0 and 1 the tests expect. PATH keeps /usr/bin and /bin because the
            // scripts need mv.
            if (::chdir(workDir().c_str()) != 0)
                ::_exit(99);
            ::setenv("PATH", (pathDir().string() + ":/usr/bin:/bin").c_str(), 1);
            const std::string program = (toolDir() / "qkv-kickoff").string();
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(98);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0)
        {
            // The blocking waitpid after the kill reaps the child, so no zombie stays behind.
            if (std::chrono::steady_clock::now() > until)
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // WEXITSTATUS means something only after a normal exit; a wrapper ended by a signal gives
        // -1 as well.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root_;
};

TEST_F(KickoffRun, StartsToolInItsFolderThenServiceWithUpdateCheck)
{
    // A byte order mark, a capital T in the title key and an extra numeric field must not stop the
    // start.
    writeFile(toolDir() / "tool-details.json",
              "\xEF\xBB\xBF{\"Title\":\"Radar GUI\",\"featureId\":\" com.qdx.a \",\"version\":\"1.0\","
              "\"versionNumeric\":100,\"path\":\"bin/tool\"}");
    EXPECT_EQ(run(), 0);
    const std::string tool = waitForFile(root_ / "tool.out");
    // The relative path bin/tool is resolved against the wrapper's folder, and the tool runs in
    // bin, not in the caller's work folder.
    EXPECT_EQ(tool, (toolDir() / "bin").string() + "\n0\n");
    // The feature id goes on untrimmed, as read.
    EXPECT_EQ(waitForFile(root_ / "service.out"),
              "[-featureid][ com.qdx.a ][-notification][-kelvory.service][checkUpdate  com.qdx.a ]\n");
    EXPECT_FALSE(fs::exists(workDir() / "qkv-kickoff.log"));
}

TEST_F(KickoffRun, ServiceMissingFromPathStillStartsToolAndEndsWithZero)
{
    // A service in the current folder only is not used.
    fs::rename(pathDir() / "qkv-launcher-service", workDir() / "qkv-launcher-service");
    // Here the entry point is an absolute path, unlike the relative one in the test above.
    writeFile(toolDir() / "tool-details.json",
              "{\"title\":\"T\",\"featureId\":\"com.qdx.a\",\"version\":\"1\",\"path\":\"" +
                  (toolDir() / "bin" / "tool").string() + "\"}");
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(waitForFile(root_ / "tool.out").empty());
    // An absence can't be waited for, so a service started by mistake gets a short time to show
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(root_ / "service.out"));
}

TEST_F(KickoffRun, BadToolDetailsAreLoggedInTheCurrentFolderAndNothingStarts)
{
    struct Case
    {
        const char* name;
        std::string content; // empty: no file at all
        std::string log;
        // A FIFO holding content, its writer gone: a reader that opened it
        // without waiting would read a whole document.
        bool fifo = false;
    };
    const std::string missing =
        "Details missing in tool-details.json. Kindly Update the required information and re-try.";
    const Case cases[] = {
        {"no file", "", "Error reading tool details from JSON file."},
        {"not JSON", "<html>portal</html>", "Error reading tool details from JSON file."},
        {"wrong type", "{\"title\":1,\"featureId\":\"a\",\"version\":\"1\",\"path\":\"x\"}",
         "Error reading tool details from JSON file."},
        {"no title", "{\"featureId\":\"a\",\"version\":\"1\",\"path\":\"bin/tool\"}",
         missing + "\nToolName is not/incorrectly set in tool-details.json. Unable to run the Tool "},
        // The entry point is checked first, whatever else is missing.
        {"blank path", "{\"path\":\"   \"}",
         missing + "\nEntryPoint is not/incorrectly set in tool-details.json. Unable to run the Tool "},
        {"no version", "{\"title\":\"T\",\"featureId\":\"a\",\"path\":\"bin/tool\"}",
         missing + "\nVersion is not/incorrectly set in tool-details.json. Unable to run the Tool "},
        {"FIFO", "{\"title\":\"T\",\"featureId\":\"a\",\"version\":\"1\",\"path\":\"bin/tool\"}",
         "Error reading tool details from JSON file.", true},
        // The tool before the NUL would start, or the service with a cut id.
        {"NUL in the path",
         "{\"title\":\"T\",\"featureId\":\"a\",\"version\":\"1\",\"path\":\"bin/tool\\u0000.txt\"}",
         "Error reading tool details from JSON file."},
        {"NUL in the id",
         "{\"title\":\"T\",\"featureId\":\"a\\u0000b\",\"version\":\"1\",\"path\":\"bin/tool\"}",
         "Error reading tool details from JSON file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path details = toolDir() / "tool-details.json";
        // The cases share one installation, so the last case's log and details must go first.
        fs::remove(workDir() / "qkv-kickoff.log");
        fs::remove(details);
        int fifoReader = -1;
        if (c.fifo)
        {
            ASSERT_EQ(::mkfifo(details.c_str(), 0600), 0);
            // The test's reading end keeps what was written, and a blocking
            // open would wait for a writer that never comes.
            fifoReader = ::open(details.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(fifoReader, 0);
            // The reading end has to be open already: a non-blocking open for writing fails on a
            // FIFO without a reader.
            const int writer = ::open(details.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(writer, 0);
            ASSERT_EQ(::write(writer, c.content.data(), c.content.size()),
                      static_cast<ssize_t>(c.content.size()));
            ::close(writer);
        }
        else if (!c.content.empty())
            writeFile(details, c.content);
        // A wrapper that blocked on the FIFO would be killed by run() and give -1 here.
        EXPECT_EQ(run(), 1);
        // Closed only after the run, since a FIFO drops its unread content when its last
        // descriptor closes.
        if (fifoReader >= 0)
            ::close(fifoReader);
        // Each line: "YYYY/MM/DD hh:mm:ss <message>".
        std::istringstream log(readFile(workDir() / "qkv-kickoff.log"));
        std::string messages, line;
        while (std::getline(log, line))
        {
            // The time stamp takes 19 characters and a space, so the message starts at index 20;
            // the size check also protects the indexing below.
            ASSERT_GT(line.size(), 20u);
            EXPECT_EQ(line[4], '/');
            EXPECT_EQ(line[10], ' ');
            EXPECT_EQ(line[13], ':');
            messages += (messages.empty() ? "" : "\n") + line.substr(20);
        }
        EXPECT_EQ(messages, c.log);
    }
    // One wait covers the whole table: the loop never removes these files, so a start in any case
    // would still show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(root_ / "tool.out"));
    EXPECT_FALSE(fs::exists(root_ / "service.out"));
}

TEST(KickoffPath, LooksOnlyInAbsoluteFoldersOfPath)
{
    const fs::path dir = fs::temp_directory_path() / ("kickoff-path-" + std::to_string(::getpid()));
    fs::create_directories(dir / "a");
    writeFile(dir / "a" / "prog", "#!/bin/sh\n", kExec);
    writeFile(dir / "a" / "plain", "x");
    // The two leading colons give empty entries, which a shell would take as the current folder;
    // these, "." and "relative" must all be passed over.
    EXPECT_EQ(kickoff::findInPath("prog", "::.:relative:" + (dir / "a").string()), dir / "a" / "prog");
    EXPECT_TRUE(kickoff::findInPath("plain", (dir / "a").string()).empty()); // not executable
    EXPECT_TRUE(kickoff::findInPath("prog", "").empty());
    fs::remove_all(dir);
}

// The system's calls end a path at its NUL: such a path names another
// program, which must not start.
TEST_F(KickoffRun, APathWithANulStartsNothing)
{
    const std::string tool = (toolDir() / "bin" / "tool").string();
    EXPECT_FALSE(kickoff::startTool(tool + std::string(1, '\0') + ".txt", toolDir()));
    // The explicit length 3 keeps the NUL and the b; built from the literal alone, the string
    // would be just "a".
    EXPECT_FALSE(kickoff::startDetached(tool, {std::string("a\0b", 3)}, {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(root_ / "tool.out"));
    // Comes last because it creates tool.out, whose absence is checked above.
    EXPECT_TRUE(kickoff::startDetached(tool, {}, toolDir()));
    EXPECT_FALSE(waitForFile(root_ / "tool.out").empty()) << "the tool itself does start";
}

TEST(KickoffHtml, OnlyLowerCaseHtmlGoesToTheBrowser)
{
    // ".HTML" and ".htm" are started as programs: the missing program fails the start.
    EXPECT_FALSE(kickoff::startTool("/nonexistent/page.HTML", "/"));
    EXPECT_FALSE(kickoff::startTool("/nonexistent/page.htm", "/"));
}

} // namespace
