#include "launcher/registry/StateFileText.h"

#include "launcher/files/Json.h"
#include "launcher/registry/Rfc3339.h"

#include <algorithm>

namespace launcher::state_file
{

using json::Json;

namespace
{

// Where one entry ends and the next begins; JSON text holds no raw line
// feed, so this is structure, never part of a value.
constexpr std::string_view kEntryBoundary = "\n  },";

// What follows the comma after the last whole entry of a cut append is a
// part of the new entry and closing or, when only a few bytes went out, the
// rest of the old closing.
bool endsAsACutAppend(std::string_view content, size_t boundary)
{
    const std::string_view rest = content.substr(boundary + kEntryBoundary.size());
    for (std::string_view leftover : {" ]\n}", "\n]\n}", "\n \n}", "\n  }"})
        if (rest == leftover)
            return true;
    const std::string_view next = "\n  {";
    if (rest.substr(0, next.size()) != next.substr(0, std::min(next.size(), rest.size())))
        return false;
    // The closing after the new entry is its last text: only its end may be
    // missing.
    const std::string_view closed = "\n  }\n ]";
    const size_t close = rest.find(closed);
    if (close == std::string_view::npos)
        return true;
    const std::string_view after = rest.substr(close + closed.size());
    return after.empty() || after == "\n";
}

} // namespace

std::string headText(const std::string& featureId)
{
    return "{\n \"featureID\": " + json::dumpSafe(Json(featureId)) + ",\n \"history\": [\n";
}

void appendEntryText(std::string& out, const SentStateStruct& state)
{
    const std::string entry = json::dumpSafe(toJson(state), 1);
    out += "  ";
    for (char c : entry)
    {
        out += c;
        if (c == '\n')
            out += "  ";
    }
}

std::string format(const std::string& featureId, const std::vector<SentStateStruct>& history)
{
    if (history.empty())
        return "{\n \"featureID\": " + json::dumpSafe(Json(featureId)) + ",\n \"history\": []\n}";
    std::string out = headText(featureId);
    for (size_t i = 0; i < history.size(); ++i)
    {
        appendEntryText(out, history[i]);
        out += i + 1 < history.size() ? ",\n" : "\n";
    }
    out += kClosing;
    return out;
}

bool parse(const std::string& content, std::vector<SentStateStruct>& history, std::string* error)
{
    history.clear();
    auto value = json::parseWhole(content, error);
    if (!value)
        return false;
    if (value->is_null())
        return true;
    if (!value->is_object())
    {
        if (error)
            *error = std::string("json: cannot unmarshal ") + value->type_name() +
                     " into SaveAllStatesToFileStruct";
        return false;
    }
    json::RecordReader r(*value);
    std::string featureId;
    if (!r.text("featureID", featureId))
    {
        if (error)
            *error = r.error();
        return false;
    }
    const Json* list = r.member("history");
    if (list && !decodeArray(*list, history, error))
        return false;
    for (const auto& s : history)
    {
        Instant at;
        if (!s.Timestamp.empty() && !parseRfc3339(s.Timestamp, at))
        {
            if (error)
                *error = "parsing time \"" + s.Timestamp + "\" as RFC 3339";
            history.clear();
            return false;
        }
    }
    return true;
}

bool mendCutAppend(const std::string& content, std::string& mended)
{
    if (json::parseWhole(content))
        return false;
    const size_t boundary = content.rfind(kEntryBoundary);
    if (boundary == std::string::npos || !endsAsACutAppend(content, boundary))
        return false;
    mended = content.substr(0, boundary + 4) + "\n";
    mended += kClosing;
    return true;
}

size_t dropOldestBeyondLimit(const std::string& featureId, std::vector<SentStateStruct>& history,
                             std::uint64_t maxBytes)
{
    std::vector<size_t> sizes;
    sizes.reserve(history.size());
    // The whole file: the head, each entry with the ",\n" after it, less
    // that of the last, which is followed by "\n" and the closing instead.
    std::uint64_t total = headText(featureId).size() + 1 + kClosing.size() - 2;
    std::string text;
    for (const SentStateStruct& s : history)
    {
        text.clear();
        appendEntryText(text, s);
        sizes.push_back(text.size() + 2);
        total += sizes.back();
    }
    if (total <= maxBytes)
        return 0;
    const std::uint64_t target = maxBytes / 4 * 3;
    size_t dropped = 0;
    while (dropped + 1 < history.size() && total > target)
        total -= sizes[dropped++];
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(dropped));
    return dropped;
}

} // namespace launcher::state_file
