#pragma once

#include <string>
#include <vector>

namespace launcher
{

// Parser for switches written with one or two leading dashes, each either a
// text switch (value after "=" or in the next argument, even one beginning
// with a dash) or a flag (bare name, or "=true"/"=false"). Parsing stops at
// the first argument that is not a switch, after a lone "--", or at the first
// unknown switch or bad value. Names compare case-sensitively.
class FlagSet
{
public:
    explicit FlagSet(std::string name);

    void textVar(std::string* target, const std::string& name, const std::string& usage);
    void flagVar(bool* target, const std::string& name, const std::string& usage);

    // Parses the arguments after the program name. Returns an empty text on
    // success, otherwise the error; what was parsed before it is kept.
    std::string parse(const std::vector<std::string>& args);

    // Arguments left after parsing stopped (success only).
    const std::vector<std::string>& remaining() const { return remaining_; }

    // "Usage of <name>:" followed by every switch, sorted by name.
    std::string usage() const;

private:
    struct Switch
    {
        std::string name;
        std::string usage;
        std::string* text = nullptr;
        bool* flag = nullptr;
    };
    const Switch* find(const std::string& name) const;

    std::string name_;
    std::vector<Switch> switches_;
    std::vector<std::string> remaining_;
};

} // namespace launcher
