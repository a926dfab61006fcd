// The service's own files as it finds them on disk: launcher.conf,
// registeredToolInfo.json and a tool's state.json. What is read is written
// back in the service's format and reads back the same.
#include "FuzzCheck.h"

#include "launcher/files/Json.h"
#include "launcher/registry/Records.h"
#include "launcher/registry/ToolWorkspace.h"
#include "launcher/startup/LauncherConf.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace launcher;

namespace
{

// Text the parser refuses is no finding. For accepted text the four fields are compared, not the
// text, since the written form may be laid out differently from the input.
void launcherConf(const std::string& text)
{
    LauncherConf conf;
    if (!parseLauncherConf(text, conf))
        return;
    LauncherConf back;
    FUZZ_CHECK(parseLauncherConf(formatLauncherConf(conf), back));
    FUZZ_CHECK(back.launcherPort == conf.launcherPort &&
               back.privacyPolicySentInterval == conf.privacyPolicySentInterval &&
               back.retrySentPrivacyPolicyDataInterval == conf.retrySentPrivacyPolicyDataInterval &&
               back.allowedZipFileSize == conf.allowedZipFileSize);
}

void registrations(const std::string& text)
{
    auto value = json::parseWhole(text);
    std::vector<ToolRequestRegister> list;
    if (!value || !decodeArray(*value, list))
        return;
    // Started as an array, so that an empty list is written as an empty array too.
    json::Json array = json::Json::array();
    for (const auto& r : list)
        array.push_back(toJson(r));
    auto again = json::parseWhole(json::dumpSafe(array));
    FUZZ_CHECK(again);
    std::vector<ToolRequestRegister> back;
    FUZZ_CHECK(decodeArray(*again, back));
    // The sizes must match before the loop below may index both lists.
    FUZZ_CHECK(back.size() == list.size());
    for (size_t i = 0; i < list.size(); ++i)
        FUZZ_CHECK(back[i].request == list[i].request &&
                   back[i].requestingToolFeatureID == list[i].requestingToolFeatureID &&
                   back[i].port == list[i].port);
}

// A refused file must give an error text and leave no half-read history; an accepted one must
// survive being written and read again.
void stateFile(const std::string& text)
{
    std::vector<SentStateStruct> history;
    std::string error;
    if (!ToolWorkspace::parseStateFile(text, history, &error))
    {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(history.empty());
        return;
    }
    std::vector<SentStateStruct> back;
    FUZZ_CHECK(
        ToolWorkspace::parseStateFile(ToolWorkspace::formatStateFile("com.qdx.a", history), back, &error));
    FUZZ_CHECK(back.size() == history.size());
    for (size_t i = 0; i < history.size(); ++i)
        FUZZ_CHECK(back[i].state == history[i].state && back[i].Timestamp == history[i].Timestamp &&
                   back[i].payload == history[i].payload);
    // Any non-empty history must yield a current state; an empty one is not asked for it.
    if (!history.empty())
    {
        SentStateStruct current;
        FUZZ_CHECK(ToolWorkspace::getCurrentStateFromAllToolSavedStates(history, current, nullptr));
    }
}

// A file in the service's layout is read an entry at a time, without the
// general decoder: both must read any file the same way.
void serviceLayoutStateFile(const std::string& text)
{
    // One scratch folder for the whole run, removed at its end.
    static const struct Scratch
    {
        std::filesystem::path root;
        Scratch()
        {
            // An array, not a pointer to the literal, because mkdtemp writes the chosen name into
            // it.
            char name[] = "/tmp/launcher-fuzz-XXXXXX";
            const char* made = ::mkdtemp(name);
            FUZZ_CHECK(made != nullptr);
            root = made;
            // "t" is the tool id passed to the workspace calls below, and its state file lies in
            // the folder of that name.
            std::filesystem::create_directories(root / "t");
        }
        ~Scratch()
        {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } scratch;
    const std::filesystem::path& root = scratch.root;
    const ToolWorkspace ws(root);
    const auto file = root / "t" / "state.json";
    // Binary and truncating, so the file holds exactly the input and nothing of an earlier, longer
    // one. The temporary stream is closed before the lambda returns.
    auto write = [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; };

    // The file is written afresh before each of the three readers, so each starts from the same
    // bytes whatever the one before did to the file.
    write();
    std::unique_ptr<HistoryReplyEntries> source;
    std::string sourceError;
    const bool served = ws.openHistoryReply("t", source, &sourceError);
    std::string entries;
    // Reads until a call adds nothing. Starting before at 1 lets the first round run, as entries
    // is still empty. If calls append 64, 22 and 0 bytes, before is 0, 64 and 86, and the loop
    // ends after the third. The small amount asked for makes entries likely to be split between
    // calls.
    for (size_t before = 1; source && before != entries.size();)
    {
        before = entries.size();
        FUZZ_CHECK(source->read(entries, 64));
    }
    // The size the source announces must equal what it delivers in total.
    FUZZ_CHECK(!source || entries.size() == source->size());

    write();
    SentStateStruct current;
    bool found = false;
    const bool currentRead = ws.readCurrentState("t", current, found, nullptr);

    write();
    std::vector<SentStateStruct> history;
    std::string error;
    const bool decoded = ws.readToolAllStatesFromJSONFile("t", history, &error);
    // The three ways of reading must agree on whether the file is readable at all.
    FUZZ_CHECK(served == decoded && currentRead == decoded);
    if (!decoded)
    {
        // The reply path must also refuse with the same error text as the general decoder.
        FUZZ_CHECK(sourceError == error);
        return;
    }
    // The reply source gives the entries joined by commas without the enclosing brackets, so the
    // expected text is built the same way.
    std::string expected;
    for (size_t i = 0; i < history.size(); ++i)
        expected += (i ? "," : "") + json::dumpSafe(toJson(history[i]));
    FUZZ_CHECK(entries == expected);
    SentStateStruct expectedCurrent;
    FUZZ_CHECK(found ==
               ToolWorkspace::getCurrentStateFromAllToolSavedStates(history, expectedCurrent, nullptr));
    // Compared even when no current state was found: both records must then still be equal.
    FUZZ_CHECK(json::dumpSafe(toJson(current)) == json::dumpSafe(toJson(expectedCurrent)));
}

} // namespace

// The first byte picks the file kind and the rest is the file's text: 6 gives 6 % 4 = 2, a state
// file. An input of one byte tests an empty file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4)
    {
    case 0:
        launcherConf(text);
        break;
    case 1:
        registrations(text);
        break;
    case 2:
        stateFile(text);
        break;
    default:
        serviceLayoutStateFile(text);
        break;
    }
    return 0;
}
