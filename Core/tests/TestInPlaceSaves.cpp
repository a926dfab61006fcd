// Saves that rewrite a file in place (a file of several hard links here; a
// bind mount, an unwritable folder and another user's file take the same
// path) under kills, failing disks and a second writer, each checked by the
// next load; and what a save by rename keeps of the file's attributes.
#include "JsonTestTree.h"

#include <Core/FileReplacement.h>

#include <IoFault.h>
#include <ScratchFileSystem.h>
#include <ScratchFolder.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::string contentsOf(const std::string& path)
{
    return ScratchFileSystem::contents(path);
}

// Whether an in-place save left the copy of the file at `path` behind (with
// `suffix` ".new": the copy it was still writing).
bool copyKeptFor(const std::string& path, const std::string& suffix = std::string())
{
    const char* state = std::getenv("XDG_STATE_HOME");
    struct stat status = {};
    if (!state || ::stat(path.c_str(), &status) != 0)
        return false;
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx", static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    return ::access((std::string(state) + "/Sorvan/in-place-saves" + name + suffix).c_str(), F_OK) == 0;
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// A document of `size` bytes of one letter, saved through the JSON tree.
SceneSettings settingsOf(char letter, int size)
{
    SceneSettings settings;
    settings.txPowerLevel = 3;
    settings.name = QString(size, QLatin1Char(letter));
    return settings;
}

std::string savedBytes(SceneSettings settings, const std::string& path)
{
    EXPECT_TRUE(sceneTree(settings)->saveToFile(QString::fromStdString(path)));
    return contentsOf(path);
}

// What the next load of `path` through the Core reader gets: "<letter> x
// <count>" for a name of one letter, else the name or the error.
std::string loadedName(const std::string& path)
{
    SceneSettings loaded;
    const QString error = sceneTree(loaded)->loadFromFile(QString::fromStdString(path));
    if (!error.isEmpty())
        return "<" + error.toStdString() + ">";
    const QString& name = loaded.name;
    if (!name.isEmpty() && name.count(name.at(0)) == name.size())
        return std::string(1, name.at(0).toLatin1()) + " x " + std::to_string(name.size());
    return name.left(80).toStdString();
}

// A file of two names: only an in-place save keeps both.
struct LinkedTarget
{
    ScratchFolder folder;
    std::string target = folder.file("settings.json");
    std::string other = folder.file("other-name.json");
    std::string old;

    LinkedTarget()
    {
        old = savedBytes(settingsOf('o', 20000), target);
        EXPECT_EQ(::link(target.c_str(), other.c_str()), 0) << std::strerror(errno);
    }
};

struct FaultCase
{
    const char* name;
    int operation; // 0-3: the pieces of the new document, 4: cut, 5: sync
    IoFault::Action action;
    int error;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class InPlaceSaveFault : public ::testing::TestWithParam<FaultCase>
{
};

// These tests look at the copies in the state folder, and a save sweeps the
// copies that killed saves left there: each test process gets a state folder
// of its own, so that one test's save never sweeps another's leftover.
class OwnStateFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* shared = std::getenv("XDG_STATE_HOME");
        m_folder =
            std::string(shared && *shared ? shared : "/tmp") + "/process-" + std::to_string(::getpid());
        std::error_code error;
        std::filesystem::create_directories(m_folder, error);
        ::setenv("XDG_STATE_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

private:
    std::string m_folder;
};
[[maybe_unused]] ::testing::Environment* const ownStateFolder =
    ::testing::AddGlobalTestEnvironment(new OwnStateFolder);
} // namespace

// Whatever step a failure or a kill hits, the next load gets the old
// document whole, the file holds it again and no copy stays behind; the
// new document is smaller, so a cut-short save would leave the old tail.
TEST_P(InPlaceSaveFault, TheNextLoadGetsTheOldDocumentWhole)
{
    const FaultCase& c = GetParam();
    LinkedTarget file;
    ASSERT_FALSE(file.folder.path().empty());
    const SceneSettings next = settingsOf('n', 14000);

    if (c.action == IoFault::Action::Fail)
    {
        IoFault::arm(nameOf(file.target), c.operation, c.action, c.error);
        QString reason;
        SceneSettings copy = next;
        EXPECT_FALSE(sceneTree(copy)->saveToFile(QString::fromStdString(file.target), &reason));
        IoFault::disarm();
        EXPECT_EQ(reason.toStdString(), std::strerror(c.error));
        EXPECT_EQ(contentsOf(file.target), file.old) << "restored at once";
    }
    else
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            IoFault::arm(nameOf(file.target), c.operation, c.action);
            SceneSettings copy = next;
            (void)sceneTree(copy)->saveToFile(QString::fromStdString(file.target));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
    }

    EXPECT_EQ(loadedName(file.target), "o x 20000");
    EXPECT_EQ(contentsOf(file.target), file.old);
    EXPECT_EQ(contentsOf(file.other), file.old);
    EXPECT_FALSE(copyKeptFor(file.target));
    // And the next save goes through.
    SceneSettings copy = next;
    QString reason;
    EXPECT_TRUE(sceneTree(copy)->saveToFile(QString::fromStdString(file.target), &reason))
        << reason.toStdString();
    EXPECT_EQ(loadedName(file.other), "n x 14000");
}

