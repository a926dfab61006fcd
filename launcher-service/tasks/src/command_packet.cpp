/*
 * Takes a one-line command packet apart. splitPacket cuts it at blanks, parseToolToken reads a
 * token as a tool id with an optional version, and startToolArgumentText rebuilds the text that
 * follows the first two tokens. The functions keep no state between calls.
 */
#include "launcher_tasks/command_packet.h"

namespace launcher_tasks
{

// Every blank cuts, so two blanks in a row give an empty token between them. An empty packet still
// gives one empty token, so a caller may read the first token unchecked.
std::vector<std::string> splitPacket(const std::string& packet)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (;;)
    {
        const auto blank = packet.find(' ', start);
        if (blank == std::string::npos)
        {
            tokens.push_back(packet.substr(start));
            return tokens;
        }
        tokens.push_back(packet.substr(start, blank - start));
        start = blank + 1;
    }
}

std::string removeAll(std::string text, const std::string& what)
{
    if (what.empty())
        return text;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos))
        text.erase(pos, what.size());
    return text;
}

// "x.feature.feature.jar:1.2:z" gives the id "x" and the version "1.2": text from a second colon
// on is dropped. Without a colon the whole cleaned token is the id.
ToolToken parseToolToken(const std::string& token)
{
    const std::string suffix = ".feature.feature.jar";
    const std::string cleaned = removeAll(token, suffix);
    ToolToken result;
    const auto colon = cleaned.find(':');
    if (colon == std::string::npos)
    {
        result.featureId = cleaned;
        return result;
    }
    result.featureId = removeAll(cleaned.substr(0, colon), suffix);
    const auto second = cleaned.find(':', colon + 1);
    result.version =
        cleaned.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
    return result;
}

std::string startToolArgumentText(const std::vector<std::string>& tokens)
{
    // The command word and the tool token are cut out where they stand, so that
    // text after them that happens to contain either stays as it was given.
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        // The separators of the two dropped tokens stay: "cmd", "id", "a", "b" give two blanks,
        // then "a b".
        if (i > 0)
            text += ' ';
        if (i >= 2)
            text += tokens[i];
    }
    return text;
}

} // namespace launcher_tasks
