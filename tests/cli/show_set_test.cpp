// faldrane-cli show and set: what adding would give, and the editor's commit from the
// command line.
#include "cli_fixture.h"

#ifdef FALDRANE_HAVE_ZIP
#include "support/zip_writer.h"
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace faldrane::cli::testing {
namespace {

// Runs the show and set commands, with some db and build calls, in temporary folders and compares
// exit status, both output streams and the text of faldrane.dat with what is expected. The tests
// write ROM images of pattern bytes and often a database line made by datLine, then run the CLI
// and read the folder again. Expected CRCs come from referenceCrc over the ROM data behind any
// copier header, and hex8 puts them in the form the CLI prints. The set cases share SetFolder,
// whose stored record has bits that a commit must keep and one that it must clear.
std::string hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

TEST(CliShow, UnknownAndKnownGamesWithoutChangingAnything) {
    TempFolder dir;
    std::vector<uint8_t> space = patternBytes(65536, 31);
    putSnesHeader(space, 0x7FD0, 0x20, 3, 2);
    space[0xFFD0 + 5] = 0;
    // The 21 characters fill 0x7FC0 to 0x7FD4. The spaces at the end are padding and are expected
    // to be gone from the title shown. The default title is a different text: it comes from the
    // file name, with underscores turned into spaces.
    const std::string headerTitle = "SPACE RACE TWO       "; // the game's name in its header
    std::copy(headerTitle.begin(), headerTitle.end(), space.begin() + 0x7FC0);
    writeFile(dir.file("Space_Race_Two.smc"), space);
    // 33280 bytes: a copier header of 512 and then 32768 of data. The header counts neither for
    // the size shown nor for the CRC, which is why the reference below starts at byte 512.
    std::vector<uint8_t> copied = patternBytes(512 + 32768, 32);
    putSnesHeader(copied, 512 + 0x7FD0, 0x20, 0, 0);
    writeFile(dir.file("copied.smc"), copied);
    uint32_t copiedCrc = referenceCrc(copied.data() + 512, 32768);
    // The low half of 0x00050015 is 1 + 4 + 16: Mode 21, SRAM and 16 bits. The high half, 0x0005,
    // is the "more settings" number. The probed flags of this ROM are 0, so the output shows
    // whether stored and probed flags are kept apart.
    const std::string database = datLine(copiedCrc, "Stored Title", 0x00050015, 7, 0x10, 0x20, 100, -2);
    writeFile(dir.file("faldrane.dat"), database);

    CliRun r = runCli(dir.path(), {"show", "Space_Race_Two.smc", "copied.smc"});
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
    // The database must be the same byte for byte, and neither the settings file nor a built image
    // may appear: show only looks.
    EXPECT_EQ(readText(dir.file("faldrane.dat")), database);
    EXPECT_FALSE(dir.has("faldrane.ini"));
    EXPECT_FALSE(dir.has("Faldrane.GBA"));

    // The ROMs are named in the opposite order to the text run, so the array has to follow the
    // command line and not the titles or the database.
    CliRun json = runCli(dir.path(), {"show", "--json", "copied.smc", "Space_Race_Two.smc"});
    ASSERT_EQ(json.status, 0) << json.err;
    // The single flags are given by hand beside the word instead of being worked out from it, so a
    // bit decoded wrongly shows up as a difference. Neither game has the difference flag, so it is
    // fixed to false.
    auto flags = [](uint32_t word, bool mode21, bool pal, bool sram, bool sixteenBit, int more) {
        return nlohmann::json{{"word", word},        {"mode21", mode21},    {"pal", pal},
                              {"sram", sram},        {"difference", false}, {"sixteenBit", sixteenBit},
                              {"moreSettings", more}};
    };
    const uint32_t spaceCrc = referenceCrc(space);
    // Where the text output leaves out the header title line, the JSON has the key with null. The
    // settings of the game that is not in the database are the defaults that adding would store.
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
    // Parsed before comparing, so the order of keys and the layout of the text don't matter here.
    EXPECT_EQ(nlohmann::json::parse(json.out), expectedJson) << json.out;
    EXPECT_EQ(readText(dir.file("faldrane.dat")), database);
}

TEST(CliShow, AMissingRomIsReportedAndTheOthersStillShown) {
    TempFolder dir;
    writeFile(dir.file("a.smc"), patternBytes(1024, 33));
    CliRun r = runCli(dir.path(), {"show", "missing.smc", "a.smc"});
    // One ROM that fails sets the status to 1 even though the other is shown. Errors go to the
    // error stream, so the normal output starts directly with the ROM that could be read.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: can't open ROM missing.smc: No such file or directory\n");
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text.
    EXPECT_EQ(r.out.rfind("a.smc\n", 0), 0u) << r.out;
    EXPECT_FALSE(dir.has("faldrane.dat"));
}

// The game of every set case: in the database with PAL, bit 7 (a bit without meaning) and
// "More settings" 0x0034.
struct SetFolder {
    // The members are initialized in the order they are declared: crc is computed from rom, and
    // database is built from crc. Moving one of them above what it needs would read a member that
    // is not yet made.
    TempFolder dir;
    std::vector<uint8_t> rom = patternBytes(400, 34);
    uint32_t crc = referenceCrc(rom);
    // 0x00340082 is 0x0034 in the high half, 0x80 for bit 7 and 0x02 for PAL. The other numbers
    // all differ, so two fields swapped on the way would be noticed.
    std::string database = datLine(crc, "Stored", 0x00340082, 0x11, 0x22, 0x33, 44, 55);
    SetFolder() {
        writeFile(dir.file("game.smc"), rom);
        writeFile(dir.file("faldrane.dat"), database);
    }
};

TEST(CliSet, CommitsAsTheEditorDoes) {
    // The defaults are the record of SetFolder after a commit without options, so a case names
    // only the fields its options change.
    struct Case {
        std::vector<std::string> args;
        std::string title = "Stored";
        uint32_t flags = 0x00340002; // every commit clears bits 5 to 15; PAL stays
        uint32_t extra = 0x11, address = 0x22, address2 = 0x33;
        int32_t scale = 44, offset = 55;
    };
    // The first case has no options and still changes the file: 0x00340082 becomes 0x00340002.
    // --more replaces the whole high half, so 0xFFFF gives 0xFFFF0002 and 0 gives 0x00000002. The
    // four switches add 1, 4, 8 and 16 to the PAL bit already there, which makes 0x1F.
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
        // A new folder for each case, so that a commit never becomes the starting point of the
        // next one.
        SetFolder f;
        std::vector<std::string> args = {"set", "game.smc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = runCli(f.dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readText(f.dir.file("faldrane.dat")),
                  datLine(f.crc, c.title, c.flags, c.extra, c.address, c.address2, c.scale, c.offset));
        // The length of the expected title stands for "was cut": only the case with 40 characters
        // expects 31. A new case with a title of exactly 31 characters that is not cut would
        // wrongly expect the warning here.
        EXPECT_EQ(r.err, c.title.size() == 31
                             ? "faldrane-cli: warning: the title is cut to its first 31 characters\n"
                             : "");
        EXPECT_FALSE(f.dir.has("faldrane.ini"));
    }
}

TEST(CliSet, PrintsTheStoredSettings) {
    SetFolder f;
    // SRAM adds 4 to the cleaned flags, 0x00340002, which gives 0x00340006. Only the scale changes
    // from 44 to 100, and the offset printed beside it stays 55.
    CliRun r = runCli(f.dir.path(), {"set", "game.smc", "--sram", "on", "--scale", "100"});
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
    // One ROM is in the database and the other is not. The same options go on top of the stored
    // record for the first and on top of the defaults for the second, so scale stays 44 in one and
    // is 0 in the other.
    SetFolder f;
    std::vector<uint8_t> other = patternBytes(32768, 38);
    writeFile(f.dir.file("Other_Game.smc"), other);
    CliRun r =
        runCli(f.dir.path(), {"set", "game.smc", "Other_Game.smc", "--offset", "-3", "--sram", "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Saved in title order: "Other Game" (defaults, then the options) before "Stored".
    EXPECT_EQ(readText(f.dir.file("faldrane.dat")),
              datLine(referenceCrc(other), "Other Game", 0x4, 0, 0, 0, 0, -3) +
                  datLine(f.crc, "Stored", 0x00340006, 0x11, 0x22, 0x33, 44, -3));
    // The report follows the command line, game.smc first, although the file is saved the other
    // way round. The newline at the front of the text searched for next makes sure that the second
    // block starts on a line of its own.
    EXPECT_EQ(r.out.rfind("game.smc (CRC " + hex8(f.crc) + ")\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nOther_Game.smc (CRC " + hex8(referenceCrc(other)) + ")\n"), std::string::npos)
        << r.out;
}

TEST(CliSet, AnUnknownGameGetsItsDefaultsFirst) {
    TempFolder dir;
    std::vector<uint8_t> rom = patternBytes(32768, 35);
    writeFile(dir.file("Fresh_Game.smc"), rom);
    // Only the offset is given. The title "Fresh Game" is made from the file name, and the
    // remaining fields are the zeros of a game without probed flags.
    CliRun r = runCli(dir.path(), {"set", "Fresh_Game.smc", "--offset", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(referenceCrc(rom), "Fresh Game", 0, 0, 0, 0, 0, 5));
}

// set, db remove and db check take the ROMs build takes: folders and archives opened up, and
// files that are not ROMs refused by the same rule.
TEST(CliSet, TakesTheRomsBuildTakes) {
    TempFolder dir;
    writeFile(dir.file("notes.txt"), "some notes");
    writeFile(dir.file("empty.smc"), std::string_view());
    // Exactly the size of a copier header, so no data are left behind it. This is refused for a
    // different reason than the file of 0 bytes.
    writeFile(dir.file("header.smc"), std::vector<uint8_t>(512, 0));
    const std::vector<uint8_t> game = patternBytes(32768, 39), inner = patternBytes(32768, 40);
    fs::create_directory(dir.path() / "roms");
    writeFile(dir.file("roms/game.smc"), game);
    // The same kind of file as notes.txt, but found in a folder instead of named on the command
    // line: there it is skipped without an error, and the commands on "roms" below must succeed in
    // spite of it.
    writeFile(dir.file("roms/readme.txt"), "passed over, as build passes it over");
#ifdef FALDRANE_HAVE_ZIP
    test::writeZip(dir.file("good.zip"), {{"Inner Game.smc", inner}});
#endif
    struct Refusal {
        const char* rom;
        std::string why;
    };
    const Refusal refusals[] = {
        {"notes.txt", "notes.txt: not a SNES ROM (text file)"},
        {"empty.smc", "empty.smc: not a SNES ROM (empty file)"},
        {"header.smc", "header.smc: not a SNES ROM (nothing behind its copier header)"},
    };
    for (const Refusal& r : refusals) {
        // The three commands must give the same message for the same file. Status 1 marks a ROM
        // that is refused, where a mistake in the options gives 2.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"set", r.rom, "--sram", "on"},
                                                     {"db", "remove", r.rom},
                                                     {"db", "check", r.rom}}) {
            SCOPED_TRACE(args[0] + " " + args[1] + " " + r.rom);
            CliRun run = runCli(dir.path(), args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "faldrane-cli: " + r.why + "\n");
            // The refusal must come before anything is saved: not even a new, empty database may
            // be left behind.
            EXPECT_FALSE(dir.has("faldrane.dat"));
        }
    }
    std::vector<std::string> args = {"set", "roms", "--sram", "on"}; // flags 4: SRAM
    std::string expected = datLine(referenceCrc(game), "game", 4);
#ifdef FALDRANE_HAVE_ZIP
    args.insert(args.begin() + 2, "good.zip");
    expected += datLine(referenceCrc(inner), "Inner Game", 4); // saved in title order
#endif
    CliRun set = runCli(dir.path(), args);
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(readText(dir.file("faldrane.dat")), expected);
    CliRun check = runCli(dir.path(), {"db", "check", "roms"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // Names only the folder, so only the game in it goes. The one from the archive, where there is
    // one, must not appear in the output.
    CliRun removed = runCli(dir.path(), {"db", "remove", "roms"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "removed CRC " + hex8(referenceCrc(game)) + " (game)\n");
}

// A game whose data have the CRC 0 (512 bytes of copier header and 4 bytes that make it so) is
// stored and read back like any other: set keeps it, build finds it, db check sees a record.
TEST(CliSet, AGameOfCrcZeroIsStoredAndReadBack) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    // 512 zero bytes as the copier header, then the 4 bytes of data: 516 in all. Only those 4
    // count for the CRC.
    std::vector<uint8_t> rom(512, 0);
    for (uint8_t b : {0x9D, 0x0A, 0xD9, 0x6D})
        rom.push_back(b);
    // Everything below rests on this CRC being 0. If the bytes or the reference were changed, the
    // test stops here instead of passing with an ordinary game.
    ASSERT_EQ(referenceCrc(std::vector<uint8_t>(rom.begin() + 512, rom.end())), 0u);
    writeFile(dir.file("zero.smc"), rom);
    CliRun set = runCli(dir.path(), {"set", "zero.smc", "--title", "Zero", "--sram", "on"});
    ASSERT_EQ(set.status, 0) << set.err;
    // 0 is a real key here and must not be taken for "no record". The flags are 4 for SRAM.
    const std::string line = datLine(0, "Zero", 4);
    EXPECT_EQ(readText(dir.file("faldrane.dat")), line);
    CliRun shown = runCli(dir.path(), {"show", "zero.smc"});
    EXPECT_NE(shown.out.find("database: settings stored for this CRC\n    title: Zero\n"), std::string::npos)
        << shown.out;
    CliRun built = runCli(dir.path(), {"build", "--no-remember", "zero.smc"});
    ASSERT_EQ(built.status, 0) << built.err;
    // The same single line after the build: the game was found under CRC 0, and its record was
    // neither replaced by defaults nor added a second time.
    EXPECT_EQ(readText(dir.file("faldrane.dat")), line);
    CliRun check = runCli(dir.path(), {"db", "check"});
    EXPECT_EQ(check.status, 0) << check.out;
    // Without ROMs, db check looks at the database itself. The count of 1 shows that the line with
    // CRC 0 is read as a record and not passed over.
    EXPECT_EQ(check.out, dir.file("faldrane.dat") + ": 1 record, 0 problems\n");
}

// show as set and build: what adding gives depends on the database, so one that is there but
// cannot be read is named, not taken for an empty one.
TEST(CliSet, ADatabaseThatCannotBeReadIsReportedAndLeftAlone) {
    TempFolder dir;
    writeFile(dir.file("game.smc"), patternBytes(400, 36));
    // A folder of this name exists but can't be read as a file, whichever user runs the test.
    // Taking away read permission would not stop a privileged user.
    fs::create_directory(dir.path() / "faldrane.dat");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "game.smc", "--offset", "1"}, {"show", "game.smc"}}) {
        SCOPED_TRACE(args[0]);
        CliRun r = runCli(dir.path(), args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "faldrane-cli: can't read faldrane.dat: is a folder\n");
        // Nothing is shown for the game either: without the database, show can't tell stored
        // settings from defaults.
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(fs::is_directory(dir.path() / "faldrane.dat"));
    }
}

// A lock file that is a link is never followed: the save is refused, and the file the link
// names is not made.
TEST(CliSet, ALinkInPlaceOfTheLockFileIsRefused) {
    TempFolder dir;
    fs::create_directory(dir.path() / "work");
    const fs::path work = dir.path() / "work";
    writeFile((work / "a.smc").string(), patternBytes(400, 37));
    // The target is relative to the folder of the link, so it names "victim" beside "work". That
    // file does not exist, and opening the lock for creation through the link would make it, which
    // the check below would see.
    fs::create_symlink("../victim", work / "faldrane.dat.lock");
    CliRun r = runCli(work, {"set", "a.smc", "--sram", "on"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: can't write to " + (work / "faldrane.dat").string() +
                         ": its lock faldrane.dat.lock is a symbolic link, not a regular file\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "victim"));
    // The lock is taken before the database is written, so a refused lock leaves no database, not
    // even a partly written one.
    EXPECT_FALSE(fs::exists(work / "faldrane.dat"));
}

TEST(CliSet, BadValuesChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        // 2 for a mistake on the command line, 1 for a ROM that can't be opened.
        int status;
        std::string err; // empty: only the prefix is checked
    };
    // Some cases join a good part with a bad one: a valid --offset before a bad --scale, or
    // game.smc before a missing ROM. The good part must not be saved on its own. 4294967297 is
    // 2^32 + 1 and would become 1 if it were cut to 32 bits instead of refused.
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
         "faldrane-cli: --more: \"0x12345\" is out of range (0 to 0xFFFF)\n"},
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
        // Reads the second and third argument, so a new case needs at least three.
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        SetFolder f;
        // Present in all cases, so that the one with two ROMs and --title fails because of the
        // title and not because a file is missing.
        writeFile(f.dir.file("other.smc"), patternBytes(500, 37));
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = runCli(f.dir.path(), args);
        EXPECT_EQ(r.status, c.status);
        if (c.err.empty())
            EXPECT_EQ(r.err.rfind("faldrane-cli: ", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        // The stored flags still have bit 7, which a commit would clear. So even a save that
        // changed no setting would be noticed here.
        EXPECT_EQ(readText(f.dir.file("faldrane.dat")), f.database);
    }
}

} // namespace
} // namespace faldrane::cli::testing