INSTANTIATE_TEST_SUITE_P(AnyStep, InPlaceSaveFault,
                         ::testing::Values(FaultCase{"killedBeforeTheFirstWrite", 0, IoFault::Action::Kill,
                                                     0},
                                           FaultCase{"killedHalfWay", 2, IoFault::Action::Kill, 0},
                                           FaultCase{"killedBeforeTheCut", 4, IoFault::Action::Kill, 0},
                                           FaultCase{"killedBeforeTheSync", 5, IoFault::Action::Kill, 0},
                                           FaultCase{"ioErrorHalfWay", 1, IoFault::Action::Fail, EIO},
                                           FaultCase{"diskFullHalfWay", 2, IoFault::Action::Fail, ENOSPC},
                                           FaultCase{"ioErrorAtTheSync", 5, IoFault::Action::Fail, EIO}),
                         [](const ::testing::TestParamInfo<FaultCase>& info)
                         { return std::string(info.param.name); });

// A save killed while it keeps the old contents has not touched the file.
TEST(InPlaceSaves, AKillWhileKeepingTheCopyLeavesTheFileAsItWas)
{
    LinkedTarget file;
    ASSERT_FALSE(file.folder.path().empty());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        IoFault::arm("/in-place-saves/", 0, IoFault::Action::Kill);
        SceneSettings next = settingsOf('n', 14000);
        (void)sceneTree(next)->saveToFile(QString::fromStdString(file.target));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(copyKeptFor(file.target, ".new"));

    EXPECT_EQ(contentsOf(file.target), file.old);
    EXPECT_EQ(loadedName(file.target), "o x 20000");
    SceneSettings next = settingsOf('n', 100);
    EXPECT_TRUE(sceneTree(next)->saveToFile(QString::fromStdString(file.target)));
    EXPECT_EQ(loadedName(file.other), "n x 100");
    EXPECT_FALSE(copyKeptFor(file.target, ".new"));
    EXPECT_FALSE(copyKeptFor(file.target));
}

// Where no copy of the old contents can be kept (the state folder cannot be
// made), the file is not touched and the reason says so.
TEST(InPlaceSaves, WithoutAStateFolderTheFileIsLeftAsItWas)
{
    LinkedTarget file;
    ASSERT_FALSE(file.folder.path().empty());
    const std::string state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    ::setenv("XDG_STATE_HOME", "/dev/null/state", 1);
    SceneSettings next = settingsOf('n', 100);
    QString reason;
    const bool saved = sceneTree(next)->saveToFile(QString::fromStdString(file.target), &reason);
    if (state.empty())
        ::unsetenv("XDG_STATE_HOME");
    else
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);

    EXPECT_FALSE(saved);
    EXPECT_EQ(reason.toStdString(),
              "No copy of the old contents could be kept in /dev/null/state/Sorvan/in-place-saves "
              "(/dev/null: Not a directory)");
    EXPECT_EQ(contentsOf(file.target), file.old);
}

