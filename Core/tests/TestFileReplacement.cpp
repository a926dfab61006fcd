#include "JsonTestTree.h"

#include <Core/FileReplacement.h>

#include <ScratchFileSystem.h>
#include <ScratchFolder.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// A document larger than a page, so that a partial write is possible.
QByteArray bigDocument()
{
    return QByteArray(3 * 4096 + 123, 'n');
}

void writePlain(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

struct Condition
{
    const char* name;
    std::size_t leaveFree; // bytes left free on the file system
    bool readOnly;
    int error;
};

void PrintTo(const Condition& c, std::ostream* os)
{
    *os << c.name;
}

class FileReplacementOnScratch : public ::testing::TestWithParam<Condition>
{
protected:
    ScratchFileSystem fs{64 * 1024};
};
} // namespace

// Whatever fails (no space at all, space for part of the document, no
// writing at all), the old file stays as it was, no temporary file is left,
// and the system's reason comes back.
TEST_P(FileReplacementOnScratch, FailureKeepsTheOldFileAndGivesTheReason)
{
    SCRATCH_FS_OR_SKIP(fs);
    const Condition condition = GetParam();
    const std::string target = fs.path() + "/settings.json";
    const std::string old = "{\n    \"old\": true\n}\n";
    writePlain(target, old);
    if (condition.readOnly)
        ASSERT_TRUE(fs.setReadOnly(true));
    else
        ASSERT_TRUE(fs.fill(condition.leaveFree));

    const QString reason = FileReplacement::replace(QString::fromStdString(target), bigDocument());

    EXPECT_EQ(reason.toStdString(), std::strerror(condition.error));
    EXPECT_EQ(ScratchFileSystem::contents(target), old);
    EXPECT_EQ(fs.listing(), "settings.json");
}

INSTANTIATE_TEST_SUITE_P(FullOrReadOnly, FileReplacementOnScratch,
                         ::testing::Values(Condition{"full", 0, false, ENOSPC},
                                           Condition{"oneFreePage", 4096, false, ENOSPC},
                                           Condition{"readOnly", 0, true, EROFS}),
                         [](const ::testing::TestParamInfo<Condition>& info)
                         { return std::string(info.param.name); });

