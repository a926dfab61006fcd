#include "JsonTestTree.h"

#include <Core/FileReplacement.h>

#include <ScratchFileSystem.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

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
                         [](const ::testing::TestParamInfo<Condition>& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(FileReplacement::replace(QString::fromStdString(fs.path() + "/missing/a.json"), "x").toStdString(),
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