// Two processes saving the same file at once: the first stops after its
// first piece, the second saves meanwhile; both succeed and the file is one
// of the two documents whole, never the second's head on the first's tail.
TEST(InPlaceSaves, TwoProcessesSavingAtOnceLeaveOneWholeDocument)
{
    LinkedTarget file;
    ASSERT_FALSE(file.folder.path().empty());
    int paused[2];
    int resume[2];
    ASSERT_EQ(::pipe(paused), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const auto saver = [&](char letter, int size, bool pause)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (pause)
                IoFault::armPause(nameOf(file.target), 1, paused[1], resume[0]);
            SceneSettings mine = settingsOf(letter, size);
            ::_exit(sceneTree(mine)->saveToFile(QString::fromStdString(file.target)) ? 0 : 1);
        }
        return child;
    };
    const pid_t first = saver('a', 30000, true);
    ASSERT_GT(first, 0);
    char byte = 0;
    ASSERT_EQ(::read(paused[0], &byte, 1), 1) << "the first save did not reach its second piece";
    const pid_t second = saver('b', 9000, false);
    ASSERT_GT(second, 0);
    // The second save waits for the first; without a lock it ends at once.
    int secondStatus = 0;
    bool secondEnded = false;
    for (int poll = 0; poll < 50 && !secondEnded; ++poll)
    {
        secondEnded = ::waitpid(second, &secondStatus, WNOHANG) == second;
        if (!secondEnded)
            ::usleep(10000);
    }
    ASSERT_EQ(::write(resume[1], &byte, 1), 1);
    int firstStatus = 0;
    ASSERT_EQ(::waitpid(first, &firstStatus, 0), first);
    if (!secondEnded)
    {
        ASSERT_EQ(::waitpid(second, &secondStatus, 0), second);
    }
    for (const int fd : {paused[0], paused[1], resume[0], resume[1]})
        ::close(fd);

    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << "the first save failed";
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << "the second save failed";
    const std::string name = loadedName(file.target);
    EXPECT_TRUE(name == "a x 30000" || name == "b x 9000") << name;
    EXPECT_FALSE(copyKeptFor(file.target));
}

// A file system without fallocate: the space is checked and the new tail
// written, and the save goes through.
TEST(InPlaceSaves, AFileSystemWithoutFallocateStillSaves)
{
    ScratchFileSystem fs(0, ScratchFileSystem::Kind::WithoutReservation);
    SCRATCH_FS_OR_SKIP(fs);
    const std::string target = fs.path() + "/settings.json";
    // Larger than a block, so that a reservation that reads the file must.
    const std::string old = savedBytes(settingsOf('o', 20000), target);
    ASSERT_EQ(::link(target.c_str(), (fs.path() + "/other.json").c_str()), 0);

    SceneSettings next = settingsOf('n', 30000);
    QString reason;
    EXPECT_TRUE(sceneTree(next)->saveToFile(QString::fromStdString(target), &reason)) << reason.toStdString();
    EXPECT_EQ(loadedName(fs.path() + "/other.json"), "n x 30000");
}

// With no inode left no temporary file can be made: the file is saved in
// place, where there is room for its blocks.
TEST(InPlaceSaves, NoInodeLeftSavesInPlace)
{
    ScratchFileSystem fs(1024 * 1024, ScratchFileSystem::Kind::FewInodes);
    SCRATCH_FS_OR_SKIP(fs);
    const std::string target = fs.path() + "/settings.json";
    savedBytes(settingsOf('o', 100), target);
    int made = 0;
    for (; made < 16; ++made)
    {
        const std::string name = fs.path() + "/taken-" + std::to_string(made);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            break;
        ::close(fd);
    }
    ASSERT_LT(made, 16) << "the inodes did not run out";

    SceneSettings next = settingsOf('n', 20000);
    QString reason;
    EXPECT_TRUE(sceneTree(next)->saveToFile(QString::fromStdString(target), &reason)) << reason.toStdString();
    EXPECT_EQ(loadedName(target), "n x 20000");
    EXPECT_EQ(fs.listing().find("sorvan-save"), std::string::npos) << fs.listing();
}

