/*
 * Reads and writes .env files as ordered lists of key and value pairs. parseDotEnv turns text into
 * pairs and loadDotEnvFile puts them into the process environment; formatDotEnv does the reverse,
 * and writeDotEnvFile stores its text atomically. The writer's escapes have to match those the
 * parser undoes, or values change on each round trip.
 */
#include "launcher_tasks/dotenv.h"

#include "launcher/files/FileUtil.h"

#include <cstdlib>

namespace launcher_tasks
{
namespace
{

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool validKey(const std::string& key)
{
    // A key is made of ASCII letters, digits, '_' and '.', and must not be empty or start with a
    // digit: "A1" passes, "1A" does not.
    if (key.empty() || (key[0] >= '0' && key[0] <= '9'))
        return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.'))
            return false;
    return true;
}

} // namespace

// Reads line by line and stops at the first bad one with its number in the error. The output then
// still holds the pairs read before that line, so callers must not use it after a failure.
// Repeated keys are all kept, in file order.
bool parseDotEnv(const std::string& text, EnvEntries& out, std::string* error)
{
    out.clear();
    std::size_t pos = 0;
    int lineNumber = 0;
    // The last line may lack a newline: end is then text.size() and next one past it, which ends
    // the loop.
    while (pos <= text.size())
    {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        const std::size_t next = end + 1;
        ++lineNumber;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
        {
            pos = next;
            continue;
        }
        if (t.rfind("export ", 0) == 0)
            t = trim(t.substr(7));
        const auto eq = t.find('=');
        if (eq == std::string::npos)
        {
            if (error)
                *error = "line " + std::to_string(lineNumber) + ": expected KEY=VALUE";
            return false;
        }
        const std::string key = trim(t.substr(0, eq));
        if (!validKey(key))
        {
            if (error)
                *error = "line " + std::to_string(lineNumber) + ": invalid key";
            return false;
        }
        std::string rest = t.substr(eq + 1);
        const auto vb = rest.find_first_not_of(" \t");
        rest = vb == std::string::npos ? std::string() : rest.substr(vb);
        std::string value;
        if (!rest.empty() && (rest[0] == '"' || rest[0] == '\''))
        {
            const char quote = rest[0];
            // A quoted value may span lines; continue in the text after this line.
            std::string source = rest.substr(1);
            // Offset in text of the first line not yet taken into the value. It moves on with each
            // continuation line and is where parsing resumes after the closing quote.
            std::size_t consumedEnd = next;
            bool closed = false;
            std::size_t i = 0;
            while (!closed)
            {
                for (; i < source.size(); ++i)
                {
                    const char c = source[i];
                    if (c == quote)
                    {
                        closed = true;
                        break;
                    }
                    if (quote == '"' && c == '\\' && i + 1 < source.size())
                    {
                        const char n = source[++i];
                        value += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
                        continue;
                    }
                    value += c;
                }
                if (closed)
                    break;
                // Past the end of the text there is no further line that could hold the closing
                // quote.
                if (consumedEnd > text.size())
                {
                    if (error)
                        *error = "line " + std::to_string(lineNumber) + ": unterminated quoted value";
                    return false;
                }
                std::size_t lineEnd = text.find('\n', consumedEnd);
                if (lineEnd == std::string::npos)
                    lineEnd = text.size();
                // Cutting the text into lines removed the newline, so it is put back as part of
                // the value.
                value += '\n';
                source = text.substr(consumedEnd, lineEnd - consumedEnd);
                i = 0;
                consumedEnd = lineEnd + 1;
                ++lineNumber;
            }
            // Here i stands on the closing quote, so this is the rest of that line. Only blanks or
            // a comment may follow.
            const std::string after = trim(source.substr(i + 1));
            if (!after.empty() && after[0] != '#')
            {
                if (error)
                    *error = "line " + std::to_string(lineNumber) + ": text after the closing quote";
                return false;
            }
            pos = consumedEnd;
        }
        else
        {
            // In an unquoted value a '#' starts a comment only after a blank: "a#b #c" gives
            // "a#b".
            const auto hash = rest.find(" #");
            value = trim(hash == std::string::npos ? rest : rest.substr(0, hash));
            pos = next;
        }
        out.emplace_back(key, value);
    }
    return true;
}

bool loadDotEnvFile(const std::filesystem::path& file, std::string* error)
{
    std::string text;
    if (!launcher::readWholeFile(file, text, error))
        return false;
    // The whole file is parsed before the first variable is set, so a bad line leaves the
    // environment untouched.
    EnvEntries entries;
    if (!parseDotEnv(text, entries, error))
        return false;
    // The last argument 0 keeps variables that already exist, even empty ones. For the same reason
    // the first of two equal keys in the file wins.
    for (const auto& [key, value] : entries)
        ::setenv(key.c_str(), value.c_str(), 0);
    return true;
}

// Writes each value in double quotes on one line: a"b becomes a\"b, and a newline becomes a
// backslash and an n. On an invalid key the text may hold the earlier entries, so writeDotEnvFile
// writes nothing unless this succeeds.
bool formatDotEnv(const EnvEntries& entries, std::string& text, std::string* error)
{
    text.clear();
    for (const auto& [key, value] : entries)
    {
        if (!validKey(key))
        {
            if (error)
                *error = "invalid key " + key;
            return false;
        }
        text += key + "=\"";
        for (char c : value)
        {
            if (c == '"' || c == '\\')
                text += '\\';
            if (c == '\n')
            {
                text += "\\n";
                continue;
            }
            text += c;
        }
        text += "\"\n";
    }
    return true;
}

bool writeDotEnvFile(const std::filesystem::path& file, const EnvEntries& entries, std::string* error)
{
    std::string text;
    return formatDotEnv(entries, text, error) && launcher::writeFileAtomic(file, text, error, 0600);
}

} // namespace launcher_tasks
