// The desktop layer for real: notifications over a private session bus with a
// recording notification server, xdg-open and process starts.
#include "launcher_platform/Programs.h"
#include "launcher_platform/Toaster.h"
#include "launcher_platform/UrlOpener.h"
#include "launcher_platform/UserEnvironment.h"
#include "support/service_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace launcher::platform;
using launcher_tasks::test_support::readText;
using launcher_tasks::test_support::writeText;

namespace
{

// Polls every 10 ms until the file exists and has content, and gives up with false after the given
// seconds. The emptiness test matters because a shell redirection creates its file before the
// command has written into it.
bool waitFor(const fs::path& file, double seconds = 10)
{
    // The steady clock keeps the deadline right even if the system time is changed during the
    // wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!fs::exists(file) || readText(file).empty())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A private session bus, a recording notification server on it, and an
// xdg-open in PATH that records what it is asked to open.
class Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, so leftovers are removed first.
        dir_ = fs::temp_directory_path() / ("ltasks-desktop-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        // The script appends, so a second open would show up as a second line. It writes its
        // argument unchanged plus a newline, which is why the expected texts end in one.
        writeText(dir_ / "bin" / "xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (dir_ / "opened").string() + "\"\n");
        fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
        // A null from getenv must not reach std::string. The copy is needed because the setenv
        // below replaces the value.
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            oldBus_ = a;

        // With --fork the daemon goes to the background, so the pipe can be closed while the bus
        // lives on. Its process id is printed because TearDown has no other way to find it.
        FILE* p = ::popen("dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1", "r");
        char address[512] = {0}, pid[32] = {0};
        // The address comes on the first line and the process id on the second, so the order of
        // the two reads counts. If either fails, busPid_ stays -1 and the environment keeps its
        // old bus.
        if (p && std::fgets(address, sizeof address, p) && std::fgets(pid, sizeof pid, p))
        {
            address[std::strcspn(address, "\n")] = 0;
            busPid_ = std::atoi(pid);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        }
        if (p)
            ::pclose(p);
    }

    // Stops the notification server before its bus, then puts the environment back. Only the
    // server is a direct child, so only it is reaped with waitpid.
    void TearDown() override
    {
        if (serverPid_ > 0)
        {
            ::kill(serverPid_, SIGTERM);
            ::waitpid(serverPid_, nullptr, 0);
        }
        // The guard is essential: kill with -1 would signal every process this user may signal.
        if (busPid_ > 0)
            ::kill(busPid_, SIGTERM);
        ::setenv("PATH", oldPath_.c_str(), 1);
        if (oldBus_.empty())
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus_.c_str(), 1);
        fs::remove_all(dir_);
    }

