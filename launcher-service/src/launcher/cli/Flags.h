#pragma once

#include <string>
#include <vector>

namespace launcher
{

// Everything the program's command line says, worked out once at start.
struct Flags
{
    // The program's arguments, program path first.
    std::vector<std::string> args;

    // Whole-argument matches: an argument after the program name, lower-cased,
    // equals the switch text. Position does not matter.
    bool port = false;                 // -port
    bool version = false;              // -v or -version
    bool createUuid = false;           // -createuuid
    bool cleanUuid = false;            // -cleanuuid
    bool notification = false;         // -notification
    bool verbose = false;              // -verbose
    bool featureIdSwitch = false;      // -featureid present
    bool kelvoryVersionSwitch = false; // -kelvoryversion present
    // Number of arguments equal to -kelvory.service without regard to case;
    // the command packet runs once for each.
    int kelvoryServiceCount = 0;

    // Result of the command dispatcher's switch parser, which knows exactly
    // -kelvory.service, -featureid, -notification and -verbose.
    struct Dispatcher
    {
        std::string packet;    // value of -kelvory.service, empty when not given
        std::string featureId; // value of -featureid (accepted, not used)
        bool notification = false;
        bool verbose = false;
        std::string error; // parser error, empty when none
        std::string usage; // usage text printed with the error
        // The parser stopped at a switch that the program handles elsewhere
        // (-port, -v, -version, -createuuid, -cleanuuid, -kelvoryversion):
        // nothing the user wrote was wrong, so nothing is reported.
        bool stoppedAtOwnSwitch = false;
    } dispatcher;

    // Number of arguments after the program name.
    size_t argumentCount() const { return args.empty() ? 0 : args.size() - 1; }
    // True when an argument after the program name, lower-cased, equals text.
    bool hasArgument(const std::string& lowerText) const;
};

// Works out the flags. Does not print anything; a dispatcher parse error is
// kept in Flags::dispatcher.error for the dispatcher to report.
Flags parseFlags(const std::vector<std::string>& args);
Flags parseFlags(int argc, char** argv);

// The dispatcher's parser on its own, for the argument list after the
// program name.
Flags::Dispatcher parseDispatcherSwitches(const std::vector<std::string>& argsAfterProgram);

std::string toLowerAscii(std::string text);

} // namespace launcher
