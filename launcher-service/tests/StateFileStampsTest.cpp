/*
 * Checks when a remembered file still counts as the same one, and when a decoded reply may be
 * shared between readers. The tests remember a small file by its descriptor and the offset of its
 * last entry, change one thing, then ask again through a newly opened descriptor. Edits that alter
 * neither size nor times are made under a StillFileClock, so that only the comparison of bytes can
 * notice them. The held reply is tested apart, with a stamp taken before the text is kept.
 */
#include "launcher/registry/StateFileStamps.h"

#include "StillFileClock.h"
#include "TempDir.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace launcher
{
namespace
{

using test::StillFileClock;
using test::TempDir;

constexpr const char* kHead = "{\"featureID\": \"t\", [\n";
constexpr const char* kBody = "{\"featureID\": \"t\", [\n  {one},\n  {two}\n ]\n}";
constexpr off_t kLastEntry = 30; // where "  {two}" begins

class Stamps : public ::testing::Test
{
protected:
    std::filesystem::path file() const { return dir_ / "state.json"; }
    int openFile() const { return ::open(file().c_str(), O_RDWR | O_CLOEXEC); }
    // Opens the file by its path each time, so a file renamed into place is the one examined. The
    // size must be filled in whatever the answer is, hence the start at -1, which no file has.
    bool unchangedNow()
    {
        const int fd = openFile();
        off_t size = -1;
        const bool same = stamps_.unchanged("t", fd, kHead, size);
        EXPECT_EQ(size, static_cast<off_t>(::lseek(fd, 0, SEEK_END)));
        ::close(fd);
        return same;
    }

    TempDir dir_;
    StateFileStamps stamps_;
};

TEST_F(Stamps, AFileIsUnchangedUntilAnyOfWhatAnAppendReliesOnChanges)
{
    ASSERT_EQ(std::string(kBody).substr(kLastEntry, 7), "  {two}");
    // Each edit keeps the file's size and its times, as one within a tick
    // of a coarse clock would: only the bytes read back can tell.
    struct Case
    {
        const char* name;
        off_t at;
        const char* bytes;
        bool seen;
    };
    // In the 42 bytes of kBody, offset 15 is the tool's letter, 33 the t of two, 38 the space
    // before the bracket and 25 the n of one. The last edit goes unnoticed because it lies between
    // the head and the remembered tail.
    const Case cases[] = {
        {"the head names another tool", 15, "u", true},
        {"the last entry", kLastEntry + 3, "x", true},
        {"the closing", kLastEntry + 8, "]", true},
        {"an earlier entry, which an append keeps", kLastEntry - 5, "x", false},
    };
    for (const Case& c : cases)
    {
        test::writeFile(file(), kBody);
        const int fd = openFile();
        stamps_.remember("t", fd, kLastEntry);
        ::close(fd);
        ASSERT_TRUE(unchangedNow()) << c.name;
        {
            // Made after the stamp is remembered and before the edit, and alive during the check
            // below; otherwise the new modification time could give the edit away and the bytes
            // would not be tested.
            const StillFileClock still(file());
            ASSERT_TRUE(still.holding());
            const int edit = openFile();
            ASSERT_EQ(::pwrite(edit, c.bytes, 1, c.at), 1);
            ::close(edit);
            EXPECT_EQ(unchangedNow(), !c.seen) << c.name;
        }
    }
}

TEST_F(Stamps, AnotherFileOrSizeOrAForgottenToolIsNotTheRememberedOne)
{
    const std::function<void()> changes[] = {
        [&] { test::writeFile(file(), std::string(kBody) + "\n"); },
        [&]
        {
            // The copy has the same bytes and size, but it exists beside the old file before the
            // rename, so it has another inode.
            test::writeFile(dir_ / "copy", kBody);
            std::filesystem::rename(dir_ / "copy", file());
        },
        [&] { stamps_.forget("t"); },
    };
    for (const auto& change : changes)
    {
        test::writeFile(file(), kBody);
        const int fd = openFile();
        stamps_.remember("t", fd, kLastEntry);
        ::close(fd);
        ASSERT_TRUE(unchangedNow());
        change();
        EXPECT_FALSE(unchangedNow());
    }
}

TEST_F(Stamps, ATailThatDoesNotFitTheFileIsNotRemembered)
{
    test::writeFile(file(), kBody);
    const int fd = openFile();
    // Offset 0 leaves no head before the entry and 42, the file's length, leaves no entry after
    // it.
    for (off_t begin : {off_t{0}, static_cast<off_t>(std::char_traits<char>::length(kBody))})
    {
        stamps_.remember("t", fd, begin);
        EXPECT_FALSE(unchangedNow()) << begin;
    }
    // The text given has 7 bytes, while the file holds 12 from offset 30 to its end.
    stamps_.remember("t", fd, kLastEntry, "  {two}"); // shorter than the file holds from there
    EXPECT_FALSE(unchangedNow());
    ::close(fd);
}

TEST_F(Stamps, AHeldReplyIsSharedWhileAReaderHasItAndTheFileIsTheSame)
{
    test::writeFile(file(), kBody);
    const int fd = openFile();
    StateFileStamps::Stamp before;
    ASSERT_TRUE(StateFileStamps::stampOf(fd, before));
    auto text = std::make_shared<const std::string>("[reply]");
    stamps_.keepHeldReply("t", before, fd, text);
    EXPECT_EQ(stamps_.heldReply("t", fd), text);
    EXPECT_EQ(stamps_.heldReply("u", fd), nullptr);

    std::weak_ptr<const std::string> gone = text;
    text.reset();
    EXPECT_TRUE(gone.expired()) << "the stamps hold no reader's text alive";
    EXPECT_EQ(stamps_.heldReply("t", fd), nullptr);

    // A file that changed while it was decoded is not shared, nor is a text
    // kept for a file that changed since.
    text = std::make_shared<const std::string>("[reply]");
    // Writing at 60 grows the file from 42 to 62 bytes, and the later write at 62 makes it 64. The
    // size therefore differs each time, even if the clock has not ticked. The text is still owned
    // here, so a null reply comes from the change and not from expiry.
    ASSERT_EQ(::pwrite(fd, "  ", 2, 60), 2);
    stamps_.keepHeldReply("t", before, fd, text);
    EXPECT_EQ(stamps_.heldReply("t", fd), nullptr);
    ASSERT_TRUE(StateFileStamps::stampOf(fd, before));
    stamps_.keepHeldReply("t", before, fd, text);
    ASSERT_EQ(stamps_.heldReply("t", fd), text);
    ASSERT_EQ(::pwrite(fd, "  ", 2, 62), 2);
    EXPECT_EQ(stamps_.heldReply("t", fd), nullptr);
    ::close(fd);
}

} // namespace
} // namespace launcher
