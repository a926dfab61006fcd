/*
 * Pins down how the registry code writes, mends, shortens and reads back the JSON files the
 * service keeps, often by comparing whole files byte by byte. In the workspace tests each tool has
 * a folder with one state.json. Saves add entries to it, and reads give it back either decoded or
 * as reply text fetched piece by piece; both have to agree on content, errors and repairs. The
 * later tests cover tool records, the installed list, the registrations and the XDG folders. Tests
 * that write a file themselves between calls play the part of another program.
 */
#include "TempDir.h"

#include "launcher/log/ServiceLog.h"
#include "launcher/registry/FeatureId.h"
#include "launcher/registry/InstalledTools.h"
#include "launcher/registry/ToolDetails.h"
#include "launcher/registry/ToolRegistry.h"
#include "launcher/registry/ToolWorkspace.h"

#include "launcher_platform/KnownFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher
{
namespace
{

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(FeatureIds, OnlyPlainFolderNamesAreAccepted)
{
    // Dots are fine inside a name, and even three of them are an ordinary name. Only "." and ".."
    // have a meaning of their own.
    for (const char* ok : {"com.qdx.a", "a..b", "...", "A-b_c 1"})
        EXPECT_TRUE(isPlainFolderName(ok)) << ok;
    // Held as std::string because one name contains a NUL: "a\0b" needs its length of 3, or it
    // would end after the "a" and pass. 256 characters are one more than the 255 a file name may
    // have on Linux.
    for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("..\\x"),
                            std::string("a\\b"), std::string("a/b"), std::string("c:d"), std::string("a\nb"),
                            std::string("a\x7f"), std::string("a\0b", 3), std::string(256, 'a')})
        EXPECT_FALSE(isPlainFolderName(bad)) << bad;
}

// The workspace uses its default size limit. Tests about shortening a history make their own with
// a small one.
struct WorkspaceFixture : ::testing::Test
{
    TempDir dir;
    ToolWorkspace ws{dir / "tool_workspace"};
    void SetUp() override { fs::create_directories(ws.root()); }
    fs::path stateFile(const std::string& id) const { return ws.root() / id / "state.json"; }
};

TEST_F(WorkspaceFixture, CurrentStateIsTheLatestTimestampFirstOfEqualOnes)
{
    // In UTC these are 13:07:09.1, 13:07:10, 13:07:09.5 and 13:07:10. Compared as text, s4 with
    // its "15:" would win; compared as instants, s2 and s4 are equal and the earlier entry is
    // taken.
    const std::vector<std::pair<std::string, std::string>> saves = {
        {"s1", "2024-03-05T14:07:09.1+01:00"},
        {"s2", "2024-03-05T14:07:10+01:00"},
        {"s3", "2024-03-05T13:07:09.5Z"},    // clock set back: older than s2
        {"s4", "2024-03-05T15:07:10+02:00"}, // same instant as s2
    };
    for (const auto& [state, time] : saves)
        ASSERT_TRUE(ws.writeSaveCurrentStateToFile({state, time, "p"}, "com.qdx.a", nullptr));
    std::vector<SentStateStruct> history;
    ASSERT_TRUE(ws.readToolAllStatesFromJSONFile("com.qdx.a", history, nullptr));
    ASSERT_EQ(history.size(), 4u);
    // The history stays in the order of saving and keeps each time exactly as it was given,
    // without sorting or converting it.
    EXPECT_EQ(history[2].Timestamp, "2024-03-05T13:07:09.5Z");
    SentStateStruct current;
    ASSERT_TRUE(ToolWorkspace::getCurrentStateFromAllToolSavedStates(history, current, nullptr));
    EXPECT_EQ(current.state, "s2");

    std::string error;
    // An empty history has no current state, which is reported as an error with a fixed text.
    EXPECT_FALSE(ToolWorkspace::getCurrentStateFromAllToolSavedStates({}, current, &error));
    EXPECT_EQ(error, "current tool state is not found");
}

TEST_F(WorkspaceFixture, StateFileLayoutAndWholeReplacement)
{
    // Valid content, but not in the service's layout. Nothing of its wide indentation may be left
    // after the save.
    writeFile(stateFile("t"), "{\n        \"featureID\":        \"t\",\n        \"history\": []\n"
                              "                                                                    }");
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"s<1>", "2024-03-05T13:07:09Z", "p&"}, "t", nullptr));
    EXPECT_EQ(readFile(stateFile("t")),
              "{\n \"featureID\": \"t\",\n \"history\": [\n  {\n   \"state\": \"s\\u003c1\\u003e\",\n"
              "   \"Timestamp\": \"2024-03-05T13:07:09Z\",\n   \"payload\": \"p\\u0026\"\n  }\n ]\n}");
}

