/*
 * Converts the registry's record structs to JSON objects and back. Every decode follows one order:
 * empty the output, let begin check the kind of value, read the fields through a RecordReader,
 * then let finish turn the reader's error into the result. The error pointer may be null
 * throughout, in which case only the bool tells of a failure.
 */
#include "launcher/registry/Records.h"

namespace launcher
{

using json::Json;

namespace
{

// Starts decoding a record: null is an empty record, anything but an object
// is a type error.
bool begin(const Json& value, const char* record, std::string* error)
{
    if (value.is_null() || value.is_object())
        return true;
    if (error)
        *error = std::string("json: cannot unmarshal ") + value.type_name() + " into " + record;
    return false;
}

bool finish(const json::RecordReader& reader, std::string* error)
{
    // The reader keeps its error, so the fields are read without checks in between and the outcome
    // is tested once here.
    if (!reader.error().empty())
    {
        if (error)
            *error = reader.error();
        return false;
    }
    return true;
}

} // namespace

Json toJson(const ToolRequestRegister& r)
{
    Json j = Json::object();
    j["request"] = r.request;
    j["requestingToolFeatureID"] = r.requestingToolFeatureID;
    j["port"] = r.port;
    return j;
}

Json toJson(const SentStateStruct& s)
{
    Json j = Json::object();
    j["state"] = s.state;
    // The capital T is part of the stored key, and PlainStateFile matches it byte for byte.
    j["Timestamp"] = s.Timestamp;
    j["payload"] = s.payload;
    return j;
}

Json toJson(const LauncherInstalledTool& t)
{
    Json j = Json::object();
    j["featureId"] = t.featureId;
    j["version"] = t.version;
    // Empty optional fields are left out; decode gives empty texts for missing keys, so the record
    // survives a round trip.
    if (!t.isLatestVersion.empty())
        j["isLatestVersion"] = t.isLatestVersion;
    if (!t.description.empty())
        j["description"] = t.description;
    if (!t.title.empty())
        j["title"] = t.title;
    return j;
}

bool decode(const Json& value, ToolRequestRegister& out, std::string* error)
{
    // Clearing first keeps values of a reused record from showing through where keys are missing.
    out = {};
    if (!begin(value, "ToolRequestRegister", error))
        return false;
    json::RecordReader r(value);
    r.text("request", out.request);
    r.text("requestingToolFeatureID", out.requestingToolFeatureID);
    r.text("port", out.port);
    return finish(r, error);
}

bool decode(const Json& value, SentStateStruct& out, std::string* error)
{
    out = {};
    if (!begin(value, "SentStateStruct", error))
        return false;
    json::RecordReader r(value);
    r.text("state", out.state);
    r.text("Timestamp", out.Timestamp);
    r.text("payload", out.payload);
    return finish(r, error);
}

bool decode(const Json& value, LauncherInstalledTool& out, std::string* error)
{
    out = {};
    if (!begin(value, "LauncherInstalledTool", error))
        return false;
    json::RecordReader r(value);
    r.text("featureId", out.featureId);
    r.text("version", out.version);
    r.text("isLatestVersion", out.isLatestVersion);
    r.text("description", out.description);
    r.text("title", out.title);
    return finish(r, error);
}

} // namespace launcher
