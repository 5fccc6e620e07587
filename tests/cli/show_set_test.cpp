// faldrane-cli show and set: what adding would give, and the editor's commit from the
// command line.
#include "cli_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
    const std::string headerTitle = "SPACE RACE TWO       "; // the game's name in its header
    std::copy(headerTitle.begin(), headerTitle.end(), space.begin() + 0x7FC0);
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
                           "  header title: SPACE RACE TWO\n"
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

    RunResult json = runCli(dir.path(), {"show", "--json", "copied.smc", "Space_Race_Two.smc"});
    ASSERT_EQ(json.status, 0) << json.err;
    auto flags = [](uint32_t word, bool mode21, bool pal, bool sram, bool sixteenBit, int more) {
        return nlohmann::json{{"word", word},        {"mode21", mode21},    {"pal", pal},
                              {"sram", sram},        {"difference", false}, {"sixteenBit", sixteenBit},
                              {"moreSettings", more}};
    };
    const uint32_t spaceCrc = referenceCrc(space);
    const nlohmann::json expectedJson = {{"roms",
                                          {{{"rom", "copied.smc"},
                                            {"file", dir.file("copied.smc")},
                                            {"headerSkip", 512},
                                            {"romSize", 32768},
                                            {"crc", copiedCrc},
                                            {"probedFlags", flags(0, false, false, false, false, 0)},
                                            {"headerTitle", nullptr},
                                            {"inDatabase", true},
                                            {"settings",
                                             {{"crc", copiedCrc},
                                              {"title", "Stored Title"},
                                              {"flags", flags(0x00050015, true, false, true, true, 5)},
                                              {"extraSettings", 7},
                                              {"scrollAddress", 0x10},
                                              {"scrollAddress2", 0x20},
                                              {"scrollScale", 100},
                                              {"scrollOffset", -2},
                                              {"patched", false}}}},
                                           {{"rom", "Space_Race_Two.smc"},
                                            {"file", dir.file("Space_Race_Two.smc")},
                                            {"headerSkip", 0},
                                            {"romSize", 65536},
                                            {"crc", spaceCrc},
                                            {"probedFlags", flags(6, false, true, true, false, 0)},
                                            {"headerTitle", "SPACE RACE TWO"},
                                            {"inDatabase", false},
                                            {"settings",
                                             {{"crc", spaceCrc},
                                              {"title", "Space Race Two"},
                                              {"flags", flags(6, false, true, true, false, 0)},
                                              {"extraSettings", 0},
                                              {"scrollAddress", 0},
                                              {"scrollAddress2", 0},
                                              {"scrollScale", 0},
                                              {"scrollOffset", 0},
                                              {"patched", false}}}}}}};
    EXPECT_EQ(nlohmann::json::parse(json.out), expectedJson) << json.out;
    EXPECT_EQ(readText(dir.file("faldrane.dat")), database);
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
    const Case cases[] = {
        {.args = {}},
        {.args = {"--offset", "010"}, .offset = 10}, // a leading 0 is decimal here
        {.args = {"--offset", "0x10"}, .offset = 16},
        {.args = {"--offset", "-8"}, .offset = -8},
        {.args = {"--more", "0xFFFF"}, .flags = 0xFFFF0002},
        {.args = {"--mode21", "on", "--sram", "on", "--difference", "on", "--16bit", "on"},
         .flags = 0x0034001F},
        {.args = {"--extra", "0xffffffff"}, .extra = 0xFFFFFFFF},
        {.args = {"--scroll-address", "0x7e0010", "--scroll-address2", "32"},
         .address = 0x7E0010,
         .address2 = 32},
        {.args = {"--title", "New Title"}, .title = "New Title"},
        {.args = {"--title", std::string(40, 'x')}, .title = std::string(31, 'x')},
        {.args = {"--more", "0", "--extra", "-1"}, .flags = 0x00000002, .extra = 0xFFFFFFFF},
    };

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

TEST(CliSet, SeveralRomsGetTheSameOptions) {
    SetFolder f;
    std::vector<uint8_t> other = romBytes(32768, 38);
    writeFile(f.dir.file("Other_Game.smc"), other);
    RunResult r =
        runCli(f.dir.path(), {"set", "game.smc", "Other_Game.smc", "--offset", "-3", "--sram", "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Saved in title order: "Other Game" (defaults, then the options) before "Stored".
    EXPECT_EQ(readText(f.dir.file("faldrane.dat")),
              datLine(referenceCrc(other), "Other Game", 0x4, 0, 0, 0, 0, -3) +
                  datLine(f.crc, "Stored", 0x00340006, 0x11, 0x22, 0x33, 44, -3));
    EXPECT_EQ(r.out.rfind("game.smc (CRC " + hex8(f.crc) + ")\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nOther_Game.smc (CRC " + hex8(referenceCrc(other)) + ")\n"), std::string::npos)
        << r.out;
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
        {{"game.smc", "--scale", "abc"},
         2,
         "faldrane-cli: --scale: \"abc\" is not a number: \"abc\" is left over\n"},
        {{"game.smc", "--offset", ""}, 2, "faldrane-cli: --offset: \"\" is not a number\n"},
        {{"game.smc", "--scroll-address", "7E0100"},
         2,
         "faldrane-cli: --scroll-address: \"7E0100\" is not a number: \"E0100\" is left over\n"},
        {{"game.smc", "--offset", "1", "--scale", "12abc"},
         2,
         "faldrane-cli: --scale: \"12abc\" is not a number: \"abc\" is left over\n"},
        {{"game.smc", "--more", "0x12345"},
         2,
         "faldrane-cli: --more: \"0x12345\" is out of range (0x0 to 0xFFFF)\n"},
        {{"game.smc", "--extra", "4294967297"},
         2,
         "faldrane-cli: --extra: \"4294967297\" is out of range (-2147483648 to 0xFFFFFFFF)\n"},
        {{"game.smc", "--mode21", "maybe"}, 2, ""},
        {{"game.smc", "other.smc", "--title", "T"},
         2,
         "faldrane-cli: --title names one game: give it with one ROM file, not several\n"},
        {{"missing.smc", "--offset", "1"},
         1,
         "faldrane-cli: can't open ROM missing.smc: No such file or directory\n"},
        {{"game.smc", "missing.smc", "--offset", "1"},
         1,
         "faldrane-cli: can't open ROM missing.smc: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        SetFolder f;
        writeFile(f.dir.file("other.smc"), romBytes(500, 37));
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
