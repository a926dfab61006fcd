#pragma once
// The part of a tool's tool-details.json that the wrapper needs.
#include <string>

namespace kickoff
{

struct ToolDetails
{
    std::string ToolName;   // "title"
    std::string FeatureID;  // "featureId"
    std::string Version;    // "version"
    std::string EntryPoint; // "path"
};

// Parses the file's text: a JSON object whose keys match without regard to
// case; other keys are ignored, a value of another type than text is an error,
// and so is a text that holds a NUL.
// A UTF-8 byte-order mark at the start is skipped.
bool parseToolDetails(const std::string& text, ToolDetails& out, std::string& error);

// Reads and parses the file.
bool readToolDetails(const std::string& file, ToolDetails& out, std::string& error);

// The first field (EntryPoint, ToolName, FeatureID, Version) that is empty
// after trimming blanks gives the error text; empty when all are set.
std::string validateToolDetails(const ToolDetails& details);

} // namespace kickoff