TEST_F(WorkspaceFixture, SavesAppendInTheLayoutOfAWholeWriteAndACutAppendIsMended)
{
    std::vector<SentStateStruct> saved;
    for (const char* state : {"s1", "s2", "s3"})
    {
        saved.push_back({state, "2024-03-05T13:07:09Z", "p"});
        ASSERT_TRUE(ws.writeSaveCurrentStateToFile(saved.back(), "t", nullptr));
        // Checked after each save: an append must give the very bytes that writing the whole
        // history would give.
        EXPECT_EQ(readFile(stateFile("t")), ToolWorkspace::formatStateFile("t", saved));
    }

    // Killed while appending a fourth: the three are read, and the file is
    // closed again after them.
    std::string cut = readFile(stateFile("t"));
    // The last five characters are the closing: newline, space, bracket, newline, brace. Without
    // them the file ends at the brace of s3, and half a fourth entry follows, as an interrupted
    // append would leave it.
    cut = cut.substr(0, cut.size() - 5) + ",\n  {\n   \"state\": \"s4";
    writeFile(stateFile("t"), cut);
    std::vector<SentStateStruct> history;
    ASSERT_TRUE(ws.readToolAllStatesFromJSONFile("t", history, nullptr));
    EXPECT_EQ(history.size(), 3u);
    // The read itself rewrites the file. The unfinished s4 is dropped and the closing is back.
    EXPECT_EQ(readFile(stateFile("t")), ToolWorkspace::formatStateFile("t", saved));
    // Appending must work on a mended file just as on one that was never cut.
    saved.push_back({"s5", "2024-03-05T13:07:09Z", "p"});
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile(saved.back(), "t", nullptr));
    EXPECT_EQ(readFile(stateFile("t")), ToolWorkspace::formatStateFile("t", saved));

    // A file changed by someone else since is read whole: broken, it blocks
    // the save and is left as it was.
    const std::string broken = "{\"history\": [";
    writeFile(stateFile("t"), broken);
    EXPECT_FALSE(ws.writeSaveCurrentStateToFile({"s6", "2024-03-05T13:07:09Z", "p"}, "t", nullptr));
    EXPECT_EQ(readFile(stateFile("t")), broken);
}

TEST_F(WorkspaceFixture, ReadingMissingEmptyAndBrokenStateFiles)
{
    std::vector<SentStateStruct> history;
    std::string error;
    // A tool that has never saved has no file. That is an empty history and no error.
    EXPECT_TRUE(ws.readToolAllStatesFromJSONFile("none", history, &error));
    EXPECT_TRUE(history.empty());

    writeFile(stateFile("empty"), "");
    // A file that exists but is empty is an error, unlike a missing one.
    EXPECT_FALSE(ws.readToolAllStatesFromJSONFile("empty", history, &error));
    EXPECT_EQ(error, "tool state is empty");

    // A broken file blocks saves and reads and is left as it was.
    for (const char* broken : {"{\"history\": [", "{\"history\": [{\"state\": 1}]}",
                               "{\"history\": [{\"Timestamp\": \"yesterday\"}]}"})
    {
        // The three texts are cut short, have a number as the state, and have a time that is none.
        // The last two are valid JSON, so the types and times are checked as well.
        writeFile(stateFile("broken"), broken);
        EXPECT_FALSE(ws.readToolAllStatesFromJSONFile("broken", history, nullptr)) << broken;
        EXPECT_FALSE(ws.writeSaveCurrentStateToFile({"s", "2024-03-05T13:07:09Z", "p"}, "broken", nullptr));
        EXPECT_EQ(readFile(stateFile("broken")), broken);
    }
    // Keys in another letter case are read like the listed ones.
    writeFile(stateFile("case"), "{\"FEATUREID\": \"case\", \"History\": [{\"STATE\": \"x\", \"timestamp\": "
                                 "\"2024-03-05T13:07:09Z\", \"Payload\": \"y\"}]}");
    ASSERT_TRUE(ws.readToolAllStatesFromJSONFile("case", history, nullptr));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].state, "x");
    EXPECT_EQ(history[0].payload, "y");
}

