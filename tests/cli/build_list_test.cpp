// faldrane-cli build --list: ROM paths from a list file, with comments and relative paths.
#include "cli_fixture.h"

#include <gtest/gtest.h>

namespace faldrane::cli::testing {
namespace {

// Both runs share one folder, and the pieces written first go into both images, so any difference
// between the images can only come from how the games were named.
TEST(CliBuildList, TheListsGamesComeFirstAndGiveTheSameImageAsArguments) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    fs::create_directories(dir.path() / "lists" / "roms");
    // The sizes choose the header case: 300, 400 and 200 bytes are too short for a 512-byte copier
    // header and stay whole, while 700 bytes lose 512 and leave 188 of game data.
    const std::vector<uint8_t> a = patternBytes(300, 61), b = patternBytes(400, 62), c = patternBytes(700, 63),
                               d = patternBytes(200, 64);
    writeFile(dir.file("Alpha.smc"), a);
    writeFile(dir.file("lists/roms/Beta Game.smc"), b);
    writeFile(dir.file("Gamma.smc"), c);
    writeFile(dir.file("Delta.smc"), d);
    // Relative entries count from the list's own folder, not the working folder: "../Alpha.smc" in
    // lists/ is Alpha.smc beside it. The blanks and the carriage return around that entry must go,
    // but the space inside "Beta Game.smc" must stay. The entry behind # names a file that does
    // not exist, so reading it would fail the build.
    writeFile(dir.file("lists/games.txt"), "# my games\n"
                                           "\n"
                                           "  ../Alpha.smc  \r\n"
                                           "roms/Beta Game.smc\n"
                                           "#roms/missing.smc\n" +
                                               dir.file("Gamma.smc") + "\n");

    CliRun listed = runCli(
        dir.path(), {"build", "--no-remember", "-o", "listed.gba", "--list", "lists/games.txt", "Delta.smc"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    CliRun given = runCli(dir.path(), {"build", "--remember", "-o", "given.gba", "Alpha.smc",
                                          "lists/roms/Beta Game.smc", "Gamma.smc", "Delta.smc"});
    ASSERT_EQ(given.status, 0) << given.err;
    const std::vector<uint8_t> image = readFileBytes(dir.file("listed.gba"));
    EXPECT_EQ(image, readFileBytes(dir.file("given.gba")));

    std::vector<uint8_t> data(c.begin() + 512, c.end()); // 700 bytes: behind a copier header
    std::vector<ExpectedGame> games = {{"ALPHA", referenceCrc(a), 0, 0, 0, 0, 0, 0, a},
                                       {"BETA GAME", referenceCrc(b), 0, 0, 0, 0, 0, 0, b},
                                       {"GAMMA", referenceCrc(data), 0, 0, 0, 0, 0, 0, data},
                                       {"DELTA", referenceCrc(d), 0, 0, 0, 0, 0, 0, d}};
    // Equal images could still share one mistake, so the listed one is also held against a layout
    // computed by the test.
    EXPECT_EQ(compareImage(layOut(smallPieces(), games), image), "");
}

TEST(CliBuildList, ListsThatCannotBeUsedStopBeforeAnythingIsWritten) {
    struct Case {
        std::string list; // empty: no list file
        std::vector<std::string> args;
        int status;
        // When empty, only the "faldrane-cli: " prefix of the message is checked.
        std::string err;
    };
    // The NUL case passes its length, 5 + 1 + 4 + 1 = 11 bytes, because a string made from the
    // bare literal would end at "a.smc" and the list would be valid.
    const Case cases[] = {
        {"",
         {"--list", "none.txt"},
         1,
         "faldrane-cli: can't read the list none.txt: No such file or directory\n"},
        {"# nothing\n\n", {"--list", "list.txt"}, 1, "faldrane-cli: the list list.txt names no ROM file\n"},
        {"a.smc\nmissing.smc\n",
         {"--list", "list.txt"},
         1,
         "faldrane-cli: can't open ROM missing.smc: No such file or directory\n"},
        {"", {"--list"}, 2, ""},
        {std::string("a.smc\0junk\n", 11),
         {"--list", "list.txt"},
         1,
         "faldrane-cli: can't read the list list.txt: line 1 holds a NUL byte, which no path can hold\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + " / " + c.args.back());
        TempFolder dir;
        // This ROM is there in each case, so the list with two entries can fail only at its second
        // one.
        writeFile(dir.file("a.smc"), patternBytes(1024, 65));
        if (!c.list.empty()) writeFile(dir.file("list.txt"), c.list);
        std::vector<std::string> args = {"build"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = runCli(dir.path(), args);
        EXPECT_EQ(r.status, c.status);
        if (c.err.empty())
            EXPECT_EQ(r.err.rfind("faldrane-cli: ", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(dir.has("Faldrane.GBA"));
        EXPECT_FALSE(dir.has("faldrane.dat"));
        EXPECT_FALSE(dir.has("faldrane.ini"));
    }
}

// The list is an input of the build: an output that is the list, or a link to it, is refused.
TEST(CliBuildList, TheListIsNeverTheOutput) {
    TempFolder dir;
    writeFile(dir.file("a.smc"), patternBytes(1024, 65));
    writeFile(dir.file("games.txt"), "a.smc\n");
    fs::create_symlink("games.txt", dir.path() / "link.txt");
    // The same file by its plain name, by another spelling and through a link; the message repeats
    // the output as typed.
    for (const char* output : {"games.txt", "./games.txt", "link.txt"}) {
        SCOPED_TRACE(output);
        CliRun r = runCli(dir.path(), {"build", "--no-remember", "--list", "games.txt", "-o", output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("faldrane-cli: the output ") + output +
                             " is an input of the build (games.txt); nothing was written\n");
        EXPECT_EQ(readText(dir.file("games.txt")), "a.smc\n");
        // Replacing the link with a new file would leave games.txt intact, so the link needs its
        // own check.
        EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
        EXPECT_FALSE(dir.has("faldrane.dat"));
    }
}

} // namespace
} // namespace faldrane::cli::testing
