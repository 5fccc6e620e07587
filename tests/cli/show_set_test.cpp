// faldrane-cli show and set: what adding would give, and the editor's commit from the
// command line.
#include "cli_fixture.h"

#include <gtest/gtest.h>

namespace faldrane::cli::testing {
namespace {

std::string hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

TEST(CliShow, UnknownAndKnownGamesWithoutChangingAnything) {
    TempFolder dir;
    std::vector<uint8_t> space = romBytes(65536, 31);
    putSnesHeader(space, 0x7FD0, 0x20, 3, 2);
    space[0xFFD0 + 5] = 0;
    writeFile(dir.file("Space_Race_Two.smc"), space);
    std::vector<uint8_t> copied = romBytes(512 + 32768, 32);
    putSnesHeader(copied, 512 + 0x7FD0, 0x20, 0, 0);
    writeFile(dir.file("copied.smc"), copied);
    uint32_t copiedCrc = referenceCrc(copied.data() + 512, 32768);
    const std::string database = datLine(copiedCrc, "Stored Title", 0x00050015, 7, 0x10, 0x20, 100, -2);
    writeFile(dir.file("faldrane.dat"), database);

    RunResult r = runCli(dir.path(), {"show", "Space_Race_Two.smc", "copied.smc"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "Space_Race_Two.smc\n"
                           "  file: " +
                           dir.file("Space_Race_Two.smc") +
                           "\n"
                           "  copier header: none\n"
                           "  romSize: 65536 (64k)\n"
                           "  CRC: " +
                           hex8(referenceCrc(space)) +
                           "\n"
                           "  probed flags: 0x00000006 (SRAM, PAL)\n"
                           "  database: nothing stored for this CRC; adding stores these defaults\n"
                           "    title: Space Race Two\n"
                           "    flags: 0x00000006 (SRAM, PAL)\n"
                           "    extra settings: 0x00000000\n"
                           "    autoscroll: address 0x000000, address 2 0x000000, scale 0%, offset 0\n"
                           "    patches: none\n"
                           "copied.smc\n"
                           "  file: " +
                           dir.file("copied.smc") +
                           "\n"
                           "  copier header: 512 bytes\n"
                           "  romSize: 32768 (32k)\n"
                           "  CRC: " +
                           hex8(copiedCrc) +
                           "\n"
                           "  probed flags: 0x00000000 (none)\n"
                           "  database: settings stored for this CRC\n"
                           "    title: Stored Title\n"
                           "    flags: 0x00050015 (Mode 21, SRAM, 16 bits, more settings 0x0005)\n"
                           "    extra settings: 0x00000007\n"
                           "    autoscroll: address 0x000010, address 2 0x000020, scale 100%, offset -2\n"
                           "    patches: none\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readText(dir.file("faldrane.dat")), database);
    EXPECT_FALSE(dir.has("faldrane.ini"));
    EXPECT_FALSE(dir.has("Faldrane.GBA"));

    RunResult json = runCli(dir.path(), {"show", "--json", "copied.smc"});
    ASSERT_EQ(json.status, 0) << json.err;
    for (const std::string& part :
         std::vector<std::string>{"\"headerSkip\": 512", "\"romSize\": 32768", "\"inDatabase\": true",
                                  "\"title\": \"Stored Title\"", "\"scrollOffset\": -2",
                                  "\"crc\": " + std::to_string(copiedCrc), "\"more settings 0x0005\""})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

TEST(CliShow, AMissingRomIsReportedAndTheOthersStillShown) {
    TempFolder dir;
    writeFile(dir.file("a.smc"), romBytes(1024, 33));
    RunResult r = runCli(dir.path(), {"show", "missing.smc", "a.smc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: can't open ROM missing.smc: No such file or directory\n");
    EXPECT_EQ(r.out.rfind("a.smc\n", 0), 0u) << r.out;
    EXPECT_FALSE(dir.has("faldrane.dat"));
}

// The game of every set case: in the database with PAL, bit 7 (a bit without meaning) and
// "More settings" 0x0034.
struct SetFolder {
    TempFolder dir;
    std::vector<uint8_t> rom = romBytes(400, 34);
    uint32_t crc = referenceCrc(rom);
    std::string database = datLine(crc, "Stored", 0x00340082, 0x11, 0x22, 0x33, 44, 55);
    SetFolder() {
        writeFile(dir.file("game.smc"), rom);
        writeFile(dir.file("faldrane.dat"), database);
    }
};

TEST(CliSet, CommitsAsTheEditorDoes) {
    struct Case {
        std::vector<std::string> args;
        std::string title = "Stored";
        uint32_t flags = 0x00340002; // every commit clears bits 5 to 15; PAL stays
        uint32_t extra = 0x11, address = 0x22, address2 = 0x33;
        int32_t scale = 44, offset = 55;
    };
    std::vector<Case> cases(12);
    cases[1].args = {"--offset", "010"}, cases[1].offset = 8; // leading 0: octal
    cases[2].args = {"--offset", "0x10"}, cases[2].offset = 16;
    cases[3].args = {"--offset", "-8"}, cases[3].offset = -8;
    cases[4].args = {"--scale", "12abc"}, cases[4].scale = 12;          // text behind the number is ignored
    cases[5].args = {"--more", "0x12345"}, cases[5].flags = 0x23450002; // low 16 bits only
    cases[6].args = {"--mode21", "on", "--sram", "on", "--difference", "on", "--16bit", "on"};
    cases[6].flags = 0x0034001F;
    cases[7].args = {"--extra", "0xffffffff"}, cases[7].extra = 0xFFFFFFFF;
    cases[8].args = {"--scroll-address", "0x7e0010", "--scroll-address2", "32"};
    cases[8].address = 0x7E0010, cases[8].address2 = 32;
    cases[9].args = {"--title", "New Title"}, cases[9].title = "New Title";
    cases[10].args = {"--title", std::string(40, 'x')}, cases[10].title = std::string(31, 'x');
    cases[11].args = {"--more", "0", "--extra", "4294967297"}, cases[11].flags = 0x00000002,
    cases[11].extra = 1;

    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        SetFolder f;
        std::vector<std::string> args = {"set", "game.smc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runCli(f.dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readText(f.dir.file("faldrane.dat")),
                  datLine(f.crc, c.title, c.flags, c.extra, c.address, c.address2, c.scale, c.offset));
        EXPECT_EQ(r.err, c.title.size() == 31
                             ? "faldrane-cli: warning: the title is cut to its first 31 characters\n"
                             : "");
        EXPECT_FALSE(f.dir.has("faldrane.ini"));
    }
}

TEST(CliSet, PrintsTheStoredSettings) {
    SetFolder f;
    RunResult r = runCli(f.dir.path(), {"set", "game.smc", "--sram", "on", "--scale", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "game.smc (CRC " + hex8(f.crc) +
                         ")\n"
                         "  title: Stored\n"
                         "  flags: 0x00340006 (SRAM, PAL, more settings 0x0034)\n"
                         "  extra settings: 0x00000011\n"
                         "  autoscroll: address 0x000022, address 2 0x000033, scale 100%, offset 55\n"
                         "  patches: none\n");
}

TEST(CliSet, AnUnknownGameGetsItsDefaultsFirst) {
    TempFolder dir;
    std::vector<uint8_t> rom = romBytes(32768, 35);
    writeFile(dir.file("Fresh_Game.smc"), rom);
    RunResult r = runCli(dir.path(), {"set", "Fresh_Game.smc", "--offset", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(referenceCrc(rom), "Fresh Game", 0, 0, 0, 0, 0, 5));
}

TEST(CliSet, ADatabaseThatCannotBeReadIsReportedAndLeftAlone) {
    TempFolder dir;
    writeFile(dir.file("game.smc"), romBytes(400, 36));
    fs::create_directory(dir.path() / "faldrane.dat");
    RunResult r = runCli(dir.path(), {"set", "game.smc", "--offset", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: can't read faldrane.dat: is a folder\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_directory(dir.path() / "faldrane.dat"));
}

TEST(CliSet, BadValuesChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // empty: only the prefix is checked
    };
    const Case cases[] = {
        {{"game.smc", "--scale", "abc"}, 2, "faldrane-cli: --scale: \"abc\" is not a number\n"},
        {{"game.smc", "--offset", ""}, 2, "faldrane-cli: --offset: \"\" is not a number\n"},
        {{"game.smc", "--mode21", "maybe"}, 2, ""},
        {{"missing.smc", "--offset", "1"},
         1,
         "faldrane-cli: can't open ROM missing.smc: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        SetFolder f;
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runCli(f.dir.path(), args);
        EXPECT_EQ(r.status, c.status);
        if (c.err.empty())
            EXPECT_EQ(r.err.rfind("faldrane-cli: ", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readText(f.dir.file("faldrane.dat")), f.database);
    }
}

} // namespace
} // namespace faldrane::cli::testing