// The history reply's entries: the text made while parsing must be what the
// decoded history gives, entry by entry, for any file, and a file refused by
// one is refused by the other with the same error.
TEST_F(WorkspaceFixture, HistoryReplyEntriesEqualTheDecodedHistory)
{
    // The second entry mixes what has to be escaped (markup, quotes, a backslash, control
    // characters) with characters of several bytes. The third is empty in every field.
    const std::vector<SentStateStruct> plain = {
        {"s1", "2024-03-05T14:07:09.1+01:00", "p1"},
        {"<b>&amp;</b> \"q\" \\ / \u00e9 \U0001F600 \x01\x1f\x7f", "2024-03-05T13:07:09Z", "{\"x\":[1,2]}"},
        {"", "", ""},
    };
    const std::string written = ToolWorkspace::formatStateFile("t", plain);
    const std::vector<std::string> files = {
        written,
        ToolWorkspace::formatStateFile("t", {}),
        ToolWorkspace::formatStateFile("t", {plain[1]}),
        // The current state: the latest time, the first of equal ones, one
        // without a valid time only when first.
        ToolWorkspace::formatStateFile("t", {{"a", "2024-03-05T13:07:09Z", "1"},
                                             {"b", "2024-03-05T13:07:10Z", "2"},
                                             {"c", "2024-03-05T14:07:10+01:00", "3"}}),
        ToolWorkspace::formatStateFile("t",
                                       {{"a", "", "1"}, {"b", "2024-03-05T13:07:09Z", "2"}, {"c", "", "3"}}),
        // Compact, long indentation, other key order.
        "{\"featureID\":\"t\",\"history\":[{\"state\":\"a\",\"Timestamp\":\"2024-03-05T13:07:09Z\","
        "\"payload\":\"b\"}]}",
        "{\n        \"history\" :\n [ { \"payload\" : \"b\" , \"state\" : \"a\" } ] ,\n\t\"featureID\" : "
        "\"t\" }\r\n",
        // Escapes the dump writes otherwise, and raw bytes it escapes.
        "{\"history\": [{\"state\": \"\\/\\u00e9\\ud83d\\ude00\\u0041\\t\", \"payload\": \"\\u003c\"}]}",
        "{\"history\": [{\"state\": \"tab\there\", \"payload\": \"\"}]}",
        "{\n \"featureID\": \"t\",\n \"history\": [\n  {\n   \"state\": "
        "\"\\u001F\\u0008\\u000a\\u003C\\u0026\",\n"
        "   \"Timestamp\": \"\",\n   \"payload\": \"<>&\"\n  }\n ]\n}",
        "{\n \"featureID\": \"t\",\n \"history\": [\n  {\n   \"state\": \"\\/\\u00e9\",\n"
        "   \"Timestamp\": \"\",\n   \"payload\": \"\"\n  }\n ]\n}",
        "{\n \"featureID\": \"t\",\n \"history\": [\n  {\n   \"state\": \"\xc0\xaf\",\n"
        "   \"Timestamp\": \"\",\n   \"payload\": \"\"\n  }\n ]\n}",
        "{\n \"featureID\": \"t\",\n \"history\": [\n  {\n   \"state\": \"\xed\xa0\x80\",\n"
        "   \"Timestamp\": \"\",\n   \"payload\": \"\xf4\x90\x80\x80\"\n  }\n ]\n}",
        "{\n \"featureID\": \"t\",\n \"history\": [\n  {\n   \"state\": \"\",\n"
        "   \"Timestamp\": \"2024-13-05T13:07:09Z\",\n   \"payload\": \"\"\n  }\n ]\n}",
        written + "\n",
        " " + written,
        ToolWorkspace::formatStateFile("t", {}) + " ",
        // Keys in other cases, repeated keys, nulls, unknown keys.
        "{\"FEATUREID\": \"t\", \"History\": [{\"STATE\": \"x\", \"timestamp\": \"2024-03-05T13:07:09Z\"}]}",
        "{\"history\": [{\"state\": \"x\", \"state\": \"y\", \"State\": \"z\"}]}",
        "{\"history\": [{\"state\": \"x\"}], \"history\": [{\"state\": \"y\"}]}",
        "{\"featureID\": null, \"history\": [null, {\"state\": null, \"payload\": \"p\"}]}",
        "{\"history\": null}",
        "{\"history\": []}",
        "{}",
        "null",
        "{\"extra\": {\"history\": [1]}, \"history\": [{\"state\": \"x\", \"more\": [{\"a\": {}}, 2.5e3, "
        "true]}]}",
        // Refused: broken, empty, types, times, trailing text, a cut append.
        "",
        "{\"history\": [",
        "{\"history\": [{\"state\": 1}]}",
        "{\"history\": [{\"Timestamp\": \"yesterday\"}]}",
        "{\"history\": [\"x\"]}",
        "{\"history\": {}}",
        "{\"featureID\": 5}",
        "[]",
        "{\"history\": []} x",
        "{\"history\": [{\"state\": \"\xff\"}]}",
        written.substr(0, written.size() - 20),
        written.substr(0, written.rfind("\n  },") + 4) + ",\n  {\n   \"state\": \"cut",
    };
    // Each file goes through three readers: the reply, the current state and the full decoding,
    // which serves as the reference. It is written anew before each of them, because a read may
    // mend it and the next one would then see another file.
    for (const std::string& content : files)
    {
        writeFile(stateFile("t"), content);
        std::string entries;
        std::string error;
        std::unique_ptr<HistoryReplyEntries> source;
        const bool served = ws.openHistoryReply("t", source, &error);
        // Read in small pieces, as a slow client would take them.
        while (source)
        {
            const size_t before = entries.size();
            // Seven bytes at a time means that pieces end in the middle of keys, values and
            // escapes.
            ASSERT_TRUE(source->read(entries, 7)) << content;
            // Success without new text marks the end. A failure is reported by the result instead.
            if (entries.size() == before)
                break;
        }
        if (source)
        {
            // The size is known before anything is read, and it must match what is then delivered
            // to the byte.
            EXPECT_EQ(entries.size(), source->size()) << content;
        }
        // Kept to compare with the file after the full decoding: both readers have to mend a cut
        // file in the same way and leave any other as it was.
        const std::string afterNew = readFile(stateFile("t"));

        writeFile(stateFile("t"), content);
        SentStateStruct current;
        bool found = false;
        std::string currentError;
        const bool currentRead = ws.readCurrentState("t", current, found, &currentError);

        writeFile(stateFile("t"), content);
        std::vector<SentStateStruct> history;
        std::string expectedError;
        const bool decoded = ws.readToolAllStatesFromJSONFile("t", history, &expectedError);
        std::string expected;
        // The reply text is the entries joined by commas, without the brackets of the array.
        for (size_t i = 0; i < history.size(); ++i)
            expected += (i ? "," : "") + json::dumpSafe(toJson(history[i]));

        ASSERT_EQ(served, decoded) << content;
        ASSERT_EQ(currentRead, decoded) << content;
        EXPECT_EQ(afterNew, readFile(stateFile("t"))) << content;
        SentStateStruct expectedCurrent;
        EXPECT_EQ(found,
                  ToolWorkspace::getCurrentStateFromAllToolSavedStates(history, expectedCurrent, nullptr))
            << content;
        // Compared also when no current state was found, in which case both have to be equally
        // empty.
        EXPECT_EQ(json::dumpSafe(toJson(current)), json::dumpSafe(toJson(expectedCurrent))) << content;
        // Entries are compared only for an accepted file. For a refused one the error texts must
        // be the same.
        if (decoded)
            EXPECT_EQ(entries, expected) << content;
        else
            EXPECT_EQ(error, expectedError) << content;
        if (!decoded)
        {
            EXPECT_EQ(currentError, expectedError) << content;
        }
    }
    // No state file: no entries, no error.
    std::unique_ptr<HistoryReplyEntries> none;
    // Success with a null pointer means that there is no history, so a caller has to check the
    // pointer as well as the result.
    EXPECT_TRUE(ws.openHistoryReply("none", none, nullptr));
    EXPECT_FALSE(none);
    // A save after a read appends to what was read.
    writeFile(stateFile("t"), written);
    ASSERT_TRUE(ws.openHistoryReply("t", none, nullptr));
    // The save must add to the file just opened for a reply, without losing or repeating an entry.
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"s4", "2024-03-05T13:07:09Z", "p4"}, "t", nullptr));
    std::vector<SentStateStruct> more = plain;
    more.push_back({"s4", "2024-03-05T13:07:09Z", "p4"});
    EXPECT_EQ(readFile(stateFile("t")), ToolWorkspace::formatStateFile("t", more));
}

