#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace launcher::json
{

using Json = nlohmann::ordered_json;

// Dumps a value with <, > and & written as \u003c, \u003e and \u0026.
// indent < 0 gives the compact form; invalid UTF-8 is replaced, never thrown.
std::string dumpSafe(const Json& value, int indent = -1);

// Parses the first JSON value of the text; whatever follows it is ignored.
// Returns nothing (with the error text) when the text holds no valid value.
std::optional<Json> parseFirstValue(std::string_view text, std::string* error = nullptr);

// Parses the whole text as one JSON value.
std::optional<Json> parseWhole(std::string_view text, std::string* error = nullptr);

// Decoding of records whose keys are matched without regard to ASCII case.
// A later key of the same name (in any case) replaces an earlier one, a JSON
// null leaves the field empty, and a value of another type is an error.
class RecordReader
{
public:
    explicit RecordReader(const Json& object);

    // False when the value was not an object.
    bool isObject() const { return object_ != nullptr; }

    // Reads a text field; false on a type error (the field keeps its value).
    bool text(std::string_view key, std::string& out);
    bool integer(std::string_view key, long long& out);
    bool boolean(std::string_view key, bool& out);
    // Finds the member for key (null when missing or JSON null).
    const Json* member(std::string_view key) const;

    // The first type error met, empty when none.
    const std::string& error() const { return error_; }

private:
    const Json* object_ = nullptr;
    std::string error_;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace launcher::json
