/*
 * Checks a database of per-game settings from a single line of text up to two runs sharing one
 * file. A line goes through parseLine into a GameSettings block, loadText puts blocks into an
 * index keyed by CRC, and Store and Remove change that index. On the way out saveText sorts the
 * blocks by folded title, then by CRC, and lays them out as formatLine does. Load and Save add the
 * file around this: a save first takes in what the file holds by then and refuses if an earlier
 * Load could not read it. Patch text hangs on a shared pointer, so a change made through one copy
 * of a block reaches the others.
 */
#include "store/settings_database.h"

#include "core/game_entry.h"
#include "support/file_size_limit.h"
#include "support/test_files.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace faldrane {
namespace {

using test::readFileText;
using test::TempFolder;
using test::writeFile;

// Builds a block for the tests. The title goes through setTitle, so it already has the form a
// stored title has, and romSize is not set here because the text format has no field for it.
GameSettings makeSettings(uint32_t crc, std::string_view title, uint32_t flags = 0, uint32_t extra = 0,
                          uint32_t address = 0, uint32_t address2 = 0, int32_t scale = 0, int32_t offset = 0,
                          std::optional<std::string> patch = std::nullopt) {
    GameSettings s;
    s.crc = crc;
    s.setTitle(title);
    s.flags = flags;
    s.extraSettings = extra;
    s.scrollAddress = address;
    s.scrollAddress2 = address2;
    s.scrollScale = scale;
    s.scrollOffset = offset;
    // A block without a patch keeps a null pointer, which the tests tell apart from a patch by
    // testing the pointer. With a patch, each call allocates its own string, so two blocks built
    // here never share their text.
    if (patch) s.patchText = std::make_shared<std::string>(*patch);
    return s;
}

// --- Writing one record -------------------------------------------------------------------

struct FormatCase {
    const char* name;
    GameSettings settings;
    std::string line;
};

// The CRC is padded to eight hex digits, the six numbers are upper-case hex without padding, and
// signed ones are written as their 32-bit pattern: scale 100 gives 64 and offset -8 gives
// FFFFFFF8. Patch text brings its own leading bar, so none is added before it, and a newline is
// added only when the patch does not end in one.
TEST(SettingsDatabaseFormat, WritesTheRecordLayout) {
    const FormatCase cases[] = {
        {"all fields, negative offset as two's complement",
         makeSettings(0x1A2B, "Super Game", 0x10005, 0xABC, 0x7E0010, 0x7E0012, 100, -8),
         "00001A2B|Super Game|10005|ABC|7E0010|7E0012|64|FFFFFFF8\n"},
        {"eight-digit CRC, empty title, zeros", makeSettings(0xFFFFFFFF, ""), "FFFFFFFF||0|0|0|0|0|0\n"},
        {"negative scale", makeSettings(0xDEADBEEF, "x", 0, 0, 0, 0, -1, 0),
         "DEADBEEF|x|0|0|0|0|FFFFFFFF|0\n"},
        {"spaces in the title kept", makeSettings(1, "  two  spaces "),
         "00000001|  two  spaces |0|0|0|0|0|0\n"},
        {"patch text with its newline ends the line",
         makeSettings(2, "P", 1, 0, 0, 0, 0, 0, std::string("|100=AA\n")), "00000002|P|1|0|0|0|0|0|100=AA\n"},
        {"patch text without newline gets one",
         makeSettings(3, "P", 0, 0, 0, 0, 0, 0, std::string("|100=aa,200=BB")),
         "00000003|P|0|0|0|0|0|0|100=aa,200=BB\n"},
        {"31-character title", makeSettings(4, std::string(31, 'T')),
         "00000004|" + std::string(31, 'T') + "|0|0|0|0|0|0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsDatabase::formatLine(c.settings), c.line);
    }
}

TEST(SettingsDatabaseFormat, TitleSeparatorNeverReachesTheFile) {
    GameSettings s = makeSettings(0x55, "");
    // A block whose title array was filled without setTitle.
    const char raw[] = "A|B\rC";
    // The copy includes the terminating NUL, so the title ends after five characters. A bar
    // written as it stands would end the title field early and shift the numbers behind it, and
    // that is why formatLine turns it, like the CR, into a blank.
    std::copy(std::begin(raw), std::end(raw), s.title.begin());
    EXPECT_EQ(SettingsDatabase::formatLine(s), "00000055|A B C|0|0|0|0|0|0\n");
}

// --- Reading one line ---------------------------------------------------------------------

struct ParseCase {
    const char* name;
    std::string line;
    // Whether a newline ended the line in its text. It decides if a patch read from the line ends
    // in a newline too.
    bool hadNewline;
    // When false, the return value alone is checked and the fields below are not looked at.
    bool makesRecord;
    uint32_t crc = 0;
    std::string title = {};
    std::vector<uint32_t> numbers = {0, 0, 0, 0, 0, 0}; // flags .. scrollOffset as 32-bit values
    // Expected with its leading bar, as the block holds it; nullopt means the pointer must be
    // null.
    std::optional<std::string> patch = std::nullopt;
};

// Reading goes field by field and stops at the first one that does not fit, leaving the rest at
// zero. In "1234|Tom|Jerry|1|2" the J is no hex digit, so all numbers stay 0, while in
// "1234|Tom|Bee|1|2|3|4|5|6" Bee reads as 0xBEE and the others move one place: 1, 2, 3, 4, 5, with
// the 6 left over.
TEST(SettingsDatabaseParse, ReadsFieldsByTheFormattedInputRules) {
    // Zero needs care, since a failed read also looks like 0: "00000000|Zero" makes a record, but
    // "0 is nothing" and "0x|T" do not. Prose can still make one when its first word starts with
    // hex letters, as "Bad news travels" gives CRC 0xBAD. The last bar leads a patch only if an
    // equals sign follows it, even when that bar is the one before the title, as in "1|a=b".
    const std::vector<ParseCase> cases = {
        {"written layout",
         "00001A2B|Super Game|10005|ABC|7E0010|7E0012|64|FFFFFFF8",
         true,
         true,
         0x1A2B,
         "Super Game",
         {0x10005, 0xABC, 0x7E0010, 0x7E0012, 100, 0xFFFFFFF8}},
        {"lower case, 0x prefixes, signs and blanks",
         "0x1a2b|t|0xff|abc|0X10|-8|+64| \t7",
         true,
         true,
         0x1A2B,
         "t",
         {0xFF, 0xABC, 0x10, 0xFFFFFFF8, 0x64, 7}},
        {"blanks ahead of the CRC", " \t 1A|x", true, true, 0x1A, "x"},
        {"minus CRC negates", "-1|neg", true, true, 0xFFFFFFFF, "neg"},
        {"more than 32 bits keep the low ones",
         "123456789|T|1FFFFFFFF",
         true,
         true,
         0x23456789,
         "T",
         {0xFFFFFFFF, 0, 0, 0, 0, 0}},
        {"CRC 0 as the writer lays it out",
         "00000000|Zero|1|2|3|4|5|6",
         true,
         true,
         0,
         "Zero",
         {1, 2, 3, 4, 5, 6}},
        {"CRC 0 without its bar makes no record", "0 is nothing", true, false},
        {"empty line", "", true, false},
        {"blank line", "   \t ", true, false},
        {"prose", "Hello world|1|2", true, false},
        {"a sign alone", "-|x", true, false},
        {"0x without a digit reads as 0", "0x|T", true, false},
        {"prose word of hex letters", "Bad news travels", true, true, 0xBAD, ""},
        {"hex word then fields", "Cafe|Menu|1", true, true, 0xCAFE, "Menu", {1, 0, 0, 0, 0, 0}},
        {"hex word alone", "face", false, true, 0xFACE, ""},
        {"blank before the first bar stops reading", "1234 |T|1", true, true, 0x1234, ""},
        {"40-character title cut to 31",
         "1234|" + std::string(40, 'L') + "|1|2",
         true,
         true,
         0x1234,
         std::string(31, 'L'),
         {1, 2, 0, 0, 0, 0}},
        {"title spaces kept", "1234|  spaced  |1", true, true, 0x1234, "  spaced  ", {1, 0, 0, 0, 0, 0}},
        {"empty title field, numbers read on",
         "1234||5|6|7|8|9|A",
         true,
         true,
         0x1234,
         "",
         {5, 6, 7, 8, 9, 0xA}},
        {"empty title field, patch taken",
         "1234||5|6|7|8|9|A|100=AA",
         true,
         true,
         0x1234,
         "",
         {5, 6, 7, 8, 9, 0xA},
         std::string("|100=AA\n")},
        {"empty title field then the end", "1234|", true, true, 0x1234, ""},
        {"bar inside a title shifts the fields", "1234|Tom|Jerry|1|2|3|4|5|6", true, true, 0x1234, "Tom"},
        {"bar inside a title, hex letters read on",
         "1234|Tom|Bee|1|2|3|4|5|6",
         true,
         true,
         0x1234,
         "Tom",
         {0xBEE, 1, 2, 3, 4, 5}},
        {"title read to the end takes no newline", "1234|Title", true, true, 0x1234, "Title"},
        {"blank after a bar skipped by %x", "1234|T| 1|  2", true, true, 0x1234, "T", {1, 2, 0, 0, 0, 0}},
        {"non-hex number ends the line", "1234|T|1|zz|3", true, true, 0x1234, "T", {1, 0, 0, 0, 0, 0}},
        {"ninth field with '=' is the patch",
         "1|T|0|0|0|0|0|0|1A2B=00FF,1C00=EA",
         true,
         true,
         1,
         "T",
         {0, 0, 0, 0, 0, 0},
         std::string("|1A2B=00FF,1C00=EA\n")},
        {"patch on the last line has no newline",
         "1|T|0|0|0|0|0|0|100=AA",
         false,
         true,
         1,
         "T",
         {0, 0, 0, 0, 0, 0},
         std::string("|100=AA")},
        {"ninth field without '='", "1|T|0|0|0|0|0|0|just a note", true, true, 1, "T"},
        {"eight fields: last bar leads a number", "1|T|1|2|3|4|5|6", true, true, 1, "T", {1, 2, 3, 4, 5, 6}},
        {"'=' in a title read to the end is a patch",
         "1|a=b",
         true,
         true,
         1,
         "a=b",
         {0, 0, 0, 0, 0, 0},
         std::string("|a=b\n")},
        {"NUL in the title ends the title",
         std::string("1234|A\0B|5", 10),
         true,
         true,
         0x1234,
         "A",
         {5, 0, 0, 0, 0, 0}},
        {"NUL in a number ends reading",
         std::string("1234|T|5\0|6", 11),
         true,
         true,
         0x1234,
         "T",
         {5, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with every field filled, so that anything parseLine fails to reset shows up as a
        // 7, the old title or the old patch.
        GameSettings out = makeSettings(0x99, "stale", 7, 7, 7, 7, 7, 7, std::string("|0=00"));
        bool made = SettingsDatabase::parseLine(c.line, c.hadNewline, out);
        ASSERT_EQ(made, c.makesRecord);
        // What a refused line leaves in the block is no part of the contract checked here.
        if (!made) continue;
        EXPECT_EQ(out.crc, c.crc);
        EXPECT_EQ(out.titleText(), c.title);
        // The two signed fields are compared by bit pattern, so one list of unsigned values covers
        // both: 0xFFFFFFF8 stands for an offset of -8.
        std::vector<uint32_t> numbers = {out.flags,
                                         out.extraSettings,
                                         out.scrollAddress,
                                         out.scrollAddress2,
                                         static_cast<uint32_t>(out.scrollScale),
                                         static_cast<uint32_t>(out.scrollOffset)};
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(out.romSize, 0u);
        if (c.patch) {
            ASSERT_TRUE(out.patchText);
            EXPECT_EQ(*out.patchText, *c.patch);
        } else {
            EXPECT_FALSE(out.patchText);
        }
    }
}

// Formatting and parsing have to be inverse to each other, also at the ends of the ranges:
// INT32_MIN is written as 80000000 and must come back negative. The title with bars is compared
// with what setTitle made of it, not with the literal.
TEST(SettingsDatabaseParse, WrittenLinesReadBack) {
    const GameSettings blocks[] = {
        makeSettings(0x1A2B, "Super Game", 0x10005, 0xABC, 0x7E0010, 0x7E0012, 100, -8),
        makeSettings(0x80000000, "", 0xFFFFFFFF, 1, 2, 3, INT32_MIN, INT32_MAX),
        makeSettings(7, " |pipe| ", 0, 0, 0, 0, 0, 0, std::string("|100=AA\n")),
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.titleText());
        std::string line = SettingsDatabase::formatLine(b);
        ASSERT_EQ(line.back(), '\n');
        GameSettings out;
        // parseLine takes a line without its end, so the newline is cut off and reported by the
        // flag instead. Passing false here would lose the newline at the end of the patch text.
        ASSERT_TRUE(
            SettingsDatabase::parseLine(std::string_view(line).substr(0, line.size() - 1), true, out));
        EXPECT_EQ(out.crc, b.crc);
        EXPECT_EQ(out.titleText(), b.titleText());
        EXPECT_EQ(out.flags, b.flags);
        EXPECT_EQ(out.extraSettings, b.extraSettings);
        EXPECT_EQ(out.scrollAddress, b.scrollAddress);
        EXPECT_EQ(out.scrollAddress2, b.scrollAddress2);
        EXPECT_EQ(out.scrollScale, b.scrollScale);
        EXPECT_EQ(out.scrollOffset, b.scrollOffset);
        // Stops here if just one side has a patch, as the comparison below reads through both
        // pointers.
        ASSERT_EQ(bool(out.patchText), bool(b.patchText));
        if (b.patchText) {
            EXPECT_EQ(*out.patchText, *b.patchText);
        }
    }
}

// --- Whole texts --------------------------------------------------------------------------

TEST(SettingsDatabaseText, LaterLineOfACrcWins) {
    SettingsDatabase db;
    // CRC 0x10 comes twice. The second line replaces the whole block and is not merged into the
    // first, so the patch 100=AA must be gone.
    db.loadText("00000010|First|1|0|0|0|0|0|100=AA\n"
                "00000020|Other|2|0|0|0|0|0\n"
                "00000010|Second|3|0|0|0|0|0\n");
    ASSERT_EQ(db.size(), 2u);
    const GameSettings* s = db.Find(0x10);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleText(), "Second");
    EXPECT_EQ(s->flags, 3u);
    EXPECT_FALSE(s->patchText); // the later line's lack of a patch wins too
    // Titles set the order of a save, not CRCs or the order of reading: Other (0x20) stands ahead
    // of Second (0x10).
    EXPECT_EQ(db.saveText("\n"), "00000020|Other|2|0|0|0|0|0\n"
                                 "00000010|Second|3|0|0|0|0|0\n");
}

TEST(SettingsDatabaseText, LinesWithoutARecordArePassedOver) {
    SettingsDatabase db;
    db.loadText("\n"
                "Settings for the tool\n"
                "   \n"
                "0\n"
                "0000ABCD|Kept|1|0|0|0|0|0\n"
                "Deaf ears\n");
    // The two are 0xABCD and 0xDEAF. "Deaf ears" counts because its first word is a hex number,
    // and the blank after it ends reading before there is a title.
    ASSERT_EQ(db.size(), 2u);
    EXPECT_NE(db.Find(0xABCD), nullptr);
    ASSERT_NE(db.Find(0xDEAF), nullptr);
    EXPECT_EQ(db.Find(0xDEAF)->titleText(), "");
    // The line holding just "0" must not leave a block behind under CRC 0.
    EXPECT_EQ(db.Find(0), nullptr);
}

// A game whose data have the CRC 0 is written like any other, and read back.
TEST(SettingsDatabaseText, ARecordOfCrcZeroSurvivesASaveAndALoad) {
    SettingsDatabase db;
    // The CRC is left as constructed; the expected text depends on that default being 0.
    GameSettings zero;
    zero.setTitle("Zero");
    zero.flags = FLAG_SRAM;
    db.Store(zero);
    const std::string text = db.saveText("\n");
    EXPECT_EQ(text, "00000000|Zero|4|0|0|0|0|0\n");
    SettingsDatabase again;
    again.loadText(text);
    ASSERT_NE(again.Find(0), nullptr);
    EXPECT_EQ(again.Find(0)->titleText(), "Zero");
    EXPECT_EQ(again.Find(0)->flags, FLAG_SRAM);
}

TEST(SettingsDatabaseText, CrLfReadsLikeLf) {
    const std::string lf = "0000ABCD|Game|1|2|3|4|5|6\n"
                           "00001234|Patched|0|0|0|0|0|0|100=AA,200=BB\n"
                           "00005678|To the end\n";
    // Turns each LF into CR LF, so both texts differ in nothing but their line ends.
    auto toCrLf = [](std::string_view text) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    const std::string crlf = toCrLf(lf);
    // The third line stopped after its title when read, but a save writes all fields, so six zeros
    // follow it. A CR left over from reading would show up here behind the title.
    const std::string saved = "0000ABCD|Game|1|2|3|4|5|6\n"
                              "00001234|Patched|0|0|0|0|0|0|100=AA,200=BB\n"
                              "00005678|To the end|0|0|0|0|0|0\n";

    SettingsDatabase a, b;
    a.loadText(lf);
    b.loadText(crlf);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a.saveText("\n"), b.saveText("\n"));
    ASSERT_NE(b.Find(0x1234), nullptr);
    ASSERT_TRUE(b.Find(0x1234)->patchText);
    EXPECT_EQ(*b.Find(0x1234)->patchText, "|100=AA,200=BB\n");
    EXPECT_EQ(b.Find(0x5678)->titleText(), "To the end");
    // Written back with the requested line end, the patch's newline included.
    EXPECT_EQ(a.saveText("\n"), saved);
    EXPECT_EQ(b.saveText("\r\n"), toCrLf(saved));
}

TEST(SettingsDatabaseText, SavesWithTheRequestedLineEnd) {
    SettingsDatabase db;
    db.loadText("00001234|B|0|0|0|0|0|0|100=AA\n00000001|A|0|0|0|0|0|0\n");
    // The patch is stored with a plain newline whatever the file had. A save must swap it for the
    // requested end; otherwise this one line would end differently from its neighbours.
    EXPECT_EQ(db.saveText("\r\n"), "00000001|A|0|0|0|0|0|0\r\n00001234|B|0|0|0|0|0|0|100=AA\r\n");
    EXPECT_EQ(db.saveText("\n"), "00000001|A|0|0|0|0|0|0\n00001234|B|0|0|0|0|0|0|100=AA\n");
}

TEST(SettingsDatabaseText, LoneCarriageReturnStays) {
    SettingsDatabase db;
    db.loadText("00000001|A\rB|1\n"); // a CR inside a line is a character of the title
    ASSERT_NE(db.Find(1), nullptr);
    EXPECT_EQ(db.Find(1)->titleText(), "A B"); // titles never hold line-end characters
    // The 1 behind the title shows that the CR did not split the line: the field after it was
    // still read.
    EXPECT_EQ(db.Find(1)->flags, 1u);
}

TEST(SettingsDatabaseText, CarriageReturnsBeforeTheNewlineAreLineEnd) {
    struct Case {
        const char* name;
        std::string text;
        std::string title;
        std::optional<std::string> patch;
    };
    // CRs directly before a newline belong to the line end, however many there are. Without a
    // newline behind them they stay part of the patch, and so does a CR with more text after it.
    const Case cases[] = {
        {"CR CR LF after a title", "00000001|Title\r\r\n", "Title", std::nullopt},
        {"CR CR LF after a patch", "00000001|T|0|0|0|0|0|0|9=AA\r\r\r\n", "T", std::string("|9=AA\n")},
        {"CR at the end of the text stays", "00000001|T|0|0|0|0|0|0|9=AA\r", "T", std::string("|9=AA\r")},
        {"CRs at the end of the text stay", "00000001|T|0|0|0|0|0|0|9=AA\r\r", "T", std::string("|9=AA\r\r")},
        {"CR inside the patch stays", "00000001|T|0|0|0|0|0|0|9=AA\r1=BB\r\n", "T",
         std::string("|9=AA\r1=BB\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDatabase db;
        db.loadText(c.text);
        const GameSettings* s = db.Find(1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->titleText(), c.title);
        // Both present or both absent; the comparison below reads through the pointers.
        ASSERT_EQ(bool(s->patchText), bool(c.patch));
        if (c.patch) {
            EXPECT_EQ(*s->patchText, *c.patch);
        }
        // A save and a load give the same text again, with either line end.
        for (std::string_view lineEnd : {std::string_view("\n"), std::string_view("\r\n")}) {
            // One save has to be enough to reach a stable text. A patch ending in a CR is the hard
            // case: written out as it stands ahead of the line end, that CR would be taken for
            // part of the line end by the next load, and the second save would come out shorter
            // than the first.
            std::string saved = db.saveText(lineEnd);
            SettingsDatabase again;
            again.loadText(saved);
            EXPECT_EQ(again.saveText(lineEnd), saved);
        }
    }
}

// The last line, A, sorts ahead of B on saving, so it is no longer last. Without a newline added
// behind 10=FF, the record of B would run on into the patch of A.
TEST(SettingsDatabaseText, FinalLineWithoutNewlineGetsOneOnSave) {
    SettingsDatabase db;
    db.loadText("00000002|B|0|0|0|0|0|0\n00000001|A|0|0|0|0|0|0|10=FF");
    ASSERT_TRUE(db.Find(1) && db.Find(1)->patchText);
    EXPECT_EQ(*db.Find(1)->patchText, "|10=FF");
    EXPECT_EQ(db.saveText("\n"), "00000001|A|0|0|0|0|0|0|10=FF\n00000002|B|0|0|0|0|0|0\n");
}

TEST(SettingsDatabaseText, VeryLongLineIsReadWhole) {
    // Pieces of 16,383 characters would start with "BBBB..." and read as bogus records.
    std::string patch = "|0=" + std::string(50000, 'B');
    std::string text = "00001111|Long|1|0|0|0|0|0" + patch + "\n00002222|Next|2|0|0|0|0|0\n";
    SettingsDatabase db;
    db.loadText(text);
    ASSERT_EQ(db.size(), 2u);
    // A line cut into pieces would give a piece made up of B alone, and keeping the low 32 bits of
    // that number makes this CRC.
    EXPECT_EQ(db.Find(0xBBBBBBBB), nullptr);
    ASSERT_TRUE(db.Find(0x1111) && db.Find(0x1111)->patchText);
    EXPECT_EQ(*db.Find(0x1111)->patchText, patch + "\n");
    // Long sorts before Next and both lines are already in the written layout, so the save must
    // reproduce the text byte for byte.
    EXPECT_EQ(db.saveText("\n"), text);
}

// The title keeps 31 characters, but reading has to go on at the bar that ends the
// 20,000-character field. Going on right behind the 31st would read T as the first number, stop
// there and lose all the others and the patch.
TEST(SettingsDatabaseText, LongTitleFieldIsCutButTheLineStillReads) {
    std::string text = "00000042|" + std::string(20000, 'T') + "|5|6|7|8|9|A|1=2\n";
    SettingsDatabase db;
    db.loadText(text);
    ASSERT_EQ(db.size(), 1u);
    const GameSettings* s = db.Find(0x42);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleText(), std::string(31, 'T'));
    EXPECT_EQ(s->flags, 5u);
    EXPECT_EQ(s->scrollOffset, 0xA);
    ASSERT_TRUE(s->patchText);
    EXPECT_EQ(*s->patchText, "|1=2\n");
}

TEST(SettingsDatabaseText, MatchesLineByLineReading) {
    // Many CRCs, in no order, with repeats: the index must hold, per CRC, what reading the
    // lines one after the other and letting each overwrite the last gives.
    std::mt19937 gen(7);
    std::string text;
    // Serves as the reference: assigning to a key already there overwrites it, just as a later
    // line must win in the index.
    std::map<uint32_t, std::string> expected; // CRC -> the line that wins
    for (int i = 0; i < 3000; ++i) {
        // A thousand of the draws fall on the CRCs 1 to 500, so repeats are certain. The others
        // have their lowest bit set, which keeps them from being 0.
        uint32_t crc = (i % 3 == 0) ? 1 + gen() % 500 : gen() | 1; // a third fall on few CRCs
        char line[96];
        // The title and the flags both carry the loop counter, so a block shows which line it came
        // from. Every fourth line has a patch, so a repeated CRC can gain or lose one when it is
        // overwritten.
        std::snprintf(line, sizeof line, "%08X|T%d|%X|0|0|0|0|0%s", crc, i, i, i % 4 == 0 ? "|10=AA" : "");
        text += line;
        text += '\n';
        expected[crc] = std::string(line) + "\n";
    }
    for (bool startEmpty : {true, false}) {
        SCOPED_TRACE(startEmpty ? "empty index" : "index with blocks");
        SettingsDatabase db;
        if (!startEmpty) {
            // This CRC cannot turn up in the text: it is even and far above 500, while the
            // generated ones are odd or at most 500. The block must therefore outlive the load.
            db.Store(makeSettings(0xFFFFFFFE, "Kept"));
            // Takes the smallest CRC of the text, so this block has to be overwritten by the load.
            db.Store(makeSettings(expected.begin()->first, "Replaced"));
        }
        db.loadText(text);
        // Only the Kept block comes on top; Replaced shares its CRC with a line of the text.
        ASSERT_EQ(db.size(), expected.size() + (startEmpty ? 0 : 1));
        for (const auto& [crc, line] : expected) {
            const GameSettings* s = db.Find(crc);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(SettingsDatabase::formatLine(*s), line);
        }
        if (!startEmpty) {
            ASSERT_NE(db.Find(0xFFFFFFFE), nullptr);
            EXPECT_EQ(db.Find(0xFFFFFFFE)->titleText(), "Kept");
        }
    }
}

// --- Order of a save ------------------------------------------------------------------------

// The text a save must write: the blocks in CRC order, stably sorted by compareTitles.
std::string stableSortedText(const SettingsDatabase& db) {
    std::vector<const GameSettings*> blocks;
    // Equal titles come out in CRC order only because blocks() hands them over in that order and
    // the sort below is stable. The pointers lead into the database, so it must not change while
    // they are in use.
    for (const auto& [crc, block] : db.blocks())
        blocks.push_back(&block);
    std::stable_sort(blocks.begin(), blocks.end(), [](const GameSettings* a, const GameSettings* b) {
        return compareTitles(a->titleText(), b->titleText()) < 0;
    });
    std::string text;
    for (const GameSettings* block : blocks)
        text += SettingsDatabase::formatLine(*block);
    return text;
}

// Each case stores its entries in the listed order and compares the CRCs in the order the save
// writes them. Folding goes to lower case: an underscore sorts behind "[x" but ahead of "alpha",
// which it would not do if letters were folded to upper case.
TEST(SettingsDatabaseOrder, SortsByFoldedTitleThenCrc) {
    struct Entry {
        uint32_t crc;
        const char* title;
    };
    struct OrderCase {
        const char* name;
        // Stored from left to right. The listed order often differs from the expected one, so a
        // save that merely kept the order of storing would fail.
        std::vector<Entry> entries;
        std::vector<uint32_t> crcOrder;
    };
    // Titles equal after folding fall back on the CRC, as 0x10, 0x20 and 0x30 do for the three
    // spellings of Zelda. Several cases differ only far into the title, at the 9th, 17th, 25th or
    // 31st character, so a comparison that looks at the leading characters alone is caught.
    const OrderCase cases[] = {
        {"case folded", {{1, "beta"}, {2, "Alpha"}, {3, "GAMMA"}}, {2, 1, 3}},
        {"underscore before letters, after digits and upper-case range",
         {{1, "alpha"}, {2, "_under"}, {3, "1up"}, {4, "[x"}},
         {3, 4, 2, 1}},
        {"prefix first", {{1, "Alphabet"}, {2, "Alpha"}, {3, "Alph"}}, {3, 2, 1}},
        {"empty title first", {{1, "a"}, {2, ""}}, {2, 1}},
        {"ties keep CRC order",
         {{0x30, "ZELDA"}, {0x10, "Zelda"}, {0x20, "zelda"}, {0x05, "Mario"}},
         {0x05, 0x10, 0x20, 0x30}},
        {"accented letters beside their plain ones",
         {{1, "\xC9toile"}, {2, "zz"}, {3, "\xC3\x89lan"}, {4, "Dam"}},
         {4, 3, 1, 2}},
        {"characters without a plain spelling after the letters", {{1, "\xE3\x82\xB2"}, {2, "zz"}}, {2, 1}},
        {"a long reader key told apart behind its 32nd byte",
         {{1, "\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6"
              "b"},
          {2, "\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6"
              "a"}},
         {2, 1}},
        {"not by CRC", {{0xFFFFFFFF, "A"}, {1, "B"}}, {0xFFFFFFFF, 1}},
        {"difference in the last of 31 characters",
         {{1, "abcdefghijklmnopqrstuvwxyz01234"}, {2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01233"}},
         {2, 1}},
        {"difference behind the eighth character",
         {{1, "abcdefghB"}, {2, "ABCDEFGHa"}, {3, "abcdefgh"}},
         {3, 2, 1}},
        {"difference at the 17th and 25th",
         {{1, "0123456789abcdefz"}, {2, "0123456789ABCDEF_"}, {3, "0123456789abcdef01234567"}},
         {3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDatabase db;
        for (const auto& e : c.entries)
            db.Store(makeSettings(e.crc, e.title));
        std::string text = db.saveText("\n");
        SettingsDatabase reread;
        reread.loadText(text);
        std::vector<uint32_t> order;
        // Goes from line start to line start and reads the eight digits of the CRC there. This
        // needs the text to end in a newline: without one, find gives npos, adding 1 wraps to 0,
        // and the loop would start over without end.
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
            order.push_back(static_cast<uint32_t>(std::stoul(text.substr(at, 8), nullptr, 16)));
        EXPECT_EQ(order, c.crcOrder);
        EXPECT_EQ(reread.size(), c.entries.size());
    }
}

TEST(SettingsDatabaseOrder, MatchesAStableSortWithCompareTitles) {
    // Titles from a small alphabet around the letter ranges, many of them equal after folding.
    std::mt19937 gen(11);
    // The first four characters matter most: three out of four picks are taken from them, which
    // makes titles that differ in case alone frequent. The rest lie at the edges of the letter
    // ranges or above plain ASCII.
    const std::string alphabet = "aAbB_[`{Zz0\x7F\x80\xFF \xC6\xE9";
    SettingsDatabase db;
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 31, from an empty title to the longest one a block keeps.
        std::string title(gen() % 32, ' ');
        for (char& c : title)
            c = alphabet[gen() % 4 == 0 ? gen() % alphabet.size() : gen() % 4];
        // A repeated CRC does no harm, since the expected text is built from the blocks the
        // database ends up with and not from the list of stores.
        db.Store(makeSettings(gen() | 1, title));
    }
    EXPECT_EQ(db.saveText("\n"), stableSortedText(db));
}

// A database read from a file keeps that file's order for the next save; what the save then
// writes must not depend on it.
TEST(SettingsDatabaseOrder, FileOrderAndStoresSinceGiveTheSortedText) {
    const std::string saved = "00000005|Alpha|0|0|0|0|0|0\n"
                              "00000009|beta|0|0|0|0|0|0\n"
                              "00000003|Beta|0|0|0|0|0|0\n" // not CRC order: this is read as out of order
                              "00000007|Delta|0|0|0|0|0|0|0=AA\n"
                              "00000008|Gamma|0|0|0|0|0|0\n";
    // The same five records as a save would write them: the two spellings of beta are equal after
    // folding, so 3 comes before 9.
    const std::string inOrder = "00000005|Alpha|0|0|0|0|0|0\n"
                                "00000003|Beta|0|0|0|0|0|0\n"
                                "00000009|beta|0|0|0|0|0|0\n"
                                "00000007|Delta|0|0|0|0|0|0|0=AA\n"
                                "00000008|Gamma|0|0|0|0|0|0\n";
    struct OrderCase {
        const char* name;
        std::vector<std::string> texts; // loaded one after another
        std::vector<GameSettings> stores;
    };
    // Covers the ways an order remembered from a file can go stale. Renaming 0x05 to Omega must
    // move it from first to last place, and a new BETA with CRC 0x04 belongs between the records
    // 0x03 and 0x09 that were read, not behind both.
    const OrderCase cases[] = {
        {"a saved file as it was", {inOrder}, {}},
        {"a file out of title order", {saved}, {}},
        {"new titles first, between, last and equal to one read",
         {inOrder},
         {makeSettings(0x20, "aardvark"), makeSettings(0x21, "Charlie"), makeSettings(0x22, "zulu"),
          makeSettings(0x04, "BETA"), makeSettings(0x0A, "beta")}},
        {"a block read renamed to another place", {inOrder}, {makeSettings(0x05, "Omega")}},
        {"a block read stored again unchanged, twice",
         {inOrder},
         {makeSettings(0x08, "Gamma"), makeSettings(0x08, "Gamma")}},
        {"a renamed block stored again under its old title",
         {inOrder},
         {makeSettings(0x03, "Zed"), makeSettings(0x03, "Beta")}},
        {"a later line of a CRC moves it", {inOrder + "00000005|Zebra|0|0|0|0|0|0\n"}, {}},
        {"two files read into one index",
         {inOrder, "00000001|Alpha|0|0|0|0|0|0\n00000002|Aa|0|0|0|0|0|0\n"},
         {makeSettings(0x30, "Bz")}},
        {"a file with no record, then stores",
         {"no records here\n"},
         {makeSettings(0x40, "b"), makeSettings(0x41, "a")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDatabase db;
        for (const std::string& text : c.texts)
            db.loadText(text);
        for (const GameSettings& s : c.stores)
            db.Store(s);
        // Computed from the blocks alone before anything is saved, so neither the order of the
        // file nor an earlier save can influence it.
        const std::string expected = stableSortedText(db);
        EXPECT_EQ(db.saveText("\n"), expected);
        // The same again, and from copies, which hold no file order of their own.
        EXPECT_EQ(db.saveText("\n"), expected);
        SettingsDatabase copy(db);
        EXPECT_EQ(copy.saveText("\n"), expected);
        SettingsDatabase assigned;
        // Loaded first so that the target has a file order of its own. The assignment has to drop
        // it; otherwise the save below could arrange the new blocks by an order that belonged to
        // the old ones.
        assigned.loadText(inOrder);
        assigned = db;
        // A store after the assignment must find a consistent state. The title equals that of
        // record 0x05, so where that record is still named Alpha the new one goes behind it by
        // CRC.
        assigned.Store(makeSettings(0x50, "Alpha"));
        SettingsDatabase withIt(db);
        withIt.Store(makeSettings(0x50, "Alpha"));
        EXPECT_EQ(assigned.saveText("\n"), stableSortedText(withIt));
    }
}

TEST(SettingsDatabaseOrder, RandomStoresIntoASavedFileMatchAStableSort) {
    std::mt19937 gen(23);
    const std::string alphabet = "aAbB_Zz0 ";
    auto randomTitle = [&] {
        // Titles of at most five characters from a small alphabet, so that many are equal after
        // folding and the CRC has to decide.
        std::string title(gen() % 6, ' ');
        for (char& c : title)
            c = alphabet[gen() % alphabet.size()];
        return title;
    };
    SettingsDatabase first;
    for (int i = 0; i < 300; ++i)
        first.Store(makeSettings(gen() % 1000 + 1, randomTitle()));
    SettingsDatabase db;
    // Loading a text that a save wrote gives the database an order that is already right, and the
    // stores below then disturb it.
    db.loadText(first.saveText("\n"));
    for (int step = 0; step < 200; ++step) {
        // New CRCs and CRCs already read, some keeping their title.
        uint32_t crc = gen() % 1200 + 1;
        // CRCs run up to 1200 here but to 1000 in the file, so both replacements and new records
        // come up. The title is copied into a string before Store runs, so overwriting the block
        // behind this pointer cannot spoil it.
        const GameSettings* old = db.Find(crc);
        db.Store(makeSettings(crc, old && gen() % 2 ? std::string(old->titleText()) : randomTitle()));
        // Saves in between, at steps 0, 20, 40 and so on, so that stores also hit a database that
        // has just been saved.
        if (step % 20 == 0) {
            SCOPED_TRACE(step);
            ASSERT_EQ(db.saveText("\n"), stableSortedText(db));
        }
    }
}

// --- The index ------------------------------------------------------------------------------

TEST(SettingsDatabaseIndex, StoreOverwritesEveryFieldAndFindIsExact) {
    SettingsDatabase db;
    db.loadText("00001234|Old|1|2|3|4|5|6|100=AA\n");
    ASSERT_NE(db.Find(0x1234), nullptr);
    EXPECT_EQ(db.Find(0x1235), nullptr);
    // The same digits shifted up by 16 bits: all 32 bits of the CRC have to match.
    EXPECT_EQ(db.Find(0x12340000), nullptr);

    GameSettings fresh = makeSettings(0x1234, "New", 9, 8, 7, 6, -5, -4);
    // Kept in memory only. It must survive Store even though no save writes it.
    fresh.romSize = 0x80000;
    db.Store(fresh);
    const GameSettings* s = db.Find(0x1234);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleText(), "New");
    EXPECT_EQ(s->romSize, 0x80000u);
    EXPECT_EQ(s->flags, 9u);
    EXPECT_EQ(s->extraSettings, 8u);
    EXPECT_EQ(s->scrollAddress, 7u);
    EXPECT_EQ(s->scrollAddress2, 6u);
    EXPECT_EQ(s->scrollScale, -5);
    EXPECT_EQ(s->scrollOffset, -4);
    EXPECT_FALSE(s->patchText); // the reference is overwritten too
    // Storing under a known CRC replaces the block and must not add a second one.
    EXPECT_EQ(db.size(), 1u);
}

TEST(SettingsDatabaseIndex, PatchTextIsSharedNotCopied) {
    SettingsDatabase db;
    db.loadText("00001234|Game|0|0|0|0|0|0|1a2b=00ff\n");
    // Copying a block copies the pointer and not the text, so the entry and the index hold the
    // same string.
    GameSettings entry = *db.Find(0x1234);
    ASSERT_TRUE(entry.patchText);
    EXPECT_EQ(entry.patchText.get(), db.Find(0x1234)->patchText.get());
    // A build upper-cases the entry's text in place; the save sees it.
    for (char& c : *entry.patchText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The save sees the upper-case letters although nothing was stored again in between.
    EXPECT_EQ(db.saveText("\n"), "00001234|Game|0|0|0|0|0|0|1A2B=00FF\n");
    entry.setTitle("Renamed");
    db.Store(entry);
    // Store has to take over the pointer it is given. A copied string would cut the link, and
    // later changes to the entry would no longer reach a save.
    EXPECT_EQ(db.Find(0x1234)->patchText.get(), entry.patchText.get());
}

TEST(SettingsDatabaseIndex, StoreKeepsTitlesSaveable) {
    SettingsDatabase db;
    GameSettings s = makeSettings(0x77, "");
    const char raw[] = "a|b\nc";
    // Goes around setTitle, so the bar and the newline are still in the title when Store gets it.
    // Store has to replace them itself.
    std::copy(std::begin(raw), std::end(raw), s.title.begin());
    db.Store(s);
    EXPECT_EQ(db.Find(0x77)->titleText(), "a b c");
    // Storing a block over itself keeps its title.
    db.Store(*db.Find(0x77));
    EXPECT_EQ(db.Find(0x77)->titleText(), "a b c");
}

// A removed block stays removed when a save merges another program's changes of the file back
// in, until a block of its CRC is stored again.
TEST(SettingsDatabaseIndex, RemoveDropsABlockAndRemembersItUntilStoredAgain) {
    TempFolder dir;
    const std::string path = dir.file("faldrane.dat");
    const std::string text = "00000005|Alpha|0|0|0|0|0|0\n"
                             "00000003|Beta|0|0|0|0|0|0|0=AA\n"
                             "00000008|Gamma|0|0|0|0|0|0\n";
    test::writeFile(path, text);
    SettingsDatabase db;
    ASSERT_TRUE(db.Load(path));
    db.Store(makeSettings(0x20, "Aardvark"));
    // The result tells whether a block was there: true once for a block that was loaded or stored,
    // false for the second try and for a CRC that was never known.
    EXPECT_TRUE(db.Remove(0x03));
    EXPECT_TRUE(db.Remove(0x20)); // stored since the load
    EXPECT_FALSE(db.Remove(0x03));
    EXPECT_FALSE(db.Remove(0x99));
    EXPECT_EQ(db.Find(0x03), nullptr);
    EXPECT_EQ(db.size(), 2u);
    EXPECT_EQ(db.saveText("\n"), "00000005|Alpha|0|0|0|0|0|0\n00000008|Gamma|0|0|0|0|0|0\n");

    // Another program adds a game meanwhile; the save keeps it and leaves the removed ones out.
    test::writeFile(path, text + "00000020|Aardvark|0|0|0|0|0|0\n00000009|Delta|0|0|0|0|0|0\n");
    // Saves a copy, so db stays as it was before the save for the store further down. The copy
    // must carry the memory of the removals along.
    SettingsDatabase copy(db);
    ASSERT_TRUE(copy.Save(path));
    const std::string nl(kDatabaseLineEnd);
    // Delta is new in the file and is taken in. Beta and Aardvark are in the file as well but stay
    // out, Aardvark even though the other program added it after this database had removed its
    // own.
    EXPECT_EQ(test::readFileText(path), "00000005|Alpha|0|0|0|0|0|0" + nl + "00000009|Delta|0|0|0|0|0|0" +
                                            nl + "00000008|Gamma|0|0|0|0|0|0" + nl);

    db.Store(makeSettings(0x03, "Back"));
    // The patch 0=AA of the removed Beta does not come back with the new block of the same CRC.
    EXPECT_EQ(db.saveText("\n"), "00000005|Alpha|0|0|0|0|0|0\n00000003|Back|0|0|0|0|0|0\n"
                                 "00000008|Gamma|0|0|0|0|0|0\n");
}

// --- Files ----------------------------------------------------------------------------------

TEST(SettingsDatabaseFile, LoadTellsAMissingFileFromAnUnreadableOne) {
    TempFolder dir;
    writeFile(dir.file("good.dat"), "00000001|One|0|0|0|0|0|0\n");
    std::filesystem::create_directory(dir.file("folder.dat"));
    struct Case {
        const char* name;
        std::string path;
        DatabaseLoad::Status status;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"missing", dir.file("missing.dat"), DatabaseLoad::Status::Missing, ""},
        {"a folder", dir.file("folder.dat"), DatabaseLoad::Status::Unreadable, "is a folder"},
        {"read", dir.file("good.dat"), DatabaseLoad::Status::Loaded, ""},
    };
#ifndef _WIN32
    // No one ever opens the other end, so a plain blocking open for reading would wait forever.
    // Load has to recognise the type of the file before it opens it that way.
    ASSERT_EQ(::mkfifo(dir.file("fifo.dat").c_str(), 0600), 0);
    cases.push_back({"a FIFO, never waited on", dir.file("fifo.dat"), DatabaseLoad::Status::Unreadable,
                     "is a FIFO, not a regular file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDatabase db;
        // Stored ahead of the load, to show that Load adds to the blocks already there and that a
        // failed one leaves them alone.
        db.Store(makeSettings(5, "Kept"));
        DatabaseLoad loaded = db.Load(c.path);
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_EQ(loaded.reason, c.reason);
        // True for a file that was read and for nothing else: a missing file also counts as false,
        // and only the status tells it from an unreadable one.
        EXPECT_EQ(bool(loaded), c.status == DatabaseLoad::Status::Loaded);
        EXPECT_EQ(db.size(), c.status == DatabaseLoad::Status::Loaded ? 2u : 1u); // nothing else changes
        EXPECT_EQ(db.Find(5)->titleText(), "Kept");
    }
}

TEST(SettingsDatabaseFile, AFileThatCouldNotBeReadIsNeverReplaced) {
    TempFolder dir;
    const std::string path = dir.file("faldrane.dat");
    // A folder under the file's name makes the read fail on all platforms and for all users,
    // without relying on permissions.
    std::filesystem::create_directory(path);
    SettingsDatabase db;
    ASSERT_EQ(db.Load(path).status, DatabaseLoad::Status::Unreadable);
    db.Store(makeSettings(1, "New"));
    // The folder is gone by the time of the save; the save still refuses, since the database
    // never saw what the file held.
    std::filesystem::remove(path);
    DatabaseSave saved = db.Save(path);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.status, DatabaseSave::Status::Unreadable);
    // The reason still comes from the failed load, as there is nothing left at the path that could
    // be a folder now.
    EXPECT_EQ(saved.reason, "is a folder");
    EXPECT_FALSE(std::filesystem::exists(path));

    // A file that became unreadable after a good load is not replaced either.
    SettingsDatabase other;
    // A missing file does not block a save: there is nothing that could be lost. The refusal
    // further down therefore comes from the state of the path at the time of saving.
    ASSERT_EQ(other.Load(path).status, DatabaseLoad::Status::Missing);
    other.Store(makeSettings(2, "Other"));
    std::filesystem::create_directory(path);
    saved = other.Save(path);
    EXPECT_EQ(saved.status, DatabaseSave::Status::Unreadable);
    EXPECT_EQ(saved.reason, "is a folder");
    EXPECT_TRUE(std::filesystem::is_directory(path));

    // A later load that reads the file lifts the refusal.
    std::filesystem::remove(path);
    // Finding no file is enough to lift the refusal. The block stored before is still there and is
    // what the save then writes.
    ASSERT_EQ(db.Load(path).status, DatabaseLoad::Status::Missing);
    EXPECT_TRUE(db.Save(path));
    EXPECT_EQ(readFileText(path), "00000001|New|0|0|0|0|0|0" + std::string(kDatabaseLineEnd));
}

// Two runs that read the same file, each storing its own changes, save one after the other.
TEST(SettingsDatabaseFile, SaveKeepsWhatAnotherRunSavedMeanwhile) {
    TempFolder dir;
    const std::string path = dir.file("faldrane.dat");
    const std::string nl(kDatabaseLineEnd);
    writeFile(path, "00000001|Alpha|0|0|0|0|0|0" + nl + "00000002|Beta|0|0|0|0|0|0|10=aa" + nl +
                        "00000003|Gamma|0|0|0|0|0|0" + nl);
    SettingsDatabase first, second;
    ASSERT_TRUE(first.Load(path));
    ASSERT_TRUE(second.Load(path));

    first.Store(makeSettings(4, "Delta"));     // new
    first.Store(makeSettings(1, "Alpha One")); // changed
    first.Store(*first.Find(3));               // stored again unchanged
    // After this the file holds Alpha One and Delta, while the second index still has the old
    // Alpha and knows nothing of CRC 4.
    ASSERT_TRUE(first.Save(path));

    second.Store(makeSettings(5, "Epsilon"));   // new
    second.Store(makeSettings(3, "Gamma Two")); // changed where the first run stored it unchanged
    // A patch text changed through a block that shares it: a change of this run too.
    GameSettings patched = *second.Find(2);
    // Nothing is stored here, so the save can find this change only by comparing the text with
    // what was loaded, not by keeping a list of stores.
    for (char& c : *patched.patchText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(second.Save(path));
    // Records 1 and 4 come from the first run, 2, 3 and 5 from the second. The order is by title
    // again, which puts Epsilon ahead of Gamma Two.
    const std::string both = "00000001|Alpha One|0|0|0|0|0|0" + nl + "00000002|Beta|0|0|0|0|0|0|10=AA" + nl +
                             "00000004|Delta|0|0|0|0|0|0" + nl + "00000005|Epsilon|0|0|0|0|0|0" + nl +
                             "00000003|Gamma Two|0|0|0|0|0|0" + nl;
    EXPECT_EQ(readFileText(path), both);
    // The second index now holds the file as written, so its next save adds only its changes.
    EXPECT_EQ(second.size(), 5u);
    ASSERT_NE(second.Find(4), nullptr);

    // Both change the same record: the later save wins; the first run's other records stay.
    first.Store(makeSettings(5, "From the first"));
    second.Store(makeSettings(5, "From the second"));
    // The first run still holds the old Gamma but never changed it, so this save has to take over
    // Gamma Two from the file instead of putting the old title back.
    ASSERT_TRUE(first.Save(path));
    ASSERT_TRUE(second.Save(path));
    SettingsDatabase reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.size(), 5u);
    EXPECT_EQ(reread.Find(5)->titleText(), "From the second");
    EXPECT_EQ(reread.Find(3)->titleText(), "Gamma Two");
    EXPECT_EQ(reread.Find(1)->titleText(), "Alpha One");
}

TEST(SettingsDatabaseFile, LoadReadsBinaryAndTranslatesLineEnds) {
    TempFolder dir;
    std::string path = dir.file("faldrane.dat");
    writeFile(path, "00000001|One|1|0|0|0|0|0\r\n00000002|Two|2|0|0|0|0|0|5=AA\r\n");
    SettingsDatabase db;
    ASSERT_TRUE(db.Load(path));
    ASSERT_EQ(db.size(), 2u);
    EXPECT_EQ(db.Find(1)->titleText(), "One");
    // The CR LF of the file is gone and the patch ends in a plain newline, the one form blocks use
    // in memory on all platforms.
    EXPECT_EQ(*db.Find(2)->patchText, "|5=AA\n");
}

TEST(SettingsDatabaseFile, SaveWritesThePlatformLineEndAndReadsBack) {
    TempFolder dir;
    std::string path = dir.file("faldrane.dat");
    SettingsDatabase db;
    // Stored first but sorted last, and with a negative offset, so order and sign both have to
    // survive the trip through the file.
    db.Store(makeSettings(0x20, "Second", 0, 0, 0, 0, 100, -8));
    db.loadText("00000010|First|0|0|0|0|0|0|1=FF\n");
    ASSERT_TRUE(db.Save(path));
    std::string expected = "00000010|First|0|0|0|0|0|0|1=FF" + std::string(kDatabaseLineEnd) +
                           "00000020|Second|0|0|0|0|64|FFFFFFF8" + std::string(kDatabaseLineEnd);
    EXPECT_EQ(readFileText(path), expected);
    // The lock file next to the database stays behind after a save; that is expected and no
    // leftover.
    EXPECT_EQ(dir.listingText(), "faldrane.dat\nfaldrane.dat.lock\n"); // no temporary file left

    SettingsDatabase again;
    ASSERT_TRUE(again.Load(path));
    // Called without an argument, saveText uses the same line end as Save, so the two texts can be
    // compared directly.
    EXPECT_EQ(again.saveText(), expected);
    EXPECT_EQ(again.Find(0x20)->scrollOffset, -8);
    EXPECT_EQ(again.Find(0x20)->scrollScale, 100);
}

TEST(SettingsDatabaseFile, SaveReplacesAnEarlierFileWhole) {
    TempFolder dir;
    std::string path = dir.file("faldrane.dat");
    // Much longer than the text that replaces it, so a file overwritten in place without being
    // shortened would still end in x. It holds no record either, so the merge has nothing to keep.
    writeFile(path, std::string(10000, 'x'));
    SettingsDatabase db;
    db.Store(makeSettings(1, "A"));
    ASSERT_TRUE(db.Save(path));
    EXPECT_EQ(readFileText(path), "00000001|A|0|0|0|0|0|0" + std::string(kDatabaseLineEnd));
}

TEST(SettingsDatabaseFile, SaveFailureReportsFalseAndKeepsTheOldFile) {
    TempFolder dir;
    SettingsDatabase db;
    db.Store(makeSettings(1, "A"));
    // The parent folder does not exist. The save must fail and not create it, which the next check
    // confirms.
    EXPECT_FALSE(db.Save(dir.file("no such folder/faldrane.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no such folder")));

    std::filesystem::create_directory(dir.file("taken"));
    writeFile(dir.file("taken/inside"), "keep");
    EXPECT_FALSE(db.Save(dir.file("taken"))); // the target is a folder
    EXPECT_EQ(readFileText(dir.file("taken/inside")), "keep");
    // The lock file is created before the save finds out that the target is a folder, so it is
    // there even after a failure. A temporary file must not be.
    EXPECT_EQ(dir.listingText(), "taken\ntaken.lock\n");
}

#ifndef _WIN32
TEST(SettingsDatabaseFile, ReadOnlyFolderTakesAWritableFileInPlace) {
    TempFolder dir;
    std::string path = dir.file("faldrane.dat");
    writeFile(path, "00000009|Old|0|0|0|0|0|0\n");
    // The file is anyone's to write; the folder no one's but its owner's, and not even that
    // where the owner runs the save itself.
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(::geteuid() == 0 ? 0755 : 0555));
    // The file may still be written, just not replaced: it is written where it is.
    const int saved = test::asUnprivileged([&] {
        SettingsDatabase db;
        if (!db.Load(path)) return 2;
        db.Store(makeSettings(1, "New"));
        return db.Save(path) ? 0 : 1;
    });
    // Gives the owner the folder back before the checks, so they can list it and the temporary
    // folder can be removed, even when the save failed.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(readFileText(path), "00000001|New|0|0|0|0|0|0\n00000009|Old|0|0|0|0|0|0\n");
    // No lock file this time, since the folder takes no new files. The save has to manage without
    // one.
    EXPECT_EQ(dir.listingText(), "faldrane.dat\n");
}

TEST(SettingsDatabaseFile, FullDiskDuringSaveKeepsTheOldFile) {
    // A file size limit makes the writes fail the way a full disk does, whoever runs the test.
    TempFolder dir;
    std::string path = dir.file("faldrane.dat");
    const std::string old = "00000009|Old|0|0|0|0|0|0\n";
    writeFile(path, old);
    SettingsDatabase db;
    // Each record takes 46 bytes, so the text comes to 92,000 bytes, far beyond the limit of 4096
    // set below. The writes therefore fail part of the way through and not at the start.
    for (uint32_t crc = 1; crc <= 2000; ++crc)
        db.Store(makeSettings(crc, "A fairly long title here"));
    ASSERT_GT(db.saveText().size(), 4096u);

    // Starts as true, so the check below passes only if the save really reported a failure. It is
    // declared outside the block so that the checks run after the limit has ended.
    bool saveResult = true;
    {
        test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        saveResult = bool(db.Save(path));
    }

    EXPECT_FALSE(saveResult);
    // The old file was never loaded, but it has to stay untouched: new text may replace it only
    // once it has been written in full.
    EXPECT_EQ(readFileText(path), old);
    EXPECT_EQ(dir.listingText(), "faldrane.dat\nfaldrane.dat.lock\n"); // the partial temporary file is gone
}
#endif

} // namespace
} // namespace faldrane
