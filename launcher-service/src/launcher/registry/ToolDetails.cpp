#include "launcher/registry/ToolDetails.h"

#include "launcher/files/FileUtil.h"
#include "launcher/files/Json.h"
#include "launcher/startup/ServicePaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace launcher
{

namespace fs = std::filesystem;

namespace
{

// The fields of a record, taken from the parser's events: no tree of the
// record is built, as every request that checks a tool reads every record.
// Keys match without regard to case and the last one of a name wins; values
// under other keys are parsed and dropped.
class DetailsReader : public nlohmann::json_sax<json::Json>
{
public:
    static constexpr int kFields = 6;
    static constexpr const char* kNames[kFields] = {"title", "featureId", "version", "versionNumeric", "path", "help"};

    // What the last member of a field held.
    struct Value
    {
        enum Kind
        {
            None, // absent or JSON null
            Text,
            Integer,
            Other,
        } kind = None;
        const char* type = nullptr; // the JSON type name of Other
        std::string text;
        long long number = 0;
    };

    bool null() override { return scalar(Value{}); }
    bool boolean(bool) override { return scalar(other("boolean")); }
    bool number_integer(number_integer_t v) override { return scalar(Value{Value::Integer, nullptr, {}, v}); }
    bool number_unsigned(number_unsigned_t v) override
    {
        return scalar(Value{Value::Integer, nullptr, {}, static_cast<long long>(v)});
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(other("number")); }
    bool binary(binary_t&) override { return scalar(other("binary")); }
    bool string(string_t& v) override { return scalar(Value{Value::Text, nullptr, std::move(v), 0}); }
    bool start_object(std::size_t) override { return open("object"); }
    bool start_array(std::size_t) override { return open("array"); }
    bool end_object() override { return --depth_, true; }
    bool end_array() override { return --depth_, true; }
    bool key(string_t& k) override
    {
        if (depth_ == 1)
        {
            field_ = -1;
            for (int i = 0; i < kFields; ++i)
                if (json::equalsIgnoreCase(k, kNames[i]))
                    field_ = i;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        error_ = e.what();
        return false;
    }

    const std::string& parseError() const { return error_; }
    // The JSON type name of the whole document.
    const char* topType() const { return topType_; }
    Value& value(int i) { return values_[i]; }

private:
    static Value other(const char* type) { return Value{Value::Other, type, {}, 0}; }

    bool scalar(Value v)
    {
        if (depth_ == 0)
            topType_ = v.kind == Value::None ? "null" : v.kind == Value::Text ? "string" : v.type ? v.type : "number";
        else if (depth_ == 1 && field_ >= 0)
            values_[field_] = std::move(v);
        return true;
    }
    bool open(const char* type)
    {
        if (depth_ == 0)
            topType_ = type;
        else if (depth_ == 1 && field_ >= 0)
            values_[field_] = other(type);
        ++depth_;
        return true;
    }

    int depth_ = 0;
    int field_ = -1;
    const char* topType_ = "null";
    Value values_[kFields];
    std::string error_;
};

const char* typeNameOf(const DetailsReader::Value& v)
{
    switch (v.kind)
    {
    case DetailsReader::Value::Text:
        return "string";
    case DetailsReader::Value::Integer:
        return "number";
    default:
        return v.type;
    }
}

} // namespace

bool decodeTooldetails(std::string_view text, Tooldetails& out, std::string* error)
{
    out = {};
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    DetailsReader reader;
    if (!json::Json::sax_parse(text.begin(), text.end(), &reader))
    {
        if (error)
            *error = reader.parseError();
        return false;
    }
    const std::string_view top = reader.topType();
    if (top != "null" && top != "object")
    {
        if (error)
            *error = "json: cannot unmarshal " + std::string(top) + " into Tooldetails";
        return false;
    }
    std::string* texts[DetailsReader::kFields] = {&out.title, &out.featureId, &out.version, nullptr, &out.path,
                                                  &out.help};
    for (int i = 0; i < DetailsReader::kFields; ++i)
    {
        DetailsReader::Value& v = reader.value(i);
        if (v.kind == DetailsReader::Value::None)
            continue;
        const bool wantsText = texts[i] != nullptr;
        if (wantsText ? v.kind != DetailsReader::Value::Text : v.kind != DetailsReader::Value::Integer)
        {
            if (error)
                *error = "json: cannot unmarshal " + std::string(typeNameOf(v)) + " into field " +
                         DetailsReader::kNames[i] + " of type " + (wantsText ? "string" : "int");
            return false;
        }
        if (wantsText)
            *texts[i] = std::move(v.text);
        else
            out.versionNumeric = v.number;
    }
    return true;
}

namespace
{

struct Entry
{
    std::string name;
    bool regular; // known from the listing to be a regular file
};

// The entries of an open folder in name order.
void listFolder(DIR* dir, std::vector<Entry>& entries)
{
    while (struct dirent* e = ::readdir(dir))
    {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            entries.push_back({std::move(name), e->d_type == DT_REG});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

// Reads one entry of an open folder. For an entry listed as a regular file
// a short read is its end, which saves asking for its size; the name is
// looked up in the open folder, not walked from the root.
bool readEntry(int dirfd, const fs::path& folder, const Entry& entry, std::string& content, std::string* error)
{
    if (!entry.regular)
        return readWholeFile(folder / entry.name, content, error);
    int fd = ::openat(dirfd, entry.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (error)
            *error = "open " + (folder / entry.name).string() + ": " + errnoText(errno);
        return false;
    }
    content.clear();
    char chunk[16384];
    for (;;)
    {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            if (error)
                *error = "read " + (folder / entry.name).string() + ": " + errnoText(errno);
            ::close(fd);
            return false;
        }
        content.append(chunk, static_cast<size_t>(n));
        if (static_cast<size_t>(n) < sizeof chunk)
            break;
    }
    ::close(fd);
    return true;
}

} // namespace

bool getListOfInstalledQKV2Tools(const ServicePaths& paths, std::vector<Tooldetails>& out, std::string* error)
{
    out.clear();
    // By pointer: a list of the paths themselves would copy both per call.
    for (const fs::path* each : {&paths.kelvoryRegistryPath, &paths.kelvoryAllUsersRegistryPath})
    {
        const fs::path& folder = *each;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        const int dirfd = ::dirfd(dir);
        std::vector<Entry> entries;
        listFolder(dir, entries);
        std::string content;
        for (const Entry& entry : entries)
        {
            if (entry.name.find(".json") == std::string::npos)
                continue;
            if (!readEntry(dirfd, folder, entry, content, error))
            {
                ::closedir(dir);
                out.clear();
                return false;
            }
            Tooldetails record;
            std::string parseError;
            if (!decodeTooldetails(content, record, &parseError))
            {
                std::printf("%s\n", parseError.c_str());
                continue;
            }
            out.push_back(std::move(record));
        }
        ::closedir(dir);
    }
    return true;
}

} // namespace launcher
