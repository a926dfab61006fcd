#pragma once
// Qt 5.15's JSON parser loses the earlier value when an object repeats a key
// (the document itself is right: the last value wins). Fuzz targets pause
// leak checking for the parse of such inputs only, so every other leak
// still counts.

#include <QByteArray>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fuzz_json
{
// Whether some object of the input may repeat a key. Works on any bytes,
// valid JSON or not; a key with an escape or a non-ASCII byte counts as a
// possible repeat, since the parser compares decoded keys.
inline bool mayRepeatAKey(const QByteArray& input)
{
    std::vector<std::optional<std::set<std::string>>> scopes; // empty optional: an array
    const int n = input.size();
    for (int i = 0; i < n; ++i)
    {
        const char c = input[i];
        if (c == '{')
            scopes.emplace_back(std::set<std::string>{});
        else if (c == '[')
            scopes.emplace_back(std::nullopt);
        else if ((c == '}' || c == ']') && !scopes.empty())
            scopes.pop_back();
        else if (c == '"')
        {
            std::string key;
            bool plain = true;
            int j = i + 1;
            for (; j < n && input[j] != '"'; ++j)
            {
                if (input[j] == '\\')
                {
                    plain = false;
                    ++j;
                }
                else if (static_cast<unsigned char>(input[j]) >= 0x80)
                    plain = false;
                else
                    key.push_back(input[j]);
            }
            int k = j + 1;
            while (k < n && (input[k] == ' ' || input[k] == '\t' || input[k] == '\n' || input[k] == '\r'))
                ++k;
            if (k < n && input[k] == ':' && !scopes.empty() && scopes.back())
            {
                if (!plain || !scopes.back()->insert(key).second)
                    return true;
            }
            i = j;
        }
    }
    return false;
}
} // namespace fuzz_json