// Drains a history reply's entries; "<failed>" when the rest could not be made.
std::string drained(HistoryReplyEntries& source)
{
    std::string out;
    for (;;)
    {
        const size_t before = out.size();
        // The text received before the failure is kept in front of the marker, so a test can see
        // how far the source came.
        if (!source.read(out, 100))
            return out + "<failed>";
        if (out.size() == before)
            return out;
    }
}

// Gives the state of each entry in file order, which is enough to see which entries were kept.
std::vector<std::string> statesOf(const ToolWorkspace& ws, const std::string& id)
{
    std::vector<SentStateStruct> history;
    EXPECT_TRUE(ws.readToolAllStatesFromJSONFile(id, history, nullptr));
    std::vector<std::string> states;
    for (const auto& h : history)
        states.push_back(h.state);
    return states;
}

// Tells an append from a replacement: adding in place keeps the inode, while a new file put in its
// place has another. The result is 0 when the file cannot be examined.
ino_t inodeOf(const fs::path& file)
{
    struct stat st
    {
    };
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A history read is counted under the lock and sent later: what it sends is
// the history as it was counted, whatever saves come meanwhile, and a file
// changed in place by another program fails the rest instead of sending
// something else.
TEST_F(WorkspaceFixture, AHistoryBeingSentIsTheHistoryAsItWasCounted)
{
    // An entry takes about 164 bytes in the file, so four make about 700 and a fifth still fits.
    // The twelve saved in all would need about 2000, which forces the oldest out.
    ToolWorkspace small(ws.root(), 1500);
    const std::string payload(100, 'p');
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(small.writeSaveCurrentStateToFile({"s" + std::to_string(i), "", payload}, "t", nullptr));
    std::unique_ptr<HistoryReplyEntries> counted;
    // Opened now but drained only after the saves below. It has to give the four entries of this
    // moment.
    ASSERT_TRUE(small.openHistoryReply("t", counted, nullptr));
    ASSERT_TRUE(counted);
    // A second reader, drained at once, gives the text to compare with before anything changes.
    const std::string expected = [&]
    {
        std::unique_ptr<HistoryReplyEntries> again;
        EXPECT_TRUE(small.openHistoryReply("t", again, nullptr));
        return drained(*again);
    }();
    ASSERT_EQ(expected.size(), counted->size());

    // Appended in place, by a later run too, then (past the limit) replaced
    // by the newest.
    const ino_t before = inodeOf(stateFile("t"));
    // A separate object for the same folder knows nothing of the earlier saves, like a service
    // started again. It must still append instead of replacing the file.
    ASSERT_TRUE(
        ToolWorkspace(ws.root(), 1500).writeSaveCurrentStateToFile({"s4", "", payload}, "t", nullptr));
    EXPECT_EQ(inodeOf(stateFile("t")), before);
    for (int i = 5; i < 12; ++i)
        ASSERT_TRUE(small.writeSaveCurrentStateToFile({"s" + std::to_string(i), "", payload}, "t", nullptr));
    // Somewhere in these saves the limit was passed and the file was replaced. The open reader
    // must not be led over to the new one.
    EXPECT_NE(inodeOf(stateFile("t")), before);
    EXPECT_EQ(drained(*counted), expected);

    std::unique_ptr<HistoryReplyEntries> changed;
    ASSERT_TRUE(small.openHistoryReply("t", changed, nullptr));
    std::string text = readFile(stateFile("t"));
    // The first match is the start of the key "state", which becomes "xtate". The text stays valid
    // JSON of the same length, so only the content can show the change.
    text[text.find("\"s") + 1] = 'x';
    const int fd = ::open(stateFile("t").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Written over the existing bytes from offset 0, so the reader's open file is the one that
    // changes.
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    ::close(fd);
    const std::string rest = drained(*changed);
    EXPECT_EQ(rest.substr(rest.size() - 8), "<failed>") << rest;
}

// However long an entry, a reader of the history holds about one piece of
// it: a body of 1 MiB that escapes to 6 MiB comes in pieces of the size
// asked, escapes cut between pieces and reads of the file included.
TEST_F(WorkspaceFixture, ALongEntryIsSentInPiecesOfTheSizeAsked)
{
    const SentStateStruct longOne{"s\u00e9", "2024-03-05T13:07:09Z",
                                  std::string(size_t{1} << 20, '<') + "\xe2\x82\xac"};
    // The neighbours show that the reply enters the long entry and leaves it again at the right
    // places.
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"first", "", "p"}, "t", nullptr));
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile(longOne, "t", nullptr));
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"last", "", "p"}, "t", nullptr));
    std::vector<SentStateStruct> history;
    ASSERT_TRUE(ws.readToolAllStatesFromJSONFile("t", history, nullptr));
    std::string expected;
    for (size_t i = 0; i < history.size(); ++i)
        expected += (i ? "," : "") + json::dumpSafe(toJson(history[i]));
    // Makes sure that the long entry really was escaped to its full size, or the pieces would not
    // be put to the test.
    ASSERT_GT(expected.size(), size_t{6} << 20);

    constexpr size_t kPiece = size_t{64} << 10;
    std::unique_ptr<HistoryReplyEntries> source;
    ASSERT_TRUE(ws.openHistoryReply("t", source, nullptr));
    ASSERT_TRUE(source);
    std::string sent;
    size_t largest = 0;
    for (;;)
    {
        // A new string for each call, so that its size is that of this piece alone.
        std::string piece;
        ASSERT_TRUE(source->read(piece, kPiece));
        if (piece.empty())
            break;
        largest = std::max(largest, piece.size());
        sent += piece;
    }
    // A piece may run past the size asked, but by no more than 32 bytes.
    EXPECT_LE(largest, kPiece + 32);
    EXPECT_EQ(sent.size(), source->size());
    // Compared with == on purpose: on a failure EXPECT_EQ would print both texts of more than 6
    // MiB.
    EXPECT_TRUE(sent == expected) << "sent " << sent.size() << " of " << expected.size() << " bytes";
}

