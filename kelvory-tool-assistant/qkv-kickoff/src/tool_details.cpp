/*
 * Turns the text of tool-details.json into a ToolDetails and checks that its fields are filled in.
 * readToolDetails loads the file and hands the text to parseToolDetails, which fetches each field
 * through readText. Parsing accepts a missing key, so validateToolDetails has to be called
 * afterwards to find fields left blank. When reading or parsing fails, error is set and the result
 * is false.
 */
#include "tool_details.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kickoff
{
namespace
{

bool readText(const nlohmann::json& object, const char* key, std::string& out, std::string& error)
{
    const nlohmann::json* found = nullptr;
    // An exact key ends the search; otherwise the first key that differs only in case is kept
    // while the loop goes on looking for an exact one. With "PATH" and "path" both present, "path"
    // wins.
    for (auto it = object.begin(); it != object.end(); ++it)
    {
        if (it.key() == key)
        {
            found = &*it;
            break;
        }
        if (!found && ::strcasecmp(it.key().c_str(), key) == 0)
            found = &*it;
    }
    // A missing or null value is no error and leaves out untouched, so a fresh ToolDetails keeps
    // an empty field for validateToolDetails to report.
    if (!found || found->is_null())
        return true;
    if (!found->is_string())
    {
        // A number under "version" gives "json: cannot read number into field version".
        error = std::string("json: cannot read ") + found->type_name() + " into field " + key;
        return false;
    }
    out = found->get<std::string>();
    return true;
}

std::string trimBlanks(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    // For "  a b " b is 2 and the last non-blank is at 4, so 3 characters, "a b", are kept. Only
    // spaces are trimmed; a tab counts as content.
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

} // namespace

bool parseToolDetails(const std::string& text, ToolDetails& out, std::string& error)
{
    std::string body = text;
    if (body.rfind("\xEF\xBB\xBF", 0) == 0)
        body.erase(0, 3);
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
    const auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
    {
        error = "tool-details.json is not a JSON object";
        return false;
    }
    // The first failure ends the chain, so out may already hold the fields read before it.
    if (!readText(doc, "title", out.ToolName, error) || !readText(doc, "featureId", out.FeatureID, error) ||
        !readText(doc, "version", out.Version, error) || !readText(doc, "path", out.EntryPoint, error))
        return false;
    // The path is started and the id passed on as arguments: the system
    // would take a text with a NUL as the part before it.
    for (const std::string* text : {&out.ToolName, &out.FeatureID, &out.Version, &out.EntryPoint})
        if (text->find('\0') != std::string::npos)
        {
            error = "tool-details.json holds a NUL in a text";
            return false;
        }
    return true;
}

bool readToolDetails(const std::string& file, ToolDetails& out, std::string& error)
{
    // Opened without waiting and read only when it is a regular file: a FIFO
    // in its place would hold the tool's start until some writer came.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = "cannot open " + file;
        return false;
    }
    struct stat st
    {
    };
    // Checking the open descriptor rather than the path makes sure that the file tested is the one
    // read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        error = file + " is not a regular file";
        return false;
    }
    std::string text;
    char chunk[16384];
    for (;;)
    {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close(fd);
            error = "cannot read " + file;
            return false;
        }
        if (n == 0)
            break;
        // Appending by count copes with short reads and keeps NUL bytes, which a C string append
        // would stop at.
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return parseToolDetails(text, out, error);
}

std::string validateToolDetails(const ToolDetails& d)
{
    // The order here decides which field is reported when several are blank.
    const std::pair<const char*, const std::string*> fields[] = {{"EntryPoint", &d.EntryPoint},
                                                                 {"ToolName", &d.ToolName},
                                                                 {"FeatureID", &d.FeatureID},
                                                                 {"Version", &d.Version}};
    // Trimming serves the test only; the stored values keep their blanks.
    for (const auto& [name, value] : fields)
        if (trimBlanks(*value).empty())
            return std::string(name) +
                   " is not/incorrectly set in tool-details.json. Unable to run the Tool ";
    return {};
}

} // namespace kickoff
