#pragma once

#include "launcher/registry/HistoryReplyEntries.h"
#include "launcher/registry/Records.h"
#include "launcher/registry/StateFileStamps.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace launcher
{

// The per-tool folders under tool_workspace and the state history kept in
// each one's state.json. Callers hold the tool's lock.
//
// A save appends its entry in place, so that it costs the entry and not the
// history: the closing of the file is overwritten by the entry and a new
// closing, and flushed before the save is answered. That is done only on a
// file in the service's layout that names this tool and is as this service
// last left it (same file, size and times, same last entry and closing);
// any other file is first checked an entry at a time, and one in another
// layout is read whole and rewritten. An append cut short (the process
// killed during it) leaves the history up to the entry before it; the next
// read or save puts the closing back after that entry. A file that does not
// parse and does not end as a cut append does is left as it is.
//
// A history is kept below a limit: a save that would take the file past it
// drops the oldest entries, down to three quarters of the limit, so that no
// client can grow it without bound. Files in the service's layout are read
// an entry at a time; only files in other layouts are read whole, and their
// readers share one reply text.
//
// The append is StateFileAppend's, the whole text and its mending
// StateFileText's, what is known of each file StateFileStamps'.
class ToolWorkspace
{
public:
    static constexpr std::uint64_t kMaxHistoryBytes = std::uint64_t{64} << 20;

    explicit ToolWorkspace(std::filesystem::path root, std::uint64_t maxHistoryBytes = kMaxHistoryBytes)
        : root_(std::move(root)), maxHistoryBytes_(maxHistoryBytes)
    {
    }

    const std::filesystem::path& root() const { return root_; }

    // The folder of a feature id; false with the error when the id is not a
    // plain folder name.
    bool folderOf(const std::string& featureId, std::filesystem::path& folder, std::string* error) const;

    bool createToolFolder(const std::string& featureId, std::filesystem::path& folder,
                          std::string* error) const;

    // True with the path when the folder exists; false with the examination
    // error when it cannot be examined, false without error when it is no
    // folder.
    bool isToolFolderExist(const std::string& featureId, std::filesystem::path& folder,
                           std::string* error) const;

    // Appends one state to the tool's history.
    bool writeSaveCurrentStateToFile(const SentStateStruct& state, const std::string& featureId,
                                     std::string* error) const;

    // The tool's history, oldest first; empty without error when there is no
    // state.json; the error "tool state is empty" for a zero-byte file.
    bool readToolAllStatesFromJSONFile(const std::string& featureId, std::vector<SentStateStruct>& history,
                                       std::string* error) const;

    // The history as the history reply lists it, null for an empty history;
    // the same outcome and errors as readToolAllStatesFromJSONFile. A file in
    // the layout this service writes is checked here and read again while
    // the entries are sent, outside the tool's lock.
    bool openHistoryReply(const std::string& featureId, std::unique_ptr<HistoryReplyEntries>& entries,
                          std::string* error) const;

    // The current state (see getCurrentStateFromAllToolSavedStates); found
    // is false for an empty history. Fails as readToolAllStatesFromJSONFile.
    bool readCurrentState(const std::string& featureId, SentStateStruct& current, bool& found,
                          std::string* error) const;

    // Removes everything in the tool's folder except state.json, without
    // following links; success when the folder cannot be opened.
    bool removeToolStateFolder(const std::string& featureId, std::string* error) const;

    // The entry with the latest Timestamp, the first of equal ones.
    static bool getCurrentStateFromAllToolSavedStates(const std::vector<SentStateStruct>& history,
                                                      SentStateStruct& current, std::string* error);

    // state.json content for a history.
    static std::string formatStateFile(const std::string& featureId,
                                       const std::vector<SentStateStruct>& history);
    static bool parseStateFile(const std::string& content, std::vector<SentStateStruct>& history,
                               std::string* error);

private:
    // Remembers a file just written whole with this text.
    void rememberWritten(const std::string& featureId, const std::filesystem::path& file,
                         const std::string& text, std::size_t lastEntryBytes) const;
    // The state file opened for reading, forgetting its stamp; fd -1 when it
    // holds no history to read. False when no descriptor is to be had.
    bool openStateFile(const std::string& featureId, const std::filesystem::path& file, int& fd,
                       std::string* error) const;
    // The same for a feature id; also false when it is not a plain folder
    // name.
    bool openStateFileOf(const std::string& featureId, std::filesystem::path& file, int& fd,
                         std::string* error) const;
    // Reads, checks and decodes the file open on fd (which it closes),
    // mending a cut append. With replyEntries, the history goes there as
    // reply text instead.
    bool loadOpen(const std::string& featureId, const std::filesystem::path& file, int fd,
                  std::vector<SentStateStruct>& history, std::string* error,
                  std::string* replyEntries = nullptr) const;
    bool loadWhole(const std::string& featureId, const std::filesystem::path& file,
                   std::vector<SentStateStruct>& history, std::string* error) const;
    // Checks content read on fd (which it closes), mending a cut append.
    bool loadContent(const std::string& featureId, const std::filesystem::path& file, int fd,
                     const std::string& content, std::vector<SentStateStruct>& history,
                     std::string* error) const;

    std::filesystem::path root_;
    std::uint64_t maxHistoryBytes_;
    mutable StateFileStamps stamps_;
};

} // namespace launcher
