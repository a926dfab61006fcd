/*
 * Turns a list of arguments into values stored straight through pointers the caller registered.
 * textVar() and flagVar() must come before parse(), which walks the list once, looks each name up
 * with find() and writes to the target at once, so the targets have to outlive the parsing.
 * parse() reports the first problem as text and stops there; usage() builds the help text from the
 * same table.
 */
#include "launcher/cli/FlagSet.h"

#include <algorithm>

namespace launcher
{

FlagSet::FlagSet(std::string name) : name_(std::move(name)) {}

void FlagSet::textVar(std::string* target, const std::string& name, const std::string& usage)
{
    // The pointer left null tells parse() and usage() which kind of switch this is.
    switches_.push_back({name, usage, target, nullptr});
}

void FlagSet::flagVar(bool* target, const std::string& name, const std::string& usage)
{
    switches_.push_back({name, usage, nullptr, target});
}

const FlagSet::Switch* FlagSet::find(const std::string& name) const
{
    for (const auto& s : switches_)
        if (s.name == name)
            return &s;
    return nullptr;
}

namespace
{

bool parseBool(const std::string& v, bool& out)
{
    static const char* const yes[] = {"1", "t", "T", "TRUE", "true", "True"};
    static const char* const no[] = {"0", "f", "F", "FALSE", "false", "False"};
    for (const char* y : yes)
        if (v == y)
        {
            out = true;
            return true;
        }
    for (const char* n : no)
        if (v == n)
        {
            out = false;
            return true;
        }
    return false;
}

} // namespace

std::string FlagSet::parse(const std::vector<std::string>& args)
{
    remaining_.clear();
    size_t i = 0;
    while (i < args.size())
    {
        const std::string& arg = args[i];
        // A lone "-" or an empty argument is too short to be a switch, so it ends the parsing and
        // stays in remaining_.
        if (arg.size() < 2 || arg[0] != '-')
            break;
        size_t dashes = 1;
        if (arg[1] == '-')
        {
            dashes = 2;
            if (arg.size() == 2)
            {
                ++i; // a lone "--" ends the switches
                break;
            }
        }
        std::string name = arg.substr(dashes);
        if (name.empty() || name[0] == '-' || name[0] == '=')
            return "bad flag syntax: " + arg;
        ++i;
        bool hasValue = false;
        std::string value;
        // Only the first "=" splits, so "-a=b=c" gives the name "a" and the value "b=c"; "-a="
        // gives an empty value that still counts as given.
        size_t eq = name.find('=');
        if (eq != std::string::npos)
        {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        const Switch* s = find(name);
        if (!s)
            return "flag provided but not defined: -" + name;
        if (s->flag)
        {
            if (hasValue)
            {
                bool b = false;
                if (!parseBool(value, b))
                    return "invalid boolean value \"" + value + "\" for -" + name + ": parse error";
                *s->flag = b;
            }
            else
            {
                *s->flag = true;
            }
            continue;
        }
        if (!hasValue)
        {
            // i was moved past the switch above, so it now points at the value; at the end of the
            // list there is none to take.
            if (i >= args.size())
                return "flag needs an argument: -" + name;
            value = args[i++];
        }
        *s->text = value;
    }
    // Reached only without an error; after one, remaining_ stays empty from the clear() at the
    // top.
    remaining_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return {};
}

std::string FlagSet::usage() const
{
    std::vector<const Switch*> sorted;
    for (const auto& s : switches_)
        sorted.push_back(&s);
    std::sort(sorted.begin(), sorted.end(),
              [](const Switch* a, const Switch* b) { return a->name < b->name; });
    std::string out = "Usage of " + name_ + ":\n";
    for (const Switch* s : sorted)
    {
        out += "  -" + s->name;
        if (s->text)
            out += " string";
        out += "\n    \t" + s->usage + "\n";
    }
    return out;
}

} // namespace launcher
