// The service's one way to replace or create a file, on a file system that
// is full or read-only: the old file stays whole, no temporary file is left,
// and the error names the file and the system's reason.
#include "launcher/files/FileUtil.h"

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{
struct Condition
{
    const char* name;
    std::size_t leaveFree;
    bool readOnly;
    int error;
};

class FileUtilOnScratch : public ::testing::TestWithParam<Condition>
{
protected:
    void SetUp() override
    {
        SCRATCH_FS_OR_SKIP(fs);
        target = fs.path() + "/state.json";
        std::string error;
        ASSERT_TRUE(launcher::writeFileAtomic(target, old, &error)) << error;
        if (GetParam().readOnly)
            ASSERT_TRUE(fs.setReadOnly(true));
        else
            ASSERT_TRUE(fs.fill(GetParam().leaveFree));
    }

    ScratchFileSystem fs{64 * 1024};
    std::string target;
    const std::string old = "{\"old\":true}";
    // Larger than a page, so that part of it may fit.
    const std::string content = std::string(3 * 4096 + 17, 'n');
};
} // namespace

TEST_P(FileUtilOnScratch, ReplacingKeepsTheOldFileAndSaysWhy)
{
    std::string error;
    EXPECT_FALSE(launcher::writeFileAtomic(target, content, &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(GetParam().error)), std::string::npos) << error;
    EXPECT_EQ(ScratchFileSystem::contents(target), old);
    EXPECT_EQ(fs.listing(), "state.json");
}

TEST_P(FileUtilOnScratch, CreatingLeavesNoFileAndSaysWhy)
{
    const std::string fresh = fs.path() + "/launcher.conf";
    bool exists = true;
    std::string error;
    EXPECT_FALSE(launcher::createFileExclusiveAtomic(fresh, content, exists, &error));
    EXPECT_FALSE(exists);
    EXPECT_NE(error.find(std::strerror(GetParam().error)), std::string::npos) << error;
    EXPECT_EQ(fs.listing(), "state.json");
}

INSTANTIATE_TEST_SUITE_P(FullOrReadOnly, FileUtilOnScratch,
                         ::testing::Values(Condition{"full", 0, false, ENOSPC},
                                           Condition{"oneFreePage", 4096, false, ENOSPC},
                                           Condition{"readOnly", 0, true, EROFS}),
                         [](const ::testing::TestParamInfo<Condition>& info)
                         { return std::string(info.param.name); });
