#pragma once
// The command packet of -kelvory.service: a command and its arguments in one text.
#include <string>
#include <vector>

namespace launcher_tasks
{

// Splits at every single blank; two blanks in a row give an empty token.
std::vector<std::string> splitPacket(const std::string& packet);

struct ToolToken
{
    std::string featureId;
    std::string version; // empty when the token names none
};

// Removes ".feature.feature.jar"; "id:version[:...]" names a version.
ToolToken parseToolToken(const std::string& token);

// The argument text of doStartTool: the packet without its command word and its
// tool token, the blanks between the remaining text kept.
std::string startToolArgumentText(const std::vector<std::string>& tokens);

std::string removeAll(std::string text, const std::string& what);

} // namespace launcher_tasks
