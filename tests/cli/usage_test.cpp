// faldrane-cli's command line itself: usage errors, help and version.
#include "cli_fixture.h"

#include <gtest/gtest.h>

namespace faldrane::cli::testing {
namespace {

// Each command line must show every sign of a usage error: status 2, a message on stderr that
// opens with the program's name and points to --help, and an empty stdout.
TEST(CliUsage, WrongCommandLinesExitWithStatus2) {
    // Of the files named here only a.smc exists. {"info", "a.gba", "b.gba"} must therefore be
    // refused for its shape, before a missing file is noticed.
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"build"},
        {"build", "--remember", "--no-remember", "a.smc"},
        {"build", "--bogus", "a.smc"},
        {"build", "-o"},
        {"info"},
        {"info", "a.gba", "b.gba"},
        {"show"},
        {"set"},
        {"set", "a.smc", "--sram", "maybe"},
        {"db"},
        {"db", "remove"},
        {"db", "merge"},
        {"db", "list", "a", "b"},
        {"db", "--database"},
        {"gfx"},
        {"gfx", "background"},
        {"gfx", "unpack", "a.bin", "a.pal"},
    };
    for (const auto& args : cases) {
        std::string trace;
        for (const std::string& a : args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        // A new folder for each case, so the checks for absent files below speak for this command
        // line alone.
        TempFolder dir;
        writeFile(dir.file("a.smc"), patternBytes(1024, 41));
        CliRun r = runCli(dir.path(), args);
        EXPECT_EQ(r.status, 2);
        // rfind from position 0 can match only at the very start, so text before the program's
        // name gives npos and fails.
        EXPECT_EQ(r.err.rfind("faldrane-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // A usage error touches nothing.
        EXPECT_FALSE(dir.has("faldrane.dat"));
        EXPECT_FALSE(dir.has("faldrane.ini"));
        EXPECT_FALSE(dir.has("Faldrane.GBA"));
    }
}

// No arguments print the help; a word that names no command says so and lists the commands.
TEST(CliUsage, NoArgumentsGiveTheHelpAndAnUnknownCommandTheList) {
    TempFolder dir;
    CliRun none = runCli(dir.path(), {});
    // Help that nobody asked for counts as an error: status 2 and stderr, where --help gives
    // status 0 and stdout.
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("Usage: faldrane-cli [OPTIONS] SUBCOMMAND"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("build"), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The third case puts an option with a value before the word: x.dat must be taken as the value
    // of --database, which leaves frob as the unknown command. The lists are compared in full, so
    // a new command has to be added here too.
    const Case cases[] = {
        {{"frob"}, "unknown command 'frob' (commands: build, info, show, set, db, gfx)"},
        {{"db", "frob"}, "unknown command 'db frob' (db commands: list, remove, merge, check)"},
        {{"db", "--database", "x.dat", "frob"},
         "unknown command 'db frob' (db commands: list, remove, merge, check)"},
        {{"gfx", "frob", "a.png"}, "unknown command 'gfx frob' (gfx commands: background, font, unpack)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CliRun r = runCli(dir.path(), c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  "faldrane-cli: " + c.message + "\nRun 'faldrane-cli --help' for more information.\n");
        EXPECT_EQ(r.out, "");
    }
    // The runs share one folder, so this covers them all; naming x.dat as the database must not
    // create it.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The help says what an option does in a user's words, not in the file's bits and keys.
TEST(CliUsage, HelpTextsSpeakTheUsersWords) {
    TempFolder dir;
    for (const char* command : {"build", "set", "show"}) {
        SCOPED_TRACE(command);
        CliRun r = runCli(dir.path(), {command, "--help"});
        // A run that failed with an empty stdout would pass every search for absent words below,
        // so the test stops here instead.
        ASSERT_EQ(r.status, 0);
        for (const char* jargon :
             {"bits 5 to 15", "(default: \"", "\"savelist\"", "\"cleantitles\"", "romlist"})
            EXPECT_EQ(r.out.find(jargon), std::string::npos) << jargon << " in\n" << r.out;
    }
}

TEST(CliUsage, HelpForTheProgramAndEachCommand) {
    struct Case {
        std::vector<std::string> args;
        std::string usage;
        std::string mentions;
    };
    // Several of these lack an operand that their usage line demands, such as show without a ROM.
    // --help must win over that check, though a bare show exits with status 2.
    const Case cases[] = {
        {{"--help"}, "Usage: faldrane-cli [OPTIONS] SUBCOMMAND", "build"},
        {{"build", "--help"}, "Usage: faldrane-cli build [OPTIONS] [ROM...]", "--list"},
        {{"info", "--help"}, "Usage: faldrane-cli info [OPTIONS] IMAGE", "--json"},
        {{"show", "--help"}, "Usage: faldrane-cli show [OPTIONS] ROM...", "--json"},
        {{"set", "--help"}, "Usage: faldrane-cli set [OPTIONS] ROM...", "hexadecimal with 0x"},
        {{"db", "--help"}, "Usage: faldrane-cli db [OPTIONS] SUBCOMMAND", "--database"},
        {{"db", "list", "--help"}, "Usage: faldrane-cli db list [OPTIONS] [PATTERN]", "--json"},
        {{"db", "remove", "--help"}, "Usage: faldrane-cli db remove [OPTIONS] CRC|ROM...", "hexadecimal"},
        {{"db", "merge", "--help"}, "Usage: faldrane-cli db merge [OPTIONS] FILE...", "--replace"},
        {{"db", "check", "--help"}, "Usage: faldrane-cli db check [OPTIONS] [ROM...]", "status 1"},
        {{"gfx", "--help"}, "Usage: faldrane-cli gfx [OPTIONS] SUBCOMMAND", "unpack"},
        {{"gfx", "unpack", "--help"},
         "Usage: faldrane-cli gfx unpack [OPTIONS] BLOCK PALETTE PNG",
         "PALETTE"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage);
        CliRun r = runCli(dir.path(), c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(CliUsage, Version) {
    TempFolder dir;
    CliRun r = runCli(dir.path(), {"--version"});
    EXPECT_EQ(r.status, 0);
    // The std::string in front makes the + a concatenation, as two string literals cannot be
    // added. Equality allows no further line.
    EXPECT_EQ(r.out, std::string("faldrane-cli ") + FALDRANE_VERSION + "\n");
}

} // namespace
} // namespace faldrane::cli::testing
