// Names and titles reach the terminal with their control bytes shown, never as escapes that the
// terminal would act on; JSON keeps them exactly, in its own escapes.
#include "cli_fixture.h"

#include "cli/report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace faldrane::cli::testing {
namespace {

TEST(VisibleText, ControlBytesAreShownAndTextStays) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain title, tab\tand line\n", "plain title, tab\tand line\n"},
        {"\x1B]0;OWNED\a\x1B[2Jx.smc", "\\x1B]0;OWNED\\x07\\x1B[2Jx.smc"},
        {"cr\rdel\x7F nul", "cr\\x0Ddel\\x7F nul"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"csi \x9B"
         "2J",
         "csi \\x9B2J"}, // the one-byte CSI of an 8-bit terminal
        {"csi \xC2\x9B"
         "2J",
         "csi \\u009B2J"}, // the same control written in UTF-8
        {"M\xC3\xBCller \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
         "M\xC3\xBCller \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
        {"Latin-1 M\xFCller, \xE9t\xE9", "Latin-1 M\xFCller, \xE9t\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(visibleText(c.text), c.shown);
    }
}

TEST(VisibleText, NamesAndTitlesReachTheTerminalShown) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    const std::string name = "\x1B]0;OWNED\a\x1B[2Jx\x9B.smc";
    const std::string shown = "\\x1B]0;OWNED\\x07\\x1B[2Jx\\x9B.smc";
    writeFile(dir.file(name), patternBytes(1024, 51));
    writeFile(dir.file("gone.smc"), patternBytes(1024, 52));
    auto raw = [](const std::string& text) { return text.find_first_of("\x1B\a\x9B") != std::string::npos; };

    CliRun built = runCli(dir.path(), {"build", "--no-remember", "-o", "out.gba", name});
    ASSERT_EQ(built.status, 0) << built.err;
    CliRun refused = runCli(dir.path(), {"build", "--no-remember", "-o", name, name});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "faldrane-cli: the output " + shown + " is an input of the build (" + dir.str() +
                               "/" + shown + "); nothing was written\n");
    std::vector<CliRun> runs = {
        built,
        refused,
        runCli(dir.path(), {"show", name}),
        runCli(dir.path(), {"info", "out.gba"}),
        runCli(dir.path(), {"db", "list"}),
        runCli(dir.path(), {"db", "check", name, "missing.smc"}),
        runCliOnTerminal(dir.path(), {"build", "--no-remember", "-o", "again.gba", name}),
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(raw(runs[i].out)) << runs[i].out;
        EXPECT_FALSE(raw(runs[i].err)) << runs[i].err;
    }
    EXPECT_NE(runs[2].out.find(shown + "\n"), std::string::npos) << runs[2].out;
    EXPECT_NE(runs[3].out.find("  0: \\x1B]0;OWNED\\x07\\x1B[2JX\\x9B\n"), std::string::npos) << runs[3].out;
    EXPECT_NE(runs[4].out.find("  title: \\x1B]0;OWNED\\x07\\x1B[2Jx\\x9B\n"), std::string::npos)
        << runs[4].out;

    // JSON keeps every byte: the escapes are JSON's own, and the name reads back whole (the byte
    // that is no UTF-8 as its Latin-1 character).
    CliRun json = runCli(dir.path(), {"show", "--json", name});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\\u001b]0;OWNED\\u0007\\u001b[2Jx"), std::string::npos) << json.out;
    EXPECT_EQ(nlohmann::json::parse(json.out)["roms"][0]["rom"], "\x1B]0;OWNED\a\x1B[2Jx\xC2\x9B.smc");
}

} // namespace
} // namespace faldrane::cli::testing
