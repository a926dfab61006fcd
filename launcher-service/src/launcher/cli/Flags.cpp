/*
 * Reads the command line twice, by two different rules, and keeps both results in one Flags.
 * parseFlags() first compares each argument after the program name, lower-cased, with fixed
 * spellings, then hands the same arguments to parseDispatcherSwitches(), where a FlagSet matches
 * names exactly and stops at the first switch it doesn't know. The two can therefore differ:
 * "-VERBOSE" sets verbose but is an unknown switch to the dispatcher.
 */
#include "launcher/cli/Flags.h"

#include "launcher/cli/FlagSet.h"

namespace launcher
{

std::string toLowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool Flags::hasArgument(const std::string& lowerText) const
{
    for (size_t i = 1; i < args.size(); ++i)
        if (toLowerAscii(args[i]) == lowerText)
            return true;
    return false;
}

Flags::Dispatcher parseDispatcherSwitches(const std::vector<std::string>& argsAfterProgram)
{
    Flags::Dispatcher d;
    FlagSet set("qkv-launcher-service");
    set.textVar(&d.packet, "kelvory.service", "Legacy command-line interface");
    set.textVar(&d.featureId, "featureid", "Feature ID command-line interface from Launcher 2.0");
    set.flagVar(&d.notification, "notification", "Check for notifications for a tool");
    set.flagVar(&d.verbose, "verbose", "Print more stuff");
    d.error = set.parse(argsAfterProgram);
    d.usage = set.usage();
    // Has to match the wording FlagSet::parse() returns, because the rejected name is cut from
    // behind this prefix: "-Port=80" leaves "Port" there, and "port" after lower-casing.
    const std::string undefined = "flag provided but not defined: -";
    if (d.error.rfind(undefined, 0) == 0)
    {
        const std::string name = toLowerAscii(d.error.substr(undefined.size()));
        for (const char* own : {"port", "v", "version", "createuuid", "cleanuuid", "kelvoryversion"})
            d.stoppedAtOwnSwitch = d.stoppedAtOwnSwitch || name == own;
    }
    return d;
}

Flags parseFlags(const std::vector<std::string>& args)
{
    Flags f;
    f.args = args;
    for (size_t i = 1; i < args.size(); ++i)
    {
        std::string a = toLowerAscii(args[i]);
        if (a == "-port")
            f.port = true;
        else if (a == "-v" || a == "-version")
            f.version = true;
        else if (a == "-createuuid")
            f.createUuid = true;
        else if (a == "-cleanuuid")
            f.cleanUuid = true;
        else if (a == "-notification")
            f.notification = true;
        else if (a == "-verbose")
            f.verbose = true;
        else if (a == "-featureid")
            f.featureIdSwitch = true;
        else if (a == "-kelvoryversion")
            f.kelvoryVersionSwitch = true;
        else if (a == "-kelvory.service")
            ++f.kelvoryServiceCount;
    }
    std::vector<std::string> rest;
    // begin() + 1 would be past the end of an empty list, hence the size test.
    if (args.size() > 1)
        rest.assign(args.begin() + 1, args.end());
    f.dispatcher = parseDispatcherSwitches(rest);
    return f;
}

Flags parseFlags(int argc, char** argv)
{
    std::vector<std::string> args;
    // A null entry becomes an empty text, since a std::string can't be built from a null pointer.
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return parseFlags(args);
}

} // namespace launcher