    // Starts the recording server in a child process and waits up to 500 times 10 ms, about 5
    // seconds, for its ready file. pressKey names the button it is to press. A failed exec ends
    // the child at once with 99, so it never goes on running the tests as a second copy.
    bool startNotificationServer(const std::string& pressKey)
    {
        serverPid_ = ::fork();
        if (serverPid_ == 0)
        {
            const std::string log = (dir_ / "notifications").string(), ready = (dir_ / "ready").string();
            ::execl(FAKE_NOTIFICATION_SERVER, FAKE_NOTIFICATION_SERVER, log.c_str(), ready.c_str(),
                    pressKey.c_str(), static_cast<char*>(nullptr));
            ::_exit(99);
        }
        for (int i = 0; i < 500 && !fs::exists(dir_ / "ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(dir_ / "ready");
    }

    fs::path dir_;
    std::string oldPath_, oldBus_;
    // -1 means not started, and TearDown then leaves that process alone.
    pid_t busPid_ = -1, serverPid_ = -1;
};

TEST_F(Desktop, ToastButtonIsActedOnAfterTheCallerMovedOn)
{
    ASSERT_GT(busPid_, 0);
    // Buttons are keyed by their position, so "0" presses Download.
    ASSERT_TRUE(startNotificationServer("0"));
    auto toaster = makeDesktopToaster(TOAST_HELPER);
    std::string error;
    ASSERT_TRUE(toaster->show({"Quendrix.Kelvory.Launcher.Service",
                               "Radar GUI",
                               "A newer version is available",
                               {{"Download", "https://quendrix.com/dl/setup.exe"}, {"Not Now", ""}}},
                              &error))
        << error;
    // The toast call has returned; the helper presses on without us.
    ASSERT_TRUE(waitFor(dir_ / "opened"));
    EXPECT_EQ(readText(dir_ / "opened"), "https://quendrix.com/dl/setup.exe\n");
    // Button arguments are not sent to the server: the actions list holds just key and label
    // pairs, 0 with Download and 1 with Not Now. The URL can therefore come only from the helper.
    EXPECT_EQ(readText(dir_ / "notifications"),
              "{\"actions\":[\"0\",\"Download\",\"1\",\"Not "
              "Now\"],\"appName\":\"Quendrix.Kelvory.Launcher.Service\","
              "\"body\":\"A newer version is available\",\"summary\":\"Radar GUI\"}\n");
}

TEST_F(Desktop, PlainToastAndEmptyButtonArgumentOpenNothing)
{
    // Key "1" is Not Now, whose argument is empty. The first toast has no buttons at all.
    ASSERT_TRUE(startNotificationServer("1"));
    auto toaster = makeDesktopToaster(TOAST_HELPER);
    std::string error;
    EXPECT_TRUE(toaster->show({"app", "Port Number", "QKV Launcher Service isn't running.", {}}, &error))
        << error;
    EXPECT_TRUE(toaster->show({"app", "T", "M", {{"Download", "https://x/"}, {"Not Now", ""}}}, &error))
        << error;
    // Something that must not happen cannot be waited for, so a fixed pause gives a wrong open
    // time to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(fs::exists(dir_ / "opened"));
}

TEST_F(Desktop, NoNotificationServiceIsAFailure)
{
    // The fixture has started a bus, but this test leaves out startNotificationServer, so nobody
    // on it answers.
    auto toaster = makeDesktopToaster(TOAST_HELPER);
    std::string error;
    // A bus without a notification server, then no bus at all.
    EXPECT_FALSE(toaster->show({"app", "T", "M", {}}, &error));
    EXPECT_FALSE(error.empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    EXPECT_FALSE(toaster->show({"app", "T", "M", {}}, &error));
    EXPECT_FALSE(makeDesktopToaster("/nonexistent/helper")->show({"app", "T", "M", {}}, &error));
}

TEST_F(Desktop, OpenerAndProcesses)
{
    std::string error;
    // A target with a leading dash would be read by xdg-open as an option. The recording script
    // would have noted it, and the exact comparison below allows one line only.
    EXPECT_FALSE(openWithXdg("--help", &error));
    EXPECT_FALSE(openWithXdg("", &error));
    ASSERT_TRUE(openWithXdg("https://quendrix.com/help?a=1&b=2", &error)) << error;
    ASSERT_TRUE(waitFor(dir_ / "opened"));
    EXPECT_EQ(readText(dir_ / "opened"), "https://quendrix.com/help?a=1&b=2\n");

    // A detached program gets exactly its arguments and its working folder, and
    // none of this process's descriptors (here an inheritable one at 3 or above).
    const int inheritable = ::dup(1);
    // dup takes the lowest free number and leaves close-on-exec off, so a plain fork and exec
    // would pass this descriptor on.
    ASSERT_GE(inheritable, 3);
    // The output is written under a temporary name and then renamed, so waitFor cannot see it half
    // done. The brackets show where each argument begins and ends.
    writeText(dir_ / "tool.sh", "#!/bin/sh\n{ pwd; printf '[%s]' \"$@\"; echo; ls /proc/self/fd | sort -n | "
                                "tr '\\n' ' '; echo; } > \"" +
                                    (dir_ / "tool.out").string() + ".t\"; mv \"" +
                                    (dir_ / "tool.out").string() + ".t\" \"" + (dir_ / "tool.out").string() +
                                    "\"\n");
    fs::permissions(dir_ / "tool.sh", fs::perms::owner_all);
    // Leading blanks and the inner space must arrive as one argument: [  -f in.txt], not
    // [-f][in.txt].
    ASSERT_TRUE(startDetached((dir_ / "tool.sh").string(), {"  -f in.txt"}, dir_ / "bin", &error)) << error;
    ASSERT_TRUE(waitFor(dir_ / "tool.out"));
    ::close(inheritable);
    // Descriptors 0-2, and the one ls opens to list them.
    EXPECT_EQ(readText(dir_ / "tool.out"), (dir_ / "bin").string() + "\n[  -f in.txt]\n0 1 2 3 \n");
    EXPECT_FALSE(startDetached((dir_ / "missing").string(), {}, {}, &error));
    EXPECT_FALSE(error.empty());
    // The system would take each of these up to its NUL, and run tool.sh.
    fs::remove(dir_ / "tool.out");
    // Built by count and character, because the literal "\0" would convert to an empty string.
    const std::string nul(1, '\0');
    int code = -5;
    // The NUL is tried in turn in the program, an argument, the working folder, a waited-for
    // program and a URL.
    EXPECT_FALSE(startDetached((dir_ / "tool.sh").string() + nul + ".txt", {}, {}, &error));
    EXPECT_FALSE(startDetached((dir_ / "tool.sh").string(), {"a" + nul + "b"}, {}, &error));
    EXPECT_FALSE(startDetached((dir_ / "tool.sh").string(), {}, (dir_ / "bin").string() + nul + "x", &error));
    EXPECT_FALSE(runAndWait((dir_ / "tool.sh").string() + nul, {}, code, &error));
    EXPECT_FALSE(openWithXdg("https://quendrix.com/" + nul + "x", &error));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(dir_ / "tool.out"));

    // -5 is no possible exit status, so the 2 below must have been stored by runAndWait.
    code = -5;
    writeText(dir_ / "exit2.sh", "#!/bin/sh\nexit 2\n");
    fs::permissions(dir_ / "exit2.sh", fs::perms::owner_all);
    // A program that ran and failed still counts as a success here: the return value tells whether
    // it ran, and code carries its exit status.
    ASSERT_TRUE(runAndWait((dir_ / "exit2.sh").string(), {}, code, &error));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(runAndWait((dir_ / "missing").string(), {}, code, &error));

    // The per-user environment file keeps other variables and is replaced whole.
    const fs::path envFile = dir_ / "config/environment.d/60-x.conf";
    writeText(envFile, "OTHER=1\nQDX_KELVORY_UUID=old\n");
    auto env = makeEnvironmentDFile(envFile);
    ASSERT_TRUE(env->persist("QDX_KELVORY_UUID", "new", &error)) << error;
    EXPECT_EQ(readText(envFile), "OTHER=1\nQDX_KELVORY_UUID=new\n");
    // Written as it stands, the newline would add a second variable, EVIL, to the file.
    EXPECT_FALSE(env->persist("QDX_KELVORY_UUID", "a\nEVIL=1", &error));
}

} // namespace
