/*
 * Checks the text side of the state file: mending a file whose append was cut short, and dropping
 * old entries when the file exceeds its limit. The mending tests build each possible cut from a
 * formatted file and expect the exact earlier file back, while damage of other kinds must be
 * refused. The limit test compares the kept entries with the end of the full history and measures
 * them with the same formatter.
 */
#include "launcher/registry/StateFileText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace launcher
{
namespace
{

// Each payload ends in a quote, a backslash and a line feed, so the formatted entries contain
// escapes that the mending has to read past.
std::vector<SentStateStruct> history(size_t count, size_t payloadBytes = 8)
{
    std::vector<SentStateStruct> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(SentStateStruct{"s" + std::to_string(i), "2026-01-02T03:04:05Z",
                                      std::string(payloadBytes, 'p') + "\"\\\n"});
    return out;
}

// The file as an append cut after its first cut bytes leaves it: the
// append writes ",", a line feed, the entry and a new closing over the
// line feed before the old closing.
std::string cutAppend(const std::string& file, const SentStateStruct& state, size_t cut)
{
    std::string text = ",\n";
    state_file::appendEntryText(text, state);
    text += "\n";
    text += state_file::kClosing;
    // The write starts one byte before the old closing. New bytes replace old ones in place, so a
    // cut shorter than the old tail leaves the rest of that tail after the new bytes, and a longer
    // cut simply ends the file.
    const size_t at = file.size() - state_file::kClosing.size() - 1;
    std::string out = file.substr(0, at) + text.substr(0, cut);
    if (at + cut < file.size())
        out += file.substr(at + cut);
    return out;
}

TEST(StateFileText, AnAppendCutAnywhereIsMendedToTheHistoryBeforeIt)
{
    const std::string file = state_file::format("com.qdx.a", history(2));
    const SentStateStruct next{"next", "2026-01-02T03:04:06Z", "{\"k\": [1, 2]}"};
    std::string whole = ",\n";
    state_file::appendEntryText(whole, next);
    whole += "\n";
    whole += state_file::kClosing;
    // Counts the cuts that really needed mending, as those that still parse are skipped. Without
    // the check after the loop, the test could pass having mended nothing.
    size_t mended = 0;
    for (size_t cut = 1; cut < whole.size(); ++cut)
    {
        const std::string content = cutAppend(file, next, cut);
        std::vector<SentStateStruct> decoded;
        if (state_file::parse(content, decoded, nullptr))
            continue; // the cut happened to leave a whole document
        std::string text;
        ASSERT_TRUE(state_file::mendCutAppend(content, text)) << "cut after " << cut << " bytes";
        EXPECT_EQ(text, file) << "cut after " << cut << " bytes";
        ++mended;
    }
    EXPECT_GT(mended, whole.size() / 2);
}

TEST(StateFileText, AFileChangedOtherwiseIsNotMended)
{
    const std::string file = state_file::format("com.qdx.a", history(2));
    // Stops short of the last entry's closing, which the two cases using it put back before adding
    // their own text.
    const std::string entries = file.substr(0, file.size() - state_file::kEntriesEnd.size());
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"text after the closing", file + "x"},
        {"another value after the boundary", entries + "\n  },\n  7\n ]\n}x"},
        {"a closing cut within the new entry's closing", entries + "\n  },\n  {\n  }\n ]\n}x"},
        {"whole JSON of another shape", "[1, 2]"},
        {"no entry at all", "{\n \"featureID\": \"a\",\n \"history\": [\n"},
    };
    for (const auto& c : cases)
    {
        std::string mended;
        EXPECT_FALSE(state_file::mendCutAppend(c.content, mended)) << c.name;
    }
}

TEST(StateFileText, TheCapDropsTheFewestOldestEntriesDownToThreeQuarters)
{
    const std::vector<SentStateStruct> all = history(40, 100);
    const std::uint64_t whole = state_file::format("t", all).size();
    // A limit of whole or more drops nothing, while whole - 1 already forces the size down to
    // three quarters. For whole / 2 the target is about three eighths of the full size, and for 1
    // the integer division makes it 0, which no file meets, so a single entry remains.
    for (std::uint64_t limit : {whole + 1, whole, whole - 1, whole - 100, whole / 2, std::uint64_t{1}})
    {
        std::vector<SentStateStruct> kept = all;
        const size_t dropped = state_file::dropOldestBeyondLimit("t", kept, limit);
        ASSERT_EQ(kept.size() + dropped, all.size()) << limit;
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.end() - static_cast<std::ptrdiff_t>(kept.size()),
                               [](const SentStateStruct& a, const SentStateStruct& b)
                               { return a.state == b.state; }))
            << "the newest are kept, in order";
        if (limit >= whole)
        {
            EXPECT_EQ(dropped, 0u);
            continue;
        }
        ASSERT_GE(kept.size(), 1u) << "the newest entry always stays";
        if (kept.size() > 1)
        {
            EXPECT_LE(state_file::format("t", kept).size(), limit / 4 * 3) << limit;
        }
        // Taking one entry more stays within all because a limit below whole forces at least one
        // drop.
        std::vector<SentStateStruct> oneMore(all.end() - static_cast<std::ptrdiff_t>(kept.size() + 1),
                                             all.end());
        EXPECT_GT(state_file::format("t", oneMore).size(), limit / 4 * 3) << "no more dropped than needed";
    }
}

} // namespace
} // namespace launcher
