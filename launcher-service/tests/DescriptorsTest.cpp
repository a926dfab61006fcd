/*
 * Runs the descriptor helpers on real files in a temporary directory. The fixture writes a file,
 * opens it with the plain system call and keeps the descriptor, so a test can place the offset
 * with lseek before it calls a helper. Afterwards the bytes are compared, and where the offset
 * matters it is read back.
 */
#include "launcher/files/Descriptors.h"

#include "TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace launcher
{
namespace
{

using test::TempDir;

// Bytes that differ at every offset within a period longer than any
// buffer, so that a piece read twice or skipped shows.
std::string pattern(size_t size)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 7919) % 251);
    return out;
}

class Descriptors : public ::testing::Test
{
protected:
    // The content is written by path before the open, so even a descriptor without write access
    // starts on a filled file, at offset 0. The fixture owns the descriptor; tests must not close
    // it.
    int open(const std::string& name, const std::string& content, int flags = O_RDWR)
    {
        test::writeFile(dir_ / name, content);
        const int fd = ::open((dir_ / name).c_str(), flags | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        fds_.push_back(fd);
        return fd;
    }
    // Runs before the members are destroyed, so the descriptors are closed before dir_ goes.
    void TearDown() override
    {
        for (int fd : fds_)
            ::close(fd);
    }

    TempDir dir_;
    std::vector<int> fds_;
};

TEST_F(Descriptors, ReadToEndAppendsTheRestOfTheFileWhateverTheSizeHint)
{
    const std::string bytes = pattern(300000);
    // After the seek to 100 there are 299900 bytes left: the hints lie below that, match it
    // exactly (bytes.size() - 100) and exceed it.
    for (size_t first :
         {size_t{0}, size_t{1}, size_t{4096}, bytes.size() - 100, bytes.size() + 1, size_t{1} << 20})
    {
        const int fd = open("f", bytes, O_RDONLY);
        ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
        std::string content = "kept";
        ASSERT_TRUE(readToEnd(fd, content, first)) << first;
        EXPECT_TRUE(content == "kept" + bytes.substr(100)) << first;
    }
}

TEST_F(Descriptors, ReadToEndFailsWithErrnoAndKeepsWhatWasThere)
{
    // A write-only descriptor makes the read fail although the file has content.
    const int fd = open("f", "abc", O_WRONLY);
    std::string content = "kept";
    errno = 0;
    EXPECT_FALSE(readToEnd(fd, content));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(content, "kept");
}

TEST_F(Descriptors, PositionalReadAndWriteLeaveTheOffsetAlone)
{
    const int fd = open("f", "0123456789");
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    ASSERT_TRUE(writeAllAt(fd, "ab", 8));  // over the end: the file grows
    ASSERT_TRUE(writeAllAt(fd, "", 100));  // nothing to write is no failure
    ASSERT_TRUE(writeAllAt(fd, "XY", 12)); // past the end: a hole before it
    std::string out;
    // The range is 6 up to but not including 14, eight bytes: "67", "ab", two zero bytes from the
    // hole, "XY". The expected string needs its explicit length because of those zeros.
    ASSERT_TRUE(readAt(fd, out, 6, 14));
    EXPECT_EQ(out, std::string("67ab\0\0XY", 8));
    EXPECT_FALSE(readAt(fd, out, 10, 15)) << "the file ends before the last byte";
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
}

TEST_F(Descriptors, CopyRangeAppendsExactlyTheRangeInPieces)
{
    const std::string bytes = pattern(700000); // more than two pieces
    const int from = open("from", bytes, O_RDONLY);
    const int to = open("to", "head");
    ASSERT_EQ(::lseek(to, 0, SEEK_END), 4);
    // Bytes 5 to 600004 are 600000 bytes; behind the 4 of "head" they end at 600004.
    ASSERT_TRUE(copyRange(from, 5, 600005, to));
    EXPECT_FALSE(copyRange(from, 699990, 700010, to)) << "a range past the end of the file";
    std::string copied;
    // Reads only up to the end of the first copy, so whatever the refused one may have written
    // does not count.
    ASSERT_TRUE(readAt(to, copied, 0, 600004));
    EXPECT_TRUE(copied == "head" + bytes.substr(5, 600000));
}

} // namespace
} // namespace launcher
