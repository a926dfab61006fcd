#pragma once

#include "launcher/files/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace launcher
{

// A tool's registration: the port of its own server.
struct ToolRequestRegister
{
    std::string request;
    std::string requestingToolFeatureID;
    std::string port;
};

// One saved state of a tool.
struct SentStateStruct
{
    std::string state;
    std::string Timestamp;
    std::string payload;
};

// One entry of the installed-tools list.
struct LauncherInstalledTool
{
    std::string featureId;
    std::string version;
    std::string isLatestVersion;
    std::string description;
    std::string title;
};

json::Json toJson(const ToolRequestRegister& r);
json::Json toJson(const SentStateStruct& s);
json::Json toJson(const LauncherInstalledTool& t);

// Record decoding: keys without regard to case, unknown keys ignored,
// missing keys and JSON null leave empty values, a value of another type
// fails. A JSON null record decodes to an empty record.
bool decode(const json::Json& value, ToolRequestRegister& out, std::string* error = nullptr);
bool decode(const json::Json& value, SentStateStruct& out, std::string* error = nullptr);
bool decode(const json::Json& value, LauncherInstalledTool& out, std::string* error = nullptr);

// An array of records; JSON null gives an empty list.
template <class T>
bool decodeArray(const json::Json& value, std::vector<T>& out, std::string* error = nullptr)
{
    out.clear();
    if (value.is_null())
        return true;
    if (!value.is_array())
    {
        if (error)
            *error = std::string("json: cannot unmarshal ") + value.type_name() + " into an array";
        return false;
    }
    for (const auto& item : value)
    {
        T record;
        if (!decode(item, record, error))
            return false;
        out.push_back(std::move(record));
    }
    return true;
}

} // namespace launcher
