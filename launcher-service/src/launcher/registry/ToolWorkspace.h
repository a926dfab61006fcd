#pragma once

#include "launcher/registry/Records.h"

#include <filesystem>
#include <string>
#include <vector>

namespace launcher
{

// The per-tool folders under tool_workspace and the state history kept in
// each one's state.json. Callers hold the registry lock.
class ToolWorkspace
{
public:
    explicit ToolWorkspace(std::filesystem::path root) : root_(std::move(root)) {}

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
    std::filesystem::path root_;
};

} // namespace launcher