// Past its limit a history keeps its newest entries, in order and in the
// service's layout, whether the file was the service's own, written by a
// run before this one, or in another layout.
TEST_F(WorkspaceFixture, AHistoryPastItsLimitKeepsItsNewestEntries)
{
    // An entry takes about 285 bytes with its payload of 200, so some 13 of them fit.
    constexpr std::uint64_t kLimit = 4000;
    const std::string payload(200, 'p');
    std::vector<std::string> saved;
    // Records every state, including those that later drop out, and checks after each save that
    // the file has not grown past the limit.
    auto save = [&](ToolWorkspace& w, int n)
    {
        saved.push_back("s" + std::to_string(n));
        ASSERT_TRUE(
            w.writeSaveCurrentStateToFile({saved.back(), "2024-03-05T13:07:09Z", payload}, "t", nullptr));
        ASSERT_LE(fs::file_size(stateFile("t")), kLimit);
    };
    {
        // Ends with its block, so the next workspace has only the file to go by.
        ToolWorkspace run(ws.root(), kLimit);
        for (int n = 0; n < 40; ++n)
            save(run, n);
    }
    // A later run, and a file in another layout.
    ToolWorkspace later(ws.root(), kLimit);
    for (int n = 40; n < 60; ++n)
        save(later, n);
    // Twenty entries of about 229 bytes come to some 4580, so this file is over the limit before
    // anything is added. It also has no times and no line breaks.
    std::string compact = "{\"featureID\":\"t\",\"history\":[";
    for (int n = 60; n < 80; ++n)
    {
        saved.push_back("s" + std::to_string(n));
        compact += (n > 60 ? "," : "") + std::string("{\"state\":\"") + saved.back() + "\",\"payload\":\"" +
                   payload + "\"}";
    }
    writeFile(stateFile("t"), compact + "]}");
    ToolWorkspace other(ws.root(), kLimit);
    // One save has to bring the foreign file into the service's layout, add the new entry and cut
    // the oldest ones.
    save(other, 80);

    const std::vector<std::string> kept = statesOf(other, "t");
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 20u);
    // The kept states must be the tail of everything saved. A gap, a wrong order or a missing last
    // entry would all show here.
    EXPECT_EQ(kept,
              std::vector<std::string>(saved.end() - static_cast<std::ptrdiff_t>(kept.size()), saved.end()));
    std::vector<SentStateStruct> history;
    ASSERT_TRUE(other.readToolAllStatesFromJSONFile("t", history, nullptr));
    // Formatting the decoded entries again gives the same bytes, so the file is in the service's
    // own layout.
    EXPECT_EQ(readFile(stateFile("t")), ToolWorkspace::formatStateFile("t", history));
}

