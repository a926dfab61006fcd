/*
 * Wraps nlohmann::json for writing text, for parsing with exceptions turned into an empty result,
 * and for reading typed members of an object. parseFirstValue() and parseWhole() differ in what
 * may follow the value. RecordReader's text(), integer() and boolean() look up through member()
 * and share error_, which keeps the first mismatch, so a caller can read many fields and look at
 * the error once.
 */
#include "launcher/files/Json.h"

#include <sstream>

namespace launcher::json
{

std::string dumpSafe(const Json& value, int indent)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default would throw.
    std::string raw = value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
    std::string out;
    out.reserve(raw.size() + 16);
    for (char c : raw)
    {
        // These bytes can only occur inside strings of the dumped text.
        switch (c)
        {
        case '<':
            out += "\\u003c";
            break;
        case '>':
            out += "\\u003e";
            break;
        case '&':
            out += "\\u0026";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Accepts "{} rest" and returns the object, where parseWhole() fails on the same text.
std::optional<Json> parseFirstValue(std::string_view text, std::string* error)
{
    // The stream operator parses one value and leaves the rest unread.
    std::string copy(text);
    std::istringstream in(copy);
    try
    {
        Json value;
        in >> value;
        return value;
    }
    catch (const std::exception& e)
    {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

std::optional<Json> parseWhole(std::string_view text, std::string* error)
{
    try
    {
        return Json::parse(text.begin(), text.end());
    }
    catch (const std::exception& e)
    {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

// Folds only ASCII letters; other bytes, such as those of UTF-8 letters, have to match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

RecordReader::RecordReader(const Json& object)
{
    // Stores the address, not a copy, so object has to outlive the reader.
    if (object.is_object())
        object_ = &object;
}

const Json* RecordReader::member(std::string_view key) const
{
    if (!object_)
        return nullptr;
    const Json* found = nullptr;
    // The last key equal without regard to case wins, as it would when the
    // members were applied in document order.
    for (auto m = object_->begin(); m != object_->end(); ++m)
    {
        if (equalsIgnoreCase(m.key(), key))
            found = &m.value();
    }
    // A null counts as missing, even if an earlier spelling of the key had a value: with "Id": 1
    // and then "id": null the result is nullptr.
    if (found && found->is_null())
        return nullptr;
    return found;
}

// A missing or null member is no error: out keeps its old value, so callers can set a default
// first. Only a wrong type gives false, also with out untouched.
bool RecordReader::text(std::string_view key, std::string& out)
{
    const Json* v = member(key);
    if (!v)
        return true;
    if (!v->is_string())
    {
        if (error_.empty())
            error_ = "json: cannot unmarshal " + std::string(v->type_name()) + " into field " +
                     std::string(key) + " of type string";
        return false;
    }
    out = v->get<std::string>();
    return true;
}

bool RecordReader::integer(std::string_view key, long long& out)
{
    const Json* v = member(key);
    if (!v)
        return true;
    // Goes by how the number was parsed: 3 passes, but 3.0 is held as a floating-point number and
    // gives an error.
    if (!v->is_number_integer())
    {
        if (error_.empty())
            error_ = "json: cannot unmarshal " + std::string(v->type_name()) + " into field " +
                     std::string(key) + " of type int";
        return false;
    }
    out = v->get<long long>();
    return true;
}

bool RecordReader::boolean(std::string_view key, bool& out)
{
    const Json* v = member(key);
    if (!v)
        return true;
    if (!v->is_boolean())
    {
        if (error_.empty())
            error_ = "json: cannot unmarshal " + std::string(v->type_name()) + " into field " +
                     std::string(key) + " of type bool";
        return false;
    }
    out = v->get<bool>();
    return true;
}

} // namespace launcher::json