TEST(FileReplacement, ReplacesTheContentsAndKeepsThePermissions)
{
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    const std::string target = fs.path() + "/settings.json";
    writePlain(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    EXPECT_EQ(FileReplacement::replace(QString::fromStdString(target), bigDocument()).toStdString(), "");

    EXPECT_EQ(QByteArray::fromStdString(ScratchFileSystem::contents(target)), bigDocument());
    struct stat st = {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fs.listing(), "settings.json");
    // Into a folder that does not exist: the reason says so.
    EXPECT_EQ(
        FileReplacement::replace(QString::fromStdString(fs.path() + "/missing/a.json"), "x").toStdString(),
        std::strerror(ENOENT));
}

// A configuration saved on a full disk reports the failure, with the reason,
// and leaves the previous file whole.
TEST(FileReplacement, ConfigurationSavedOnAFullDiskFails)
{
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    const QString target = QString::fromStdString(fs.path() + "/config.json");
    SceneSettings settings;
    ASSERT_TRUE(sceneTree(settings)->saveToFile(target));
    const std::string before = ScratchFileSystem::contents(target.toStdString());
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(fs.fill());

    settings.name = QStringLiteral("changed");
    QString reason;
    EXPECT_FALSE(sceneTree(settings)->saveToFile(target, &reason));
    EXPECT_EQ(reason.toStdString(), std::strerror(ENOSPC));
    EXPECT_EQ(ScratchFileSystem::contents(target.toStdString()), before);
    EXPECT_EQ(fs.listing(), "config.json");
}

namespace
{
std::string readLink(const std::string& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

bool isLink(const std::string& path)
{
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string replaceText(const std::string& path, const std::string& bytes)
{
    return FileReplacement::replace(QString::fromStdString(path), QByteArray::fromStdString(bytes))
        .toStdString();
}

struct stat statOf(const std::string& path)
{
    struct stat st = {};
    (void)::stat(path.c_str(), &st);
    return st;
}

struct LinkCase
{
    const char* name;
    // Link and what it points to; "@" stands for the folder's absolute path.
    std::vector<std::pair<const char*, const char*>> links;
    const char* finalTarget; // relative to the folder
    bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveThroughLink : public ::testing::TestWithParam<LinkCase>
{
protected:
    ScratchFolder folder;
};
} // namespace

// A save through a link writes the file it finally points to; every link
// stays as it was.
TEST_P(SaveThroughLink, WritesTheFinalTargetAndKeepsTheLinks)
{
    const LinkCase& c = GetParam();
    ASSERT_FALSE(folder.path().empty());
    ASSERT_EQ(::mkdir(folder.file("dotfiles").c_str(), 0755), 0);
    if (c.targetExists)
        writePlain(folder.file(c.finalTarget), "old");
    auto pointeeOf = [this](std::string pointee)
    { return pointee.rfind('@', 0) == 0 ? folder.path() + pointee.substr(1) : pointee; };
    for (const auto& [link, pointee] : c.links)
        ASSERT_EQ(::symlink(pointeeOf(pointee).c_str(), folder.file(link).c_str()), 0) << link;

    EXPECT_EQ(replaceText(folder.file("settings.json"), "new"), "");

    for (const auto& [link, pointee] : c.links)
    {
        EXPECT_TRUE(isLink(folder.file(link))) << link;
        EXPECT_EQ(readLink(folder.file(link)), pointeeOf(pointee)) << link;
    }
    EXPECT_EQ(ScratchFileSystem::contents(folder.file(c.finalTarget)), "new");
    EXPECT_EQ(listingOf(folder.file("dotfiles")), "settings.json");
}

INSTANTIATE_TEST_SUITE_P(
    Links, SaveThroughLink,
    ::testing::Values(
        LinkCase{"besideIt", {{"settings.json", "dotfiles/settings.json"}}, "dotfiles/settings.json", true},
        LinkCase{"absolute", {{"settings.json", "@/dotfiles/settings.json"}}, "dotfiles/settings.json", true},
        LinkCase{"chainOfTwo",
                 {{"settings.json", "middle"}, {"middle", "dotfiles/settings.json"}},
                 "dotfiles/settings.json",
                 true},
        LinkCase{"pointingNowhere",
                 {{"settings.json", "dotfiles/settings.json"}},
                 "dotfiles/settings.json",
                 false}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

namespace
{
struct PermissionCase
{
    const char* name;
    bool asOrdinaryUser;
    uid_t fileUid;
    gid_t fileGid;
    mode_t fileMode;
    mode_t folderMode; // of the folder that holds the file, owned by root
    bool secondName;   // the file has a second hard link
    int refusal;       // errno of the expected refusal, 0 when saved
};

void PrintTo(const PermissionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveOverAFileOfItsOwner : public ::testing::TestWithParam<PermissionCase>
{
protected:
    ScratchFolder folder;
};
} // namespace

// What the user may do to the file decides, not what they may do to its
// folder: a file they may not write is refused and kept as it was; one they
// may write is saved, in place when no file can be renamed over it, and
// keeps its owner, group, permissions and every name.
TEST_P(SaveOverAFileOfItsOwner, IsRefusedOrSavedAsOpeningItForWritingWould)
{
    ORDINARY_USER_OR_SKIP();
    const PermissionCase& c = GetParam();
    ASSERT_FALSE(folder.path().empty());
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string shared = folder.file("shared");
    const std::string target = shared + "/settings.json";
    const std::string other = folder.file("other-name.json");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    writePlain(target, "old");
    if (c.secondName)
    {
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    }
    ASSERT_EQ(::chown(target.c_str(), c.fileUid, c.fileGid), 0);
    ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    if (c.asOrdinaryUser && !reachableByOrdinaryUser(shared))
        GTEST_SKIP() << "the scratch folder is out of reach of an ordinary user";
    const std::string document =
        std::string(bigDocument().constData(), static_cast<std::size_t>(bigDocument().size()));

    const std::string reason = c.asOrdinaryUser
                                   ? runAsOrdinaryUser([&] { return replaceText(target, document); })
                                   : replaceText(target, document);

    EXPECT_EQ(reason, c.refusal ? std::strerror(c.refusal) : "");
    EXPECT_EQ(ScratchFileSystem::contents(target), c.refusal ? "old" : document);
    const struct stat after = statOf(target);
    EXPECT_EQ(after.st_uid, c.fileUid);
    EXPECT_EQ(after.st_gid, c.fileGid);
    EXPECT_EQ(after.st_mode & 07777, c.fileMode);
    EXPECT_EQ(after.st_nlink, c.secondName ? 2u : 1u);
    if (c.secondName)
    {
        EXPECT_EQ(ScratchFileSystem::contents(other), document);
    }
    EXPECT_EQ(listingOf(shared), "settings.json");
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SaveOverAFileOfItsOwner,
    ::testing::Values(
        PermissionCase{"readOnlyOwnFile", true, kOrdinaryUid, kOrdinaryGid, 0444, 0777, false, EACCES},
        PermissionCase{"readableByTheGroupOnly", true, 0, kSharedGid, 0440, 0777, false, EACCES},
        PermissionCase{"groupSharedFileOfAnotherUser", true, 1234, kSharedGid, 0660, 0777, false, 0},
        PermissionCase{"writableFileInAFolderThatIsNot", true, 0, 0, 0666, 0555, false, 0},
        PermissionCase{"readOnlyFileOfAnotherUserSavedByRoot", false, 1234, 5678, 0444, 0755, false, 0},
        PermissionCase{"fileOfTwoNames", false, 0, 0, 0644, 0755, true, 0}),
    [](const ::testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.name); });

// A link into a read-only file system: refused with the reason, and both the
// link and the file it points to stay.
TEST(FileReplacement, LinkIntoAReadOnlyFileSystemIsRefused)
{
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    ScratchFolder folder;
    const std::string target = fs.path() + "/settings.json";
    writePlain(target, "old");
    const std::string link = folder.file("settings.json");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(fs.setReadOnly(true));

    EXPECT_EQ(replaceText(link, "new"), std::strerror(EROFS));

    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(ScratchFileSystem::contents(target), "old");
    EXPECT_EQ(listingOf(folder.path()), "settings.json");
}

namespace
{
struct InPlaceCase
{
    const char* name;
    bool bindMount; // else a folder the ordinary user may not write
    bool fullDisk;
};

void PrintTo(const InPlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveInPlace : public ::testing::TestWithParam<InPlaceCase>
{
protected:
    ScratchFileSystem fs{64 * 1024};
};
} // namespace

// Where nothing can be renamed over the file (it is bind-mounted over its
// path, or its folder is not writable), it is written in place; on a full
// disk that fails before the old contents change.
TEST_P(SaveInPlace, WritesTheFileItselfAndNeverEmptiesIt)
{
    SCRATCH_FS_OR_SKIP(fs);
    const InPlaceCase& c = GetParam();
    const std::string folder = fs.path() + "/folder";
    const std::string target = folder + "/settings.json";
    const std::string source = fs.path() + "/mounted.json";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string old = "{\n    \"old\": true\n}\n";
    writePlain(c.bindMount ? source : target, old);
    if (c.bindMount)
    {
        writePlain(target, "");
        ASSERT_EQ(::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
    }
    else
    {
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    if (c.fullDisk)
    {
        ASSERT_TRUE(fs.fill());
    }
    const std::string document =
        std::string(bigDocument().constData(), static_cast<std::size_t>(bigDocument().size()));

    std::string reason;
    if (c.bindMount)
    {
        reason = replaceText(target, document);
    }
    else
    {
        if (!canSwitchUsers() || !reachableByOrdinaryUser(folder))
            GTEST_SKIP() << "no ordinary user who can reach the scratch file system";
        reason = runAsOrdinaryUser([&] { return replaceText(target, document); });
    }

    EXPECT_EQ(reason, c.fullDisk ? std::strerror(ENOSPC) : "");
    EXPECT_EQ(ScratchFileSystem::contents(target), c.fullDisk ? old : document);
    if (c.bindMount)
    {
        EXPECT_EQ(ScratchFileSystem::contents(source), c.fullDisk ? old : document);
    }
    EXPECT_EQ(fs.listing("folder"), "settings.json");
    if (c.bindMount)
        ::umount2(target.c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(NoRenameBeside, SaveInPlace,
                         ::testing::Values(InPlaceCase{"bindMounted", true, false},
                                           InPlaceCase{"bindMountedOnAFullDisk", true, true},
                                           InPlaceCase{"unwritableFolder", false, false},
                                           InPlaceCase{"unwritableFolderOnAFullDisk", false, true}),
                         [](const ::testing::TestParamInfo<InPlaceCase>& info)
                         { return std::string(info.param.name); });

// Temporary files that killed saves left are removed by the next save over
// the same file; one a save is still writing (locked) stays, and so does
// every file this writer did not make: the user's, another program's live
// temporary file, and names of the form other programs use.
TEST(FileReplacement, NextSaveRemovesWhatKilledSavesLeft)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string target = folder.file("settings.json");
    writePlain(target, "old");
    const std::string own = ".settings.json.sorvan-save-";
    for (const std::string& name :
         {own + "00000000deadbeef", own + "0123456789abcdef", own + "000000000000003c", own + "notes",
          std::string(".other.json.sorvan-save-0000000000000012"), std::string("settings.json.tmp-1a2b"),
          std::string("notes.json.tmp-1"), std::string("report.json.tmp-5eed")})
        writePlain(folder.file(name), "{ half a document");
    const int busy = ::open(folder.file(own + "000000000000003c").c_str(), O_RDONLY | O_CLOEXEC);
    const int foreign = ::open(folder.file("report.json.tmp-5eed").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_GE(foreign, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    EXPECT_EQ(replaceText(target, "new"), "");
    // Saves under new names sweep their kind, and no more.
    FileReplacement::removeLeftoversOfKind(QString::fromStdString(folder.file("another.json")));

    ::close(busy);
    ::close(foreign);
    EXPECT_EQ(ScratchFileSystem::contents(target), "new");
    EXPECT_EQ(listingOf(folder.path()), own + "000000000000003c " + own +
                                            "notes notes.json.tmp-1 report.json.tmp-5eed settings.json "
                                            "settings.json.tmp-1a2b");
}

// Names up to the limit of the file system save, and their leftovers go too.
TEST(FileReplacement, NamesUpToTheLimitSave)
{
    for (const std::size_t length : {243u, 250u, 255u})
    {
        SCOPED_TRACE(length);
        ScratchFolder folder;
        ASSERT_FALSE(folder.path().empty());
        const std::string name = std::string(length - 5, 'n') + ".json";
        const std::string target = folder.file(name);
        writePlain(target, "old");
        writePlain(folder.file("." + name.substr(0, 225) + ".sorvan-save-0000000000000abc"),
                   "{ half a document");

        EXPECT_EQ(replaceText(target, "new"), "");

        EXPECT_EQ(ScratchFileSystem::contents(target), "new");
        EXPECT_EQ(listingOf(folder.path()), name);
    }
}
