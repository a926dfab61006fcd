#include "tool_details.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <strings.h>

namespace kickoff {
namespace {

bool readText(const nlohmann::json& object, const char* key, std::string& out, std::string& error)
{
    const nlohmann::json* found = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == key) {
            found = &*it;
            break;
        }
        if (!found && ::strcasecmp(it.key().c_str(), key) == 0)
            found = &*it;
    }
    if (!found || found->is_null())
        return true;
    if (!found->is_string()) {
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
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

bool parseToolDetails(const std::string& text, ToolDetails& out, std::string& error)
{
    std::string body = text;
    if (body.rfind("\xEF\xBB\xBF", 0) == 0)
        body.erase(0, 3);
    const auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "tool-details.json is not a JSON object";
        return false;
    }
    return readText(doc, "title", out.ToolName, error) && readText(doc, "featureId", out.FeatureID, error) &&
           readText(doc, "version", out.Version, error) && readText(doc, "path", out.EntryPoint, error);
}

bool readToolDetails(const std::string& file, ToolDetails& out, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseToolDetails(text.str(), out, error);
}

std::string validateToolDetails(const ToolDetails& d)
{
    const std::pair<const char*, const std::string*> fields[] = {
        {"EntryPoint", &d.EntryPoint}, {"ToolName", &d.ToolName}, {"FeatureID", &d.FeatureID}, {"Version", &d.Version}};
    for (const auto& [name, value] : fields)
        if (trimBlanks(*value).empty())
            return std::string(name) + " is not/incorrectly set in tool-details.json. Unable to run the Tool ";
    return {};
}

}  // namespace kickoff
