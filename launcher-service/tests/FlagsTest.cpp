/*
 * Checks how an argument list becomes one Flags value, which is filled in two independent ways.
 * The dispatcher part reads switches from the front and stops at the first argument that is none,
 * or at an error. The other fields come from comparing each whole argument, lower-cased, wherever
 * it stands. The last test drives the underlying FlagSet directly.
 */
#include "launcher/cli/Flags.h"
#include "launcher/cli/FlagSet.h"

#include <gtest/gtest.h>

namespace launcher
{
namespace
{

// Puts a program path in front, since parseFlags does not count the first element as an argument.
// The tests therefore list only what follows it.
Flags parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "/opt/qkv/qkv-launcher-service");
    return parseFlags(args);
}

// What the dispatcher part should hold after parsing; error says only whether there is an error
// text.
struct DispatcherCase
{
    std::vector<std::string> args;
    std::string packet;
    bool verbose;
    bool notification;
    bool error;
};

TEST(DispatcherSwitches, ParsesLikeTheCommandLinesOfTheSuite)
{
    const std::vector<DispatcherCase> cases = {
        // The line qkv-kickoff passes.
        {{"-featureid", "com.qdx.a", "-notification", "-kelvory.service", "checkUpdate com.qdx.a"},
         "checkUpdate com.qdx.a",
         false,
         true,
         false},
        // Parsing stops at the first argument that is no switch.
        {{"-kelvory.service", "checkUpdate com.qdx.a", "-featureid", "com.qdx.b"},
         "checkUpdate com.qdx.a",
         false,
         false,
         false},
        // A text switch takes the next argument even when it starts with a dash.
        {{"-kelvory.service", "-verbose", "checkUpdate com.qdx.a"}, "-verbose", false, false, false},
        // An unknown switch stops the parser; what came before is kept.
        {{"-port", "-kelvory.service", "checkUpdate x"}, "", false, false, true},
        {{"-verbose", "-port", "-kelvory.service", "x"}, "", true, false, true},
        // Two dashes, "=value" forms and flag values.
        {{"--kelvory.service=openHelp a", "-verbose=false", "--notification=true"},
         "openHelp a",
         false,
         true,
         false},
        {{"-verbose=maybe", "-kelvory.service", "x"}, "", false, false, true},
        // A lone "--" ends the switches.
        {{"--", "-kelvory.service", "x"}, "", false, false, false},
        // Names compare case-sensitively.
        {{"-KELVORY.SERVICE", "checkUpdate a"}, "", false, false, true},
        // A text switch at the end without a value.
        {{"-kelvory.service"}, "", false, false, true},
    };
    for (const auto& c : cases)
    {
        Flags f = parse(c.args);
        // Names the argument list in any failure below, as the cases have no names of their own.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(f.dispatcher.packet, c.packet);
        EXPECT_EQ(f.dispatcher.verbose, c.verbose);
        EXPECT_EQ(f.dispatcher.notification, c.notification);
        EXPECT_EQ(!f.dispatcher.error.empty(), c.error) << f.dispatcher.error;
    }
}

TEST(DispatcherSwitches, ErrorTextsAndUsage)
{
    // The message repeats the switch with its dash. A third dash is a syntax error, not an unknown
    // name.
    EXPECT_EQ(parse({"-port"}).dispatcher.error, "flag provided but not defined: -port");
    EXPECT_EQ(parse({"-kelvory.service"}).dispatcher.error, "flag needs an argument: -kelvory.service");
    EXPECT_EQ(parse({"---x"}).dispatcher.error, "bad flag syntax: ---x");
    // The usage text is filled in even when there are no arguments and no error.
    EXPECT_EQ(parse({}).dispatcher.usage,
              "Usage of qkv-launcher-service:\n"
              "  -featureid string\n    \tFeature ID command-line interface from Launcher 2.0\n"
              "  -kelvory.service string\n    \tLegacy command-line interface\n"
              "  -notification\n    \tCheck for notifications for a tool\n"
              "  -verbose\n    \tPrint more stuff\n");
}

TEST(WholeArgumentSwitches, MatchLowerCasedWholeArgumentsAnywhere)
{
    // The dispatcher parser would stop at "checkUpdate", yet the switches behind it are found.
    // Both spellings of "-kelvory.service" count, which gives 2, and the nine arguments are
    // counted without the path.
    Flags f = parse({"checkUpdate", "-PORT", "-Version", "-createUUID", "-cleanuuid", "-kelvory.service",
                     "-KELVORY.SERVICE", "-featureid", "-kelvoryversion"});
    EXPECT_TRUE(f.port);
    EXPECT_TRUE(f.version);
    EXPECT_TRUE(f.createUuid);
    EXPECT_TRUE(f.cleanUuid);
    EXPECT_TRUE(f.featureIdSwitch);
    EXPECT_TRUE(f.kelvoryVersionSwitch);
    EXPECT_EQ(f.kelvoryServiceCount, 2);
    EXPECT_FALSE(f.notification);
    EXPECT_EQ(f.argumentCount(), 9u);

    // "--port" and "-port=1" are not equal to "-port" as whole arguments, so port stays false,
    // while "-v" is another spelling for version.
    Flags g = parse({"--port", "-port=1", "-v"});
    EXPECT_FALSE(g.port);
    EXPECT_TRUE(g.version);
    // The program path itself never counts.
    EXPECT_FALSE(parseFlags(std::vector<std::string>{"-port"}).port);
}

TEST(FlagSetParser, KeepsTheRestAfterTheSwitches)
{
    // The set writes through these pointers during parse, so the variables must outlive that call.
    std::string text;
    bool flag = false;
    FlagSet set("t");
    set.textVar(&text, "name", "u");
    set.flagVar(&flag, "on", "u");
    // "-on" sets the flag, "--name" takes the lone "-" as its value, and "rest" ends the parsing.
    // The second "-on" is therefore left over as plain text; an empty result means no error.
    EXPECT_EQ(set.parse({"-on", "--name", "-", "rest", "-on"}), "");
    EXPECT_EQ(text, "-");
    EXPECT_TRUE(flag);
    EXPECT_EQ(set.remaining(), (std::vector<std::string>{"rest", "-on"}));
}

} // namespace
} // namespace launcher