// A process out of descriptors cannot tell whether a history is there: the
// read fails instead of answering an empty history.
TEST_F(WorkspaceFixture, NoDescriptorToSpareIsNoEmptyHistory)
{
    ASSERT_TRUE(ws.writeSaveCurrentStateToFile({"s", "2024-03-05T13:07:09Z", "p"}, "t", nullptr));
    // Done in a child, because the lowered limit and the used-up descriptors would spoil the tests
    // that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Every descriptor a small limit allows taken.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Lowered to 64 at most and never raised, so the loop below soon runs out.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 64);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> held;
        // Opens until it fails. From then on the process can open no further file.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            held.push_back(fd);
        std::vector<SentStateStruct> history;
        std::unique_ptr<HistoryReplyEntries> entries;
        SentStateStruct current;
        bool found = true;
        std::string error;
        // The text is the system's message for EMFILE. It shows that the read failed for this
        // reason and not because of something in the file.
        const bool refused = !ws.readToolAllStatesFromJSONFile("t", history, &error) &&
                             error.find("Too many open files") != std::string::npos &&
                             !ws.openHistoryReply("t", entries, nullptr) &&
                             !ws.readCurrentState("t", current, found, nullptr);
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(WorkspaceFixture, RefusedIdsTouchNothingOnDisk)
{
    // Lies beside the workspace root, exactly where "../outside" would lead from there.
    writeFile(dir / "outside" / "state.json", "keep");
    for (const char* id : {"../outside", "..", "a/b", ""})
    {
        fs::path folder;
        std::vector<SentStateStruct> history;
        EXPECT_FALSE(ws.createToolFolder(id, folder, nullptr)) << id;
        EXPECT_FALSE(ws.writeSaveCurrentStateToFile({"s", "2024-03-05T13:07:09Z", "p"}, id, nullptr)) << id;
        EXPECT_FALSE(ws.readToolAllStatesFromJSONFile(id, history, nullptr)) << id;
        EXPECT_FALSE(ws.removeToolStateFolder(id, nullptr)) << id;
    }
    EXPECT_EQ(readFile(dir / "outside" / "state.json"), "keep");
    // Refusal comes before any folder is made: not even the "a" of "a/b" may be left behind.
    EXPECT_TRUE(fs::is_empty(ws.root()));
}

TEST_F(WorkspaceFixture, CleaningKeepsOnlyStateJsonAndDoesNotFollowLinks)
{
    // Holds one of each: the file to keep, other files, a nested folder, the same name in other
    // letter case, and a link to a folder outside.
    const fs::path tool = ws.root() / "t";
    writeFile(tool / "state.json", "{}");
    writeFile(tool / "out.csv", "1,2");
    writeFile(tool / "tmp" / "deep" / "x.bin", "x");
    writeFile(tool / "State.json", "case differs");
    writeFile(dir / "precious" / "data.txt", "keep");
    fs::create_directory_symlink(dir / "precious", tool / "link");
    ASSERT_TRUE(ws.removeToolStateFolder("t", nullptr));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tool))
        left.push_back(e.path().filename().string());
    // The link is removed as an entry of its own. What it points to has to survive, which the next
    // line checks.
    EXPECT_EQ(left, std::vector<std::string>{"state.json"});
    EXPECT_EQ(readFile(dir / "precious" / "data.txt"), "keep");

    // A missing folder, or one that is a link, is nothing to clean.
    EXPECT_TRUE(ws.removeToolStateFolder("missing", nullptr));
    // Here the tool's folder itself is the link. Cleaning through it would delete the files of
    // another folder.
    fs::create_directory_symlink(dir / "precious", ws.root() / "linked");
    EXPECT_TRUE(ws.removeToolStateFolder("linked", nullptr));
    EXPECT_TRUE(fs::exists(dir / "precious" / "data.txt"));
}

struct DetailsFixture : ::testing::Test
{
    TempDir dir;
    ServicePaths paths;
    // Sets just the three paths that the scans and the installed list use here. The record folders
    // are not created, as writing the first record does that.
    void SetUp() override
    {
        paths.kelvoryRegistryPath = dir / "user";
        paths.kelvoryAllUsersRegistryPath = dir / "all";
        paths.toolRootWorkspaceFolder = dir / "tool_workspace";
        fs::create_directories(paths.toolRootWorkspaceFolder);
    }
    // Builds a full record. The version is a string and versionNumeric a bare number, as the
    // decoder demands.
    static std::string record(const std::string& id, const std::string& version, int numeric = 1)
    {
        return "{\"title\":\"T " + id + "\",\"featureId\":\"" + id + "\",\"version\":\"" + version +
               "\",\"versionNumeric\":" + std::to_string(numeric) + ",\"path\":\"/bin/t\",\"help\":\"h\"}";
    }
};

