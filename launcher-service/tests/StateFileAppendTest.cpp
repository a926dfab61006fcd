/*
 * Checks that appending one entry leaves the same bytes as formatting the whole history again, and
 * that a file in another layout is refused untouched. Each test writes a starting file, appends
 * through the fixture and compares the result with state_file::format, which serves as the
 * reference for the layout. The stamps belong to the fixture while an appender is made for each
 * call, so what one append remembers about the file reaches the next one in the same test.
 */
#include "launcher/registry/StateFileAppend.h"

#include "TempDir.h"
#include "launcher/registry/StateFileText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace launcher
{
namespace
{

using test::TempDir;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

SentStateStruct entry(int i, size_t payloadBytes = 4)
{
    return SentStateStruct{"s" + std::to_string(i), "2026-01-02T03:04:05Z", std::string(payloadBytes, 'p')};
}

std::vector<SentStateStruct> entries(int from, int to, size_t payloadBytes = 4)
{
    std::vector<SentStateStruct> out;
    for (int i = from; i < to; ++i)
        out.push_back(entry(i, payloadBytes));
    return out;
}

class Append : public ::testing::Test
{
protected:
    std::filesystem::path file() const { return dir_ / "state.json"; }
    bool append(const SentStateStruct& state, std::uint64_t maxBytes = std::uint64_t{1} << 20)
    {
        // A refusal returns false with failed still unset, so the tests that expect false also
        // require that no error was reported.
        bool failed = false;
        std::string error;
        const bool appended = StateFileAppend(stamps_, maxBytes).append(state, "t", file(), failed, &error);
        EXPECT_FALSE(failed) << error;
        return appended;
    }

    TempDir dir_;
    StateFileStamps stamps_;
};

TEST_F(Append, TheFileEndsAsTheWholeHistoryWrittenAgainWouldWhetherItsStampIsKnownOrNot)
{
    test::writeFile(file(), state_file::format("t", entries(0, 2)));
    for (int i = 2; i < 5; ++i) // the first one checks the file, the others know its stamp
    {
        ASSERT_TRUE(append(entry(i))) << i;
        EXPECT_EQ(readFile(file()), state_file::format("t", entries(0, i + 1))) << i;
    }
}

TEST_F(Append, AFileNotInTheServicesLayoutIsLeftAsItIs)
{
    const std::string whole = state_file::format("t", entries(0, 2));
    // In order: no bytes, a history without entries, valid JSON spaced differently, a file lacking
    // its last byte and one with a byte too many.
    const std::string cases[] = {
        "",
        state_file::format("t", {}),
        "{\"featureID\":\"t\",\"history\":[{\"state\":\"a\",\"Timestamp\":\"2026-01-02T03:04:05Z\","
        "\"payload\":\"\"}]}",
        whole.substr(0, whole.size() - 1),
        whole + "\n",
    };
    for (const std::string& content : cases)
    {
        test::writeFile(file(), content);
        EXPECT_FALSE(append(entry(9))) << content;
        EXPECT_EQ(readFile(file()), content);
    }
    std::filesystem::remove(file());
    EXPECT_FALSE(append(entry(9))) << "no file";
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(Append, AnotherToolsHeadOrTheLimitWritesTheFileAnew)
{
    test::writeFile(file(), state_file::format("u", entries(0, 3)));
    ASSERT_TRUE(append(entry(3)));
    EXPECT_EQ(readFile(file()), state_file::format("t", entries(0, 4))) << "all kept under this tool's head";

    // Ten spare bytes cannot hold a fifth entry, whose timestamp alone takes 20. The rewrite must
    // then shrink to three quarters of the limit, not merely to the limit.
    const std::uint64_t limit = state_file::format("t", entries(0, 4)).size() + 10;
    ASSERT_TRUE(append(entry(4), limit));
    const std::string cut = readFile(file());
    EXPECT_LE(cut.size(), limit / 4 * 3);
    std::vector<SentStateStruct> kept;
    ASSERT_TRUE(state_file::parse(cut, kept, nullptr));
    ASSERT_FALSE(kept.empty());
    // The entries are numbered 0 to 4, so if two were kept the file must equal entries(3, 5).
    EXPECT_EQ(cut, state_file::format("t", entries(5 - static_cast<int>(kept.size()), 5)))
        << "the newest entries, the new one last";
}

} // namespace
} // namespace launcher