// An unwritable folder as an ordinary user: a save killed half-way is
// undone by that user's next load.
TEST(InPlaceSaves, AnUnwritableFoldersSaveKilledHalfWayIsUndoneByTheNextLoad)
{
    ORDINARY_USER_OR_SKIP();
    ScratchFolder root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    const std::string folder = root.file("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/settings.json";
    const std::string old = savedBytes(settingsOf('o', 20000), target);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    if (!reachableByOrdinaryUser(folder))
        GTEST_SKIP() << "the ordinary user cannot reach the scratch folder";

    const std::string seen = runAsOrdinaryUser(
        [&]
        {
            const pid_t child = ::fork();
            if (child == 0)
            {
                IoFault::arm("settings.json", 2, IoFault::Action::Kill);
                SceneSettings next = settingsOf('n', 14000);
                (void)sceneTree(next)->saveToFile(QString::fromStdString(target));
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            const bool mixed = contentsOf(target) != old;
            return std::string(mixed ? "mixed " : "untouched ") +
                   (loadedName(target) == "o x 20000" ? "old" : "other");
        });

    EXPECT_EQ(seen, "mixed old");
    EXPECT_EQ(contentsOf(target), old);
}

namespace
{
// A POSIX ACL as the kernel stores it: owner rw, user 65534 rw, group r,
// mask rw, others nothing.
std::string aclGrantingTheOrdinaryUser()
{
    struct Entry
    {
        unsigned short tag;
        unsigned short perm;
        unsigned int id;
    };
    const unsigned int none = 0xffffffffu;
    const std::vector<Entry> entries{
        {0x01, 6, none}, {0x02, 6, kOrdinaryUid}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 0, none}};
    std::string blob(4, '\0');
    const unsigned int version = 2;
    std::memcpy(&blob[0], &version, 4);
    for (const Entry& e : entries)
    {
        char raw[8];
        std::memcpy(raw, &e.tag, 2);
        std::memcpy(raw + 2, &e.perm, 2);
        std::memcpy(raw + 4, &e.id, 4);
        blob.append(raw, 8);
    }
    return blob;
}

std::string attribute(const std::string& path, const char* name)
{
    char value[1024];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(size));
}

ino_t inodeOf(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}
} // namespace

// A save by rename gives the new file the ACL and the user attributes of the
// old one, and drops what the folder's default ACL would add.
TEST(SaveByRename, KeepsTheAclAndTheUserAttributes)
{
    ScratchFolder folder;
    const std::string target = folder.file("settings.json");
    const std::string plain = folder.file("plain.json");
    savedBytes(settingsOf('o', 10), target);
    savedBytes(settingsOf('o', 10), plain);
    const std::string acl = aclGrantingTheOrdinaryUser();
    if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(target.c_str(), "user.origin", "bench 3", 7, 0) != 0)
        GTEST_SKIP() << "no ACLs or user attributes here: " << std::strerror(errno);
    // New files of the folder get an ACL by default; `plain` has none.
    ASSERT_EQ(::setxattr(folder.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    const std::string aclBefore = attribute(target, "system.posix_acl_access");
    const ino_t before = inodeOf(target);

    for (const std::string& path : {target, plain})
    {
        SceneSettings next = settingsOf('n', 10);
        EXPECT_TRUE(sceneTree(next)->saveToFile(QString::fromStdString(path)));
    }

    EXPECT_NE(inodeOf(target), before) << "saved by rename";
    EXPECT_EQ(attribute(target, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(attribute(target, "user.origin"), "bench 3");
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), "<none>");
    struct stat status = {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0660u) << "the mask stays the group's bits";
    EXPECT_EQ(loadedName(target), "n x 10");
}