TEST(ToolDetailsRecords, DecodingRules)
{
    // An empty error means that decoding must succeed, and only then are featureId and numeric
    // compared.
    struct Case
    {
        std::string text;
        std::string featureId; // when decoded
        long long numeric;
        std::string error; // a part of it; empty: decoded
    };
    // The second text starts with a UTF-8 byte order mark, which is skipped. 18446744073709551615
    // is 2^64 - 1, which read as a signed 64-bit number is -1. A fraction is refused instead of
    // being cut to a whole number.
    const Case cases[] = {
        {R"({"featureId":"a","versionNumeric":3})", "a", 3, ""},
        {"\xEF\xBB\xBF{\"FEATUREID\":\"bom\"}", "bom", 0, ""},
        {"null", "", 0, ""},
        // The last key of a name wins, whatever its case; null leaves it empty.
        {R"({"featureId":"a","FeatureID":"b"})", "b", 0, ""},
        {R"({"featureId":"a","featureid":null})", "", 0, ""},
        // Values under other keys, however deep, are parsed and dropped.
        {R"({"x":{"featureId":"deep","versionNumeric":"no"},"y":[{"featureId":1}],"featureId":"top"})", "top",
         0, ""},
        {R"({"versionNumeric":18446744073709551615})", "", -1, ""},
        {R"({"featureId":7})", "", 0, "cannot unmarshal number into field featureId of type string"},
        {R"({"title":{"a":1}})", "", 0, "cannot unmarshal object into field title of type string"},
        {R"({"versionNumeric":"7"})", "", 0, "cannot unmarshal string into field versionNumeric of type int"},
        {R"({"versionNumeric":1.5})", "", 0, "cannot unmarshal number into field versionNumeric of type int"},
        {R"({"path":[],"help":true})", "", 0, "cannot unmarshal array into field path of type string"},
        {R"([{"featureId":"a"}])", "", 0, "cannot unmarshal array into Tooldetails"},
        {R"("text")", "", 0, "cannot unmarshal string into Tooldetails"},
        {R"({"featureId":"a"} trailing)", "", 0, "parse error"},
        {R"({"featureId":"a")", "", 0, "parse error"},
        // The system would start, open or name the part before the NUL.
        {R"({"featureId":"a","path":"/bin/sh\u0000 -c x"})", "", 0, "NUL in field path"},
        {R"({"featureId":"a","help":"https://h.example/\u0000x"})", "", 0, "NUL in field help"},
        {R"({"featureId":"a\u0000b"})", "", 0, "NUL in field featureId"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Tooldetails record;
        std::string error;
        const bool decoded = decodeTooldetails(c.text, record, &error);
        EXPECT_EQ(decoded, c.error.empty()) << error;
        if (decoded)
        {
            EXPECT_EQ(record.featureId, c.featureId);
            EXPECT_EQ(record.versionNumeric, c.numeric);
        }
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(DetailsFixture, ScanReadsJsonNamedEntriesPerUserFirst)
{
    // This one is read although it does not end in .json: the name only has to contain it. c.txt
    // does not and is left out.
    writeFile(paths.kelvoryRegistryPath / "b.json.bak", record("com.qdx.b", "2"));
    writeFile(paths.kelvoryRegistryPath / "a.json", "\xEF\xBB\xBF" + record("com.qdx.a", "1"));
    writeFile(paths.kelvoryRegistryPath / "c.txt", record("com.qdx.c", "3"));
    // The number is given as a string, so this record cannot be decoded. It is left out and the
    // scan still succeeds, unlike with an entry that cannot be read at all.
    writeFile(paths.kelvoryRegistryPath / "d.json", "{\"featureId\":\"com.qdx.d\",\"versionNumeric\":\"7\"}");
    writeFile(paths.kelvoryAllUsersRegistryPath / "a.json", record("com.qdx.a", "0.9"));
    std::vector<Tooldetails> list;
    ASSERT_TRUE(getListOfInstalledQKV2Tools(paths, list, nullptr));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].featureId, "com.qdx.a");
    EXPECT_EQ(list[0].version, "1");
    EXPECT_EQ(list[0].title, "T com.qdx.a");
    EXPECT_EQ(list[1].featureId, "com.qdx.b");
    // The same tool in both folders gives two entries, and the user's own comes first. Choosing
    // between them is left to the caller.
    EXPECT_EQ(list[2].version, "0.9");

    // An unreadable entry (a folder named *.json) fails the whole scan.
    fs::create_directories(paths.kelvoryAllUsersRegistryPath / "z.json");
    EXPECT_FALSE(getListOfInstalledQKV2Tools(paths, list, nullptr));
    // The three entries from before must be gone, so that nobody takes them for the result of the
    // failed scan.
    EXPECT_TRUE(list.empty());
}

TEST_F(DetailsFixture, InstalledListMergesFileAndRecords)
{
    std::vector<LauncherInstalledTool> list;
    std::string error;
    // Here a missing file is an error, unlike a missing state file.
    EXPECT_FALSE(readInstalledToolFile(paths, list, &error));
    EXPECT_EQ(error, "installed tools list is empty");

    const fs::path file = paths.toolRootWorkspaceFolder / "installed_tool_lists.json";
    writeFile(file, "[{\"featureId\":\"com.qdx.x\",\"version\":\"5\",\"TITLE\":\"X\"}]");
    writeFile(paths.kelvoryRegistryPath / "a.json", record("com.qdx.a", "1"));
    ASSERT_TRUE(readInstalledToolFile(paths, list, nullptr));
    // Entries of the file come first, followed by those from the records. The record has a title,
    // but it is not carried over.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "X");
    EXPECT_EQ(list[1].featureId, "com.qdx.a");
    EXPECT_TRUE(list[1].title.empty());

    // A failed scan only drops the records.
    fs::create_directories(paths.kelvoryRegistryPath / "bad.json");
    ASSERT_TRUE(readInstalledToolFile(paths, list, nullptr));
    // The list is replaced on each call and not added to, or the two entries from before would
    // still be in it.
    EXPECT_EQ(list.size(), 1u);

    writeFile(file, "[{\"featureId\": 3}]");
    // Only the records may fail quietly. A wrong type in the list's own file fails the call.
    EXPECT_FALSE(readInstalledToolFile(paths, list, nullptr));
}

TEST(RegisteredToolsFile, LoaderFillsPortMapAndListAndWriterIsCompact)
{
    TempDir dir;
    ServicePaths paths;
    paths.registeredToolInfoJSON = dir / "registeredToolInfo.json";
    paths.toolRootWorkspaceFolder = dir / "tool_workspace";
    ServiceLog log(dir / "logs", "");
    log.setClock([] { return std::chrono::system_clock::from_time_t(0); });
    // The service log is reached through a global pointer, so it must be reset before this local
    // object is destroyed, as is done further down.
    setServiceLog(&log);

    writeFile(paths.registeredToolInfoJSON,
              "[{\"request\":\"registerToolPort\",\"requestingToolFeatureID\":\"a\",\"port\":\"1\"},"
              "{\"Request\":\"registerToolPort\",\"requestingtoolfeatureid\":\"a\",\"PORT\":\"2\"}]");
    {
        ToolRegistry registry(paths);
        // Before the load there is no value, which differs from an empty list.
        EXPECT_FALSE(registry.toolRequests().has_value());
        registry.readToolRegisteredInfoToJSON();
        // The map and the list are examined only once the load has finished.
        registry.waitLoaded();
        // Both entries name the tool "a". In the map the later port replaces the earlier one,
        // while the list keeps both.
        EXPECT_EQ(registry.portMap().at("a"), "2");
        ASSERT_TRUE(registry.toolRequests());
        EXPECT_EQ(registry.toolRequests()->size(), 2u);
        // Replaces the whole content of the file: the two entries that were loaded are gone from
        // it.
        ASSERT_TRUE(registry.writeToolRegisteredInfoToJSON({{"r", "b", "3"}}));
        EXPECT_EQ(readFile(paths.registeredToolInfoJSON),
                  "[{\"request\":\"r\",\"requestingToolFeatureID\":\"b\",\"port\":\"3\"}]");
        ASSERT_TRUE(registry.writeToolRegisteredInfoToJSON({}));
        // An empty list is written as an empty array and not as null or an empty file.
        EXPECT_EQ(readFile(paths.registeredToolInfoJSON), "[]");
    }
    // The port must be a string, so the whole file is refused and neither the map nor the list is
    // filled.
    writeFile(paths.registeredToolInfoJSON, "[{\"port\": 5}]");
    {
        ToolRegistry registry(paths);
        registry.readToolRegisteredInfoToJSON();
        EXPECT_TRUE(registry.portMap().empty());
        EXPECT_FALSE(registry.toolRequests().has_value());
    }
    setServiceLog(nullptr);
    // The log holds the lines of both registries: the success of the first and the error of the
    // second.
    std::string logText = readFile(dir / "logs" / "launcher-service.log");
    EXPECT_NE(logText.find("Updated all tools registered information in launcher-service successfully."),
              std::string::npos);
    EXPECT_NE(logText.find("\"level\":\"error\",\"msg\":\"Error to get information of registered tools\""),
              std::string::npos);
}

TEST(XdgFolders, UseAbsoluteVariablesOnly)
{
    setenv("HOME", "/home/tester", 1);
    // A relative path does not count, so the default below HOME is used.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // The first absolute entry is taken and the relative one before it passed over. Its trailing
    // slash is kept.
    setenv("XDG_DATA_DIRS", "rel:/srv/share/:/usr/share", 1);
    auto folders = platform::makeXdgKnownFolders();
    EXPECT_EQ(folders->userDataHome(), "/home/tester/.local/share");
    EXPECT_EQ(folders->userConfigHome(), "/cfg");
    EXPECT_EQ(folders->sharedDataHome(), "/srv/share/");
    unsetenv("XDG_DATA_DIRS");
    // The same object gives a new answer after the variable is removed, so the environment is read
    // at each call and not when the object is made.
    EXPECT_EQ(folders->sharedDataHome(), "/usr/local/share");
}

} // namespace
} // namespace launcher
