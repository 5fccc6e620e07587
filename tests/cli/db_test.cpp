// faldrane-cli db: list, remove, merge and check on small databases.
#include "cli_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace faldrane::cli::testing {
namespace {

// A database with a junk line, a duplicate CRC whose later line wins, a patch text and titles
// in several cases, not in title order.
const std::string kDatabase = datLine(0x30, "Zeta Force", 0x5) + "this line is no record\n" +
                              datLine(0x10, "alpha quest") + "\n" +
                              "00000020|Beta Racer|1|0|0|0|0|0|100=EAEA\n" +
                              datLine(0x10, "Alpha Quest II", 0x00120019, 7, 0x7E0010, 0x7E0020, 100, -8);

// Every save orders the records as the window's Sort does: by the letters a reader sees.
TEST(CliDbOrder, ASaveSortsAccentedTitlesBesideTheirPlainLetters) {
    TempFolder dir;
    // The byte 0xC3 that starts both accented letters is greater than any ASCII letter, so a plain
    // byte sort would put them behind "Zipped". The literal for the second title is split because
    // 'b' and 'e' are hex digits and would be read as part of the \x9C escape.
    writeFile(dir.file("other.dat"), datLine(0x1, "Zipped") +
                                         datLine(0x2, "\xC3\x9C"
                                                      "ber Kart") +
                                         datLine(0x3, "\xC3\x89lan") + datLine(0x4, "Dam"));
    // There is no faldrane.dat yet, so the merge creates it, and the order seen afterwards comes
    // from the save alone.
    CliRun r = runCli(dir.path(), {"db", "merge", "other.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(0x4, "Dam") + datLine(0x3, "\xC3\x89lan") +
                                                      datLine(0x2, "\xC3\x9C"
                                                                   "ber Kart") +
                                                      datLine(0x1, "Zipped"));
}

TEST(CliDbList, RecordsInFileOrderFilteredByTitle) {
    TempFolder dir;
    writeFile(dir.file("faldrane.dat"), kDatabase);
    CliRun all = runCli(dir.path(), {"db", "list"});
    ASSERT_EQ(all.status, 0) << all.err;
    // The junk and blank lines are skipped, and CRC 0x10 shows once, in the place of its later
    // line, behind 0x20. In its flags, 0x19 is 1 + 8 + 16, which gives the three named settings,
    // while the upper half 0x0012 is shown as a number. For Zeta Force, 5 is 1 + 4, Mode 21 and
    // SRAM.
    EXPECT_EQ(all.out, "CRC 0x00000030\n"
                       "  title: Zeta Force\n"
                       "  flags: 0x00000005 (Mode 21, SRAM)\n"
                       "  extra settings: 0x00000000\n"
                       "  autoscroll: address 0x000000, address 2 0x000000, scale 0%, offset 0\n"
                       "  patches: none\n"
                       "CRC 0x00000020\n"
                       "  title: Beta Racer\n"
                       "  flags: 0x00000001 (Mode 21)\n"
                       "  extra settings: 0x00000000\n"
                       "  autoscroll: address 0x000000, address 2 0x000000, scale 0%, offset 0\n"
                       "  patches: yes\n"
                       "CRC 0x00000010\n"
                       "  title: Alpha Quest II\n"
                       "  flags: 0x00120019 (Mode 21, Difference, 16 bits, more settings 0x0012)\n"
                       "  extra settings: 0x00000007\n"
                       "  autoscroll: address 0x7E0010, address 2 0x7E0020, scale 100%, offset -8\n"
                       "  patches: none\n");
    EXPECT_EQ(all.err, "");

    // The upper-case pattern has to find "Alpha Quest II", so the title filter ignores case. The
    // output is parsed before it is compared, which leaves spacing and key order free.
    CliRun json = runCli(dir.path(), {"db", "list", "--json", "QUEST"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json expected = {{"database", dir.file("faldrane.dat")},
                                     {"records",
                                      {{{"crc", 0x10},
                                        {"title", "Alpha Quest II"},
                                        {"flags",
                                         {{"word", 0x00120019},
                                          {"mode21", true},
                                          {"pal", false},
                                          {"sram", false},
                                          {"difference", true},
                                          {"sixteenBit", true},
                                          {"moreSettings", 0x12}}},
                                        {"extraSettings", 7},
                                        {"scrollAddress", 0x7E0010},
                                        {"scrollAddress2", 0x7E0020},
                                        {"scrollScale", 100},
                                        {"scrollOffset", -8},
                                        {"patched", false}}}}};
    EXPECT_EQ(nlohmann::json::parse(json.out), expected) << json.out;

    // Without a match "records" is still there as an empty array, so a reader of the JSON needs no
    // special case.
    CliRun none = runCli(dir.path(), {"db", "list", "--json", "nothing like it"});
    EXPECT_EQ(nlohmann::json::parse(none.out)["records"], nlohmann::json::array());
    EXPECT_EQ(readText(dir.file("faldrane.dat")), kDatabase); // reading changes nothing
}

TEST(CliDbList, AnotherDatabaseFileAndAMissingOne) {
    TempFolder dir;
    writeFile(dir.file("other.dat"), datLine(0x44, "Other"));
    // The option is accepted both before and after the subcommand, and both runs must list the
    // same record.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"db", "--database", "other.dat", "list"}, {"db", "list", "--database", "other.dat"}}) {
        CliRun r = runCli(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        // rfind with position 0 can match only at the start, so this is a "begins with" test that
        // leaves the rest of the listing open.
        EXPECT_EQ(r.out.rfind("CRC 0x00000044\n  title: Other\n", 0), 0u) << r.out;
    }
    CliRun missing = runCli(dir.path(), {"db", "list"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "faldrane-cli: can't read the database " + dir.file("faldrane.dat") +
                               ": No such file or directory\n");
    // A failed listing must not leave an empty database behind.
    EXPECT_FALSE(dir.has("faldrane.dat"));
}

TEST(CliDbRemove, ByCrcOrRomAndSaysWhatItRemoved) {
    TempFolder dir;
    std::vector<uint8_t> rom = patternBytes(300, 71);
    // The CRC covers all 300 bytes: the file is shorter than a 512-byte copier header, so there is
    // none to skip.
    const uint32_t romCrc = referenceCrc(rom);
    writeFile(dir.file("game.smc"), rom);
    writeFile(dir.file("faldrane.dat"), kDatabase + datLine(romCrc, "From Rom"));

    // The three items cover each way to name a record: a CRC with 0x, a ROM file whose CRC is
    // computed, and bare digits, which are read as hex, so "30" is 0x30. The output lists them in
    // the order of the arguments, not that of the file.
    CliRun r = runCli(dir.path(), {"db", "remove", "0x20", "game.smc", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    char romHex[16];
    std::snprintf(romHex, sizeof romHex, "0x%08X", romCrc);
    EXPECT_EQ(r.out, "removed CRC 0x00000020 (Beta Racer)\nremoved CRC " + std::string(romHex) +
                         " (From Rom)\nremoved CRC 0x00000030 (Zeta Force)\n");
    // Saved as a build saves: one record per CRC, in title order, junk lines gone.
    EXPECT_EQ(readText(dir.file("faldrane.dat")),
              datLine(0x10, "Alpha Quest II", 0x00120019, 7, 0x7E0010, 0x7E0020, 100, -8));

    // One not there: the others still go, and the status says so.
    CliRun again = runCli(dir.path(), {"db", "remove", "20", "10"});
    // 0x20 went in the first run, so it is missing now, yet 0x10 is still removed and the change
    // saved. That was the last record, which leaves a database without text.
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "faldrane-cli: 20: no record of CRC 0x00000020 in " + dir.file("faldrane.dat") + "\n");
    EXPECT_EQ(again.out, "removed CRC 0x00000010 (Alpha Quest II)\n");
    EXPECT_EQ(readText(dir.file("faldrane.dat")), "");
}

TEST(CliDbRemove, NothingIsWrittenUnlessSomethingGoes) {
    struct Case {
        std::vector<std::string> items;
        std::string err;
    };
    // The second case differs from a CRC that isn't found: a ROM that can't be opened stops the
    // whole command, so 0x10 stays although it exists. In the third, nine digits don't fit a
    // 32-bit CRC, so the item is taken for a file name.
    const Case cases[] = {
        {{"99"}, "faldrane-cli: 99: no record of CRC 0x00000099 in DB\n"},
        {{"10", "nosuch.smc"}, "faldrane-cli: can't open ROM nosuch.smc: No such file or directory\n"},
        {{"123456789"}, "faldrane-cli: can't open ROM 123456789: No such file or directory\n"}, // 9 digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.back());
        TempFolder dir;
        writeFile(dir.file("faldrane.dat"), kDatabase);
        std::vector<std::string> args = {"db", "remove"};
        args.insert(args.end(), c.items.begin(), c.items.end());
        CliRun r = runCli(dir.path(), args);
        EXPECT_EQ(r.status, 1);
        std::string err = c.err;
        // DB stands for the database's full path, which isn't known until the case has made its
        // folder.
        if (size_t at = err.find("DB"); at != std::string::npos) err.replace(at, 2, dir.file("faldrane.dat"));
        EXPECT_EQ(r.err, err);
        // kDatabase has a junk line, a duplicate and unsorted titles, all of which a save would
        // tidy away, so equal text proves that no save took place.
        EXPECT_EQ(readText(dir.file("faldrane.dat")), kDatabase);
    }
}

TEST(CliDbMerge, AddsWhatIsMissingAndReplacesOnlyWhenAsked) {
    const std::string mine = datLine(0x10, "Mine", 1) + datLine(0x20, "Shared", 2);
    // Against mine, 0x20 differs, 0x10 is identical and 0x30 is new. The second file then adds
    // 0x40 and brings another 0x30, which collides with the one just merged.
    const std::string theirs = datLine(0x20, "Shared Better", 3) + datLine(0x10, "Mine", 1) +
                               "00000030|Patched|0|0|0|0|0|0|10=AABB\n";
    const std::string more = datLine(0x40, "Fourth") + datLine(0x30, "Patched Again");
    struct Case {
        bool replace;
        std::string out, database;
    };
    // Five records come in, so the three counts add up to 5 in both cases. Without --replace, 0x30
    // and 0x40 are added and 0x20, 0x10 and the second 0x30 are kept out. With it, 0x20 and the
    // second 0x30 replace what was there, and only the identical 0x10 counts as kept. A
    // replacement takes the whole record: "Patched Again" has no patch text, so 10=AABB is gone.
    const Case cases[] = {
        {false, ": 2 added, 0 replaced, 3 kept\n",
         datLine(0x40, "Fourth") + datLine(0x10, "Mine", 1) + "00000030|Patched|0|0|0|0|0|0|10=AABB\n" +
             datLine(0x20, "Shared", 2)},
        {true, ": 2 added, 2 replaced, 1 kept\n",
         datLine(0x40, "Fourth") + datLine(0x10, "Mine", 1) + datLine(0x30, "Patched Again") +
             datLine(0x20, "Shared Better", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace);
        TempFolder dir;
        writeFile(dir.file("faldrane.dat"), mine);
        writeFile(dir.file("theirs.dat"), theirs);
        writeFile(dir.file("more.dat"), more);
        std::vector<std::string> args = {"db", "merge"};
        if (c.replace) args.push_back("--replace");
        // The order of the files matters: theirs.dat has to come first for its 0x30 to be the one
        // added and the one in more.dat to be the conflict.
        args.insert(args.end(), {"theirs.dat", "more.dat"});
        CliRun r = runCli(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, dir.file("faldrane.dat") + c.out);
        EXPECT_EQ(readText(dir.file("faldrane.dat")), c.database);
        // The files merged from are only read.
        EXPECT_EQ(readText(dir.file("theirs.dat")), theirs);
    }
}

TEST(CliDbMerge, IntoNoDatabaseAndFromAMissingOne) {
    TempFolder dir;
    writeFile(dir.file("theirs.dat"), datLine(0x10, "Given"));
    // The readable file is named first, yet nothing of it is saved: one source that can't be read
    // fails the whole merge before a database is created.
    CliRun missing = runCli(dir.path(), {"db", "merge", "theirs.dat", "nosuch.dat"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "faldrane-cli: can't read the database nosuch.dat: No such file or directory\n");
    EXPECT_FALSE(dir.has("faldrane.dat"));

    CliRun r = runCli(dir.path(), {"db", "merge", "theirs.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(0x10, "Given"));
    // Nothing new: the file is left as it is, even out of order.
    writeFile(dir.file("faldrane.dat"), datLine(0x20, "b") + datLine(0x10, "Given") + "junk\n");
    // The one incoming record is already there, so no save happens. The junk line shows it, as a
    // save would have dropped it.
    CliRun same = runCli(dir.path(), {"db", "merge", "theirs.dat"});
    EXPECT_EQ(same.out, dir.file("faldrane.dat") + ": 0 added, 0 replaced, 1 kept\n");
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(0x20, "b") + datLine(0x10, "Given") + "junk\n");
}

// A pattern that matches no title says so on standard error; the listing is empty, as ever.
TEST(CliDbList, APatternThatMatchesNothingSaysSo) {
    TempFolder dir;
    writeFile(dir.file("faldrane.dat"), kDatabase);
    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        CliRun r = runCli(dir.path(), json ? std::vector<std::string>{"db", "list", "--json", "xyz"}
                                              : std::vector<std::string>{"db", "list", "xyz"});
        // No match is not an error: the status stays 0, and the note goes to standard error so
        // that standard output remains valid JSON or empty text.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "faldrane-cli: no title in " + dir.file("faldrane.dat") + " contains \"xyz\"\n");
        if (json) {
            EXPECT_TRUE(nlohmann::json::parse(r.out)["records"].empty());
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
}

// db check takes folders as build does: each ROM inside tells its data's length.
TEST(CliDbCheck, TakesFoldersAsBuildDoes) {
    TempFolder dir;
    fs::create_directories(dir.path() / "roms");
    std::vector<uint8_t> rom = patternBytes(0x100, 73);
    writeFile(dir.file("roms/small.smc"), rom);
    writeFile(dir.file("roms/notes.txt"), std::string_view("passed over"));
    char crcText[16];
    std::snprintf(crcText, sizeof crcText, "%08X", referenceCrc(rom));
    // Three bytes from 0xFF reach 0xFF, 0x100 and 0x101, while the last byte of a 256-byte ROM is
    // 0xFF. The record must carry the ROM's own CRC, since that is how check finds the length to
    // measure against.
    writeFile(dir.file("faldrane.dat"), std::string(crcText) + "|Small|0|0|0|0|0|0|FF=112233\n");
    CliRun r = runCli(dir.path(), {"db", "check", "roms"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The ROM is named by its path below the folder as it was given, joined with the platform's
    // separator.
    EXPECT_NE(r.out.find(":1: the patch text writes up to offset 0x101, past the 256 bytes of " +
                         (fs::path("roms") / "small.smc").string()),
              std::string::npos)
        << r.out;
}

// The database a db command writes is an output like any other: never a database it merges
// from, another of the program's files or a ROM.
TEST(CliDbMerge, TheDatabaseWrittenIsNeverAnInputAnotherOwnFileOrARom) {
    // One folder serves all the cases, as each refused command must leave it unchanged for the
    // next.
    TempFolder dir;
    writeFile(dir.file("theirs.dat"), datLine(0x10, "Given"));
    writeFile(dir.file("faldrane.ini"), "[config]\nsavelist=1\n");
    writeFile(dir.file("game.smc"), patternBytes(1024, 73));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // In turn: the database is also a source of the merge, it is the program's settings file, and
    // it has a ROM's extension. The first two would otherwise be overwritten by a save, and the
    // refusal must come before any writing.
    const Case cases[] = {
        {{"db", "--database", "theirs.dat", "merge", "theirs.dat"},
         "the output theirs.dat is an input of the merge (theirs.dat)"},
        {{"db", "--database", "faldrane.ini", "remove", "10"},
         "the output faldrane.ini is one of Faldrane's own files (" + dir.file("faldrane.ini") + ")"},
        {{"db", "--database", "game.smc", "merge", "theirs.dat"},
         "the output game.smc is a ROM file (a name ending in .smc, .sfc, .swc, .fig or .zip)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const std::string before = dir.listingText();
        CliRun r = runCli(dir.path(), c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "faldrane-cli: " + c.err + "; nothing was written\n");
        EXPECT_EQ(dir.listingText(), before);
    }
    // The contents are compared as well, since a file can change without its name changing.
    EXPECT_EQ(readText(dir.file("faldrane.ini")), "[config]\nsavelist=1\n");
    EXPECT_EQ(readFileBytes(dir.file("game.smc")), patternBytes(1024, 73));
}

TEST(CliDbCheck, ReportsEachKindOfProblemWithItsLine) {
    TempFolder dir;
    // 0x300 bytes are a 512-byte header and 0x100 bytes of data. Both the CRC and the limit for
    // patch offsets count from behind the header.
    std::vector<uint8_t> rom = patternBytes(0x200 + 0x100, 72); // behind a copier header: 256 bytes of data
    const uint32_t crc = referenceCrc(rom.data() + 512, 0x100);
    writeFile(dir.file("small.smc"), rom);
    char crcText[16];
    std::snprintf(crcText, sizeof crcText, "%08X", crc);
    const std::string db = datLine(0x10, "Fine") +                                   // 1
                           "junk that is no record\n" +                              // 2
                           "\n" +                                                    // 3: blank, fine
                           datLine(0x10, "Fine Again") +                             // 4
                           datLine(0x20, std::string(40, 'L')) +                     // 5
                           "00000030|Bar|In Title|0|0|0|0|0|0\n" +                   // 6
                           "00000040|Short|1\n" +                                    // 7
                           std::string(crcText) + "|Small|0|0|0|0|0|0|FE=112233\n" + // 8
                           std::string(crcText) + "|Small|0|0|0|0|0|0|FE=1122\n" +   // 9: fits
                           "00000050|Nothing|0|0|0|0|0|0|zz=\n" +                    // 10
                           "00000060|Ok Patch|0|0|0|0|0|0|FFFFFF=00\n" +             // 11: ROM unknown
                           "00000070|Cafe|BAD|0|0|0|0|0|0\n";                        // 12
    writeFile(dir.file("faldrane.dat"), db);
    CliRun r = runCli(dir.path(), {"db", "check", "small.smc"});
    EXPECT_EQ(r.status, 1);
    const std::string f = dir.file("faldrane.dat") + ":";
    EXPECT_EQ(
        r.out,
        f + "2: not a record: \"junk that is no record\"\n" + f +
            "4: CRC 0x00000010 again (first on line 1); this later line is the one that counts\n" + f +
            "5: the title \"" + std::string(40, 'L') + "\" is longer than 31 characters; it is kept as \"" +
            std::string(31, 'L') + "\"\n" + f +
            "6: the flags field \"In Title\" is not a number: it and the fields after it read as 0 (a '|' "
            "in the title?)\n" +
            f + "7: no extraSettings field: it and the fields after it read as 0\n" + f +
            "8: the patch text writes up to offset 0x100, past the 256 bytes of small.smc\n" + f +
            "9: CRC 0x" + crcText + " again (first on line 8); this later line is the one that counts\n" + f +
            "10: the patch text writes nothing\n" + f +
            "12: more fields than a record has, with no patch text among them (a '|' in the title?)\n" +
            dir.file("faldrane.dat") + ": 10 records, 9 problems\n");
    // check reports problems but never repairs them in the file.
    EXPECT_EQ(readText(dir.file("faldrane.dat")), db);

    writeFile(dir.file("clean.dat"), datLine(0x10, "Fine") + "00000020|P|0|0|0|0|0|0|0=AA\n");
    // With no ROM given, the patch 0=AA has no length to be held against. A database without
    // problems gives status 0, and its path is printed as typed.
    CliRun clean = runCli(dir.path(), {"db", "--database", "clean.dat", "check"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "clean.dat: 2 records, 0 problems\n");
}

} // namespace
} // namespace faldrane::cli::testing
