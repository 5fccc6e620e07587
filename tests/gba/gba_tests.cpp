// Images run in mGBA: the menu, its navigation, the game screen, damaged images and override
// graphics, judged by reading the frame buffer.

#include "gba_runner.h"
#include "image_fixture.h"
#include "png_file.h"
#include "test_graphics.h"

#include "assets/builtin_pieces.h"
#include "core/game_entry.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace faldrane::gba {
namespace {

constexpr int kBootFrames = 20;
// The menu: the position line, 6 rows of 28 cells of 8 x 16 from (8, 51), the hint line.
constexpr int kTextX = 8;
constexpr int kPositionY = 41;
constexpr int kRowsY = 51;
constexpr int kMenuRows = 6;
constexpr int kCells = 28;
constexpr int kHintY = 149;
// The game screen: two title lines from (8, 8), settings lines every 10 pixels from y 44, the
// notes from y 124.
constexpr int kInfoY = 44;
constexpr int kNotesY = 124;
// The plain screen: the reason centred at y 64, "A: CONTINUE" at y 80.
constexpr int kReasonY = 64;

int rowY(int row) {
    return kRowsY + 16 * row;
}

// The program's palette for titles when font.pal cannot be used.
std::array<uint16_t, 16> fallbackFontPalette() {
    std::array<uint16_t, 16> p{};
    for (int i = 0; i < 16; i++)
        p[i] = static_cast<uint16_t>(i == 1   ? kColourText
                                     : i == 2 ? 0
                                              : (2 * i) | (2 * i) << 5 | (2 * i) << 10);
    return p;
}

// Reads the screens drawn with one font.
struct Reader {
    std::vector<CellGlyph> title, text = smallGlyphs(kColourText), hint = smallGlyphs(kColourHint);

    explicit Reader(const MenuGraphics& g) : title(titleGlyphs(&g, g.fontPalette)) {}
    explicit Reader(std::vector<CellGlyph> titleFont) : title(std::move(titleFont)) {}

    std::string row(const Frame& f, int r) const { return readCells(f, title, kTextX, rowY(r), kCells); }
    std::string positionLine(const Frame& f) const { return readCells(f, text, kTextX, kPositionY, kCells); }
    std::string position(const Frame& f) const {
        std::string line = positionLine(f);
        return line.substr(line.find_last_of(' ') + 1);
    }
    std::string hintLine(const Frame& f) const {
        std::string line = readCells(f, hint, kTextX, kHintY, kCells);
        return line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    }
    std::string gameTitle(const Frame& f, int line) const {
        return readCells(f, title, kTextX, 8 + 16 * line, kCells);
    }
    std::string info(const Frame& f, int line) const {
        return readCells(f, text, kTextX, kInfoY + 10 * line, kCells);
    }
    std::string note(const Frame& f, int y) const { return readCells(f, hint, kTextX, kNotesY + y, kCells); }
    // Text centred on the screen: the longest length that reads whole.
    std::string centred(const Frame& f, int y) const {
        for (int length = 30; length > 0; length--) {
            std::string read = readCells(f, text, 120 - 4 * length, y, length);
            if (static_cast<int>(read.size()) == length && read.front() != ' ' &&
                read.find('?') == std::string::npos)
                return read;
        }
        return "?";
    }
};

// The menu row behind which the highlight bar lies: -1 for none, -2 for more than one.
int highlightedRow(const Frame& frame) {
    int found = -1;
    for (int row = 0; row < kMenuRows; row++)
        if (frame.pixel(5, rowY(row) + 8) == rgbFrom555(kColourBar) &&
            frame.pixel(234, rowY(row) + 1) == rgbFrom555(kColourBar)) {
            if (found >= 0) return -2;
            found = row;
        }
    return found;
}

bool uniform(const Frame& frame) {
    for (size_t i = 3; i < frame.rgb.size(); i++)
        if (frame.rgb[i] != frame.rgb[i % 3]) return false;
    return true;
}

std::string hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::vector<TestGame> numberedGames(int n, uint32_t fileBytes = 64) {
    std::vector<TestGame> games;
    for (int i = 1; i <= n; i++) {
        char title[16];
        std::snprintf(title, sizeof title, "GAME %03d", i);
        games.push_back({.title = title, .fileBytes = fileBytes});
    }
    return games;
}

class GbaTest : public ::testing::Test {
  protected:
    MenuGraphics graphics = makeTestGraphics();
    Reader read{graphics};
    ImageMaker maker{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    GbaRunner gba;

    void boot(const std::vector<TestGame>& games) {
        std::optional<std::string> image = maker.build(games, graphics);
        ASSERT_TRUE(image) << "the core library wrote no image";
        ASSERT_TRUE(gba.load(*image));
        gba.run(kBootFrames);
    }
    void bootFile(const std::string& image) {
        ASSERT_TRUE(gba.load(image));
        gba.run(kBootFrames);
    }
    void press(uint32_t keys) { gba.press(keys, 2); }
    Frame frame() const { return gba.frame(); }
};

std::vector<TestGame> threeGames() {
    return {
        {.title = "Space Race Two", .fileBytes = 1536},
        {.title = "ZERO SIZE", .fileBytes = 510, .flags = FLAG_MODE21 | FLAG_SRAM | 0x00120000u},
        {.title = "third (v1.1)",
         .fileBytes = 32769,
         .flags = FLAG_PAL | FLAG_DIFFERENCE | FLAG_16BIT,
         .scrollAddress = 0x7E1234,
         .scrollAddress2 = 0x1F002,
         .scrollPercent = 150,
         .scrollOffset = -12,
         .extraSettings = 0xDEADBEEF},
    };
}

TEST(EmulatorImage, HeaderIsWellFormedAndTheSizeIsWhole) {
    std::span<const uint8_t> bin = builtinPieces().emulator;
    ASSERT_GE(bin.size(), 0xC0u);
    EXPECT_EQ(bin.size() % 4, 0u);
    EXPECT_EQ(bin[3], 0xEA) << "entry branch";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bin[0xA0]), 12),
              std::string("FALDRANE\0\0\0\0", 12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bin[0xAC]), 6), "BFLE00") << "game and maker code";
    EXPECT_EQ(bin[0xB2], 0x96);
    int sum = 0;
    for (size_t i = 0xA0; i <= 0xBC; i++)
        sum += bin[i];
    EXPECT_EQ(bin[0xBD], static_cast<uint8_t>(-sum - 0x19)) << "complement check";
}

TEST(TestGraphics, GlyphsAreDistinctAndTheEncoderRoundTrips) {
    MenuGraphics g = makeTestGraphics();
    EXPECT_EQ(lz77Decode(g.pictureBlock()), g.picture);
    EXPECT_EQ(lz77Decode(g.fontBlock()), g.font);
    std::vector<uint8_t> runs(1000, 0x55);
    runs[500] = 1;
    EXPECT_EQ(lz77Decode(lz77Encode(runs)), runs);
    EXPECT_EQ(lz77Decode(lz77Encode(runs, true)), runs);
    EXPECT_LT(lz77Encode(runs).size(), 200u) << "references are used (literals alone take 1,129 bytes)";
    // With distance 1 allowed a run is one literal and references to it.
    std::vector<uint8_t> stream = lz77Encode(runs, true);
    EXPECT_EQ(stream[4] & 0x40, 0x40) << "the second token refers back";
    EXPECT_EQ(stream[6] & 0x0F, 0);
    EXPECT_EQ(stream[7], 0) << "distance 1";
    // Every title glyph the tests read by differs from every other, or is blank.
    std::vector<CellGlyph> glyphs = titleGlyphs(&g, g.fontPalette);
    for (size_t a = 0; a < glyphs.size(); a++)
        for (size_t b = a + 1; b < glyphs.size(); b++)
            EXPECT_NE(glyphs[a].pixels, glyphs[b].pixels) << glyphs[a].code << " and " << glyphs[b].code;
}

// A letter of the built-in font as a grid of dots: the font draws each dot as 2 x 2 pixels,
// the menu, narrowed to 8 columns, as 1 x 2. A dot is set where both its rows show the letter's
// fill (the colours brighter than mid grey: not the outline, not the shadow).
using Dots = std::vector<std::string>;
Dots dotsOf(const std::function<bool(int, int)>& fill, int left, int top, int dotWidth) {
    Dots dots;
    for (int y = top; y + 1 < kCell; y += 2) {
        std::string row;
        for (int x = left; x < kCell; x += dotWidth) {
            auto rowHas = [&](int py) { return fill(x, py) || (dotWidth == 2 && fill(x + 1, py)); };
            row += rowHas(y) && rowHas(y + 1) ? '#' : '.';
        }
        dots.push_back(row);
    }
    return dots;
}

bool brighterThanGrey(uint32_t rgb) {
    return (rgb >> 16) + (rgb >> 8 & 0xFF) + (rgb & 0xFF) > 3 * 128;
}

// Every letter of the built-in font keeps its dots as the menu shows it, narrowed to 8 columns,
// and no two glyphs are the same: not two letters as the menu shows them, not two of all the
// glyphs the menu makes for the codes 32 to 126 and the box.
TEST(BuiltinFont, EveryGlyphKeepsItsDotsAndNoTwoAreTheSame) {
    const BuiltinPieces& pieces = builtinPieces();
    std::optional<MenuGraphics> builtin =
        unpackGraphics(pieces.backgroundBin, pieces.backgroundPal, pieces.fontBin, pieces.fontPal);
    ASSERT_TRUE(builtin);
    const std::vector<CellGlyph> shown = titleGlyphs(&*builtin, builtin->fontPalette);
    ASSERT_EQ(shown.size(), 96u);
    auto fontFill = [&](int code) {
        return [&, code](int x, int y) {
            int index = x < kCell ? builtin->glyphPixel(code, x, y) : 0;
            return index != 0 && brighterThanGrey(rgbFrom555(builtin->fontPalette[index]));
        };
    };
    auto shownFill = [&](int code) {
        return [&, code](int x, int y) {
            int64_t rgb = x < 8 ? shown[code - ' '].pixels[y * 8 + x] : -1;
            return rgb >= 0 && brighterThanGrey(static_cast<uint32_t>(rgb));
        };
    };
    // The codes the font draws, and where their letters begin, drawn and shown.
    std::vector<int> letters;
    int fontLeft = kCell, fontTop = kCell, shownLeft = 8, shownTop = kCell;
    for (int code = '!'; code < kBoxCode; code++)
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++)
                if (fontFill(code)(x, y)) {
                    if (letters.empty() || letters.back() != code) letters.push_back(code);
                    fontLeft = std::min(fontLeft, x);
                    fontTop = std::min(fontTop, y);
                }
    for (int code : letters)
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < 8; x++)
                if (shownFill(code)(x, y)) {
                    shownLeft = std::min(shownLeft, x);
                    shownTop = std::min(shownTop, y);
                }
    ASSERT_GE(letters.size(), 26u + 10u);

    std::map<int, Dots> drawn, seen;
    for (int code : letters) {
        drawn[code] = dotsOf(fontFill(code), fontLeft, fontTop, 2);
        seen[code] = dotsOf(shownFill(code), shownLeft, shownTop, 1);
        seen[code].resize(drawn[code].size());
        for (std::string& row : seen[code])
            row.resize(drawn[code][0].size(), '.');
        EXPECT_EQ(seen[code], drawn[code]) << static_cast<char>(code) << " as the menu shows it";
    }
    int pairs = 0;
    for (size_t a = 0; a < letters.size(); a++)
        for (size_t b = a + 1; b < letters.size(); b++, pairs++)
            EXPECT_NE(seen[letters[a]], seen[letters[b]])
                << static_cast<char>(letters[a]) << " and " << static_cast<char>(letters[b]);
    for (size_t a = 0; a < shown.size(); a++)
        for (size_t b = a + 1; b < shown.size(); b++)
            EXPECT_NE(shown[a].pixels, shown[b].pixels) << shown[a].code << " and " << shown[b].code;
    ::testing::Test::RecordProperty("letter_pairs", pairs);
}

TEST_F(GbaTest, MenuListsTheTitlesInImageOrder) {
    boot(threeGames());
    Frame f = frame();
    EXPECT_EQ(read.row(f, 0), "SPACE RACE TWO");
    EXPECT_EQ(read.row(f, 1), "ZERO SIZE");
    EXPECT_EQ(read.row(f, 2), "THIRD (V1.1)");
    for (int row = 3; row < kMenuRows; row++)
        EXPECT_EQ(read.row(f, row), "") << row;
    EXPECT_EQ(read.positionLine(f), "A: OPEN  L/R: PAGE       1/3");
    EXPECT_EQ(read.hintLine(f), "SELECT+UP/DOWN: FIRST/LAST");
    EXPECT_EQ(highlightedRow(f), 0);
    // The picture above the panel.
    EXPECT_EQ(pictureDifferences(f, graphics, 0, 38), 0);
}

TEST_F(GbaTest, DownMovesTheSelectionAndAOpensThatGame) {
    boot(threeGames());
    press(KeyDown);
    EXPECT_EQ(highlightedRow(frame()), 1);
    EXPECT_EQ(read.position(frame()), "2/3");
    press(KeyA);
    Frame f = frame();
    EXPECT_EQ(read.gameTitle(f, 0), "ZERO SIZE");
    EXPECT_EQ(read.note(f, 22), "B: BACK");
    // A plain panel with 4 pixels of margin over the picture.
    EXPECT_EQ(f.pixel(4, 4), rgbFrom555(kColourPanel));
    EXPECT_EQ(f.pixel(235, 155), rgbFrom555(kColourPanel));
    EXPECT_EQ(pictureDifferences(f, graphics, 0, 4), 0);
    press(KeyB);
    f = frame();
    EXPECT_EQ(read.row(f, 0), "SPACE RACE TWO");
    EXPECT_EQ(highlightedRow(f), 1) << "B returns to the menu at the same game";
}

// The game screen of each of the three games: every setting as the window shows it.
TEST_F(GbaTest, GameScreenShowsTheSettingsAsEntered) {
    boot(threeGames());
    const std::vector<WrittenGame>& written = maker.written();
    ASSERT_EQ(written.size(), 3u);
    struct Case {
        int downs;
        std::vector<std::string> lines; // behind the size and CRC line
    };
    const Case cases[] = {
        {0,
         {"MODE 21 NO    SRAM NO", "PAL NO        16 BITS NO", "AUTOSCROLL 0x000000",
          "DIFFERENCE NO 0x000000", "SCALE 0%      OFFSET 0", "MORE SETTINGS 0x0000",
          "EVEN MORE 0x00000000"}},
        {1,
         {"MODE 21 YES   SRAM YES", "PAL NO        16 BITS NO", "AUTOSCROLL 0x000000",
          "DIFFERENCE NO 0x000000", "SCALE 0%      OFFSET 0", "MORE SETTINGS 0x0012",
          "EVEN MORE 0x00000000"}},
        {2,
         {"MODE 21 NO    SRAM NO", "PAL YES       16 BITS YES", "AUTOSCROLL 0x7e1234",
          "DIFFERENCE YES 0x01f002", "SCALE 150%    OFFSET -12", "MORE SETTINGS 0x0000",
          "EVEN MORE 0xdeadbeef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downs);
        for (int i = 0; i < c.downs; i++)
            press(KeyDown);
        press(KeyA);
        Frame f = frame();
        const WrittenGame& game = written[c.downs];
        EXPECT_EQ(read.gameTitle(f, 0), game.title);
        std::string size = "SIZE " + std::to_string(game.romSize / 1024) + "k";
        size.resize(14, ' ');
        EXPECT_EQ(read.info(f, 0), size + "CRC " + hex8(game.crc));
        for (size_t r = 0; r < c.lines.size(); r++)
            EXPECT_EQ(read.info(f, 1 + static_cast<int>(r)), c.lines[r]);
        EXPECT_EQ(read.note(f, 0), "A: START");
        press(KeyB);
        for (int i = 0; i < c.downs; i++)
            press(KeyUp);
    }
    // The sizes step the program from header to header: a copier header skipped, an empty
    // body, fill bytes.
    EXPECT_EQ(written[0].romSize, 1024u);
    EXPECT_EQ(written[1].romSize, 0u);
    EXPECT_EQ(written[2].romSize, 32772u);
}

// The percent typed, back from the header's p * 256 / 100.
TEST_F(GbaTest, ScaleShowsThePercentTyped) {
    std::vector<TestGame> games;
    for (int p : {1, 33, 100, 8388607})
        games.push_back({.title = "P" + std::to_string(p), .scrollPercent = p});
    boot(games);
    for (int p : {1, 33, 100, 8388607}) {
        press(KeyA);
        std::string line = read.info(frame(), 5);
        EXPECT_EQ(line.substr(0, line.find("  ")), "SCALE " + std::to_string(p) + "%");
        press(KeyB);
        press(KeyDown);
    }
}

// Holding Down moves once at once, after 18 frames every 4 frames, after 8 repeats every 2,
// after 16 more every frame, and stops at the last game.
TEST_F(GbaTest, HeldKeysRepeatAndSpeedUp) {
    boot(numberedGames(40));
    struct Case {
        int frames;
        int moves;
    };
    for (Case c : {Case{1, 1}, Case{18, 1}, Case{19, 2}, Case{22, 2}, Case{23, 3}, Case{50, 9}, Case{51, 10},
                   Case{81, 25}, Case{84, 27}, Case{200, 39}}) {
        SCOPED_TRACE(c.frames);
        gba.run(c.frames, KeyDown);
        gba.run(2);
        EXPECT_EQ(read.position(frame()), std::to_string(1 + c.moves) + "/40");
        press(KeySelect | KeyUp);
        ASSERT_EQ(read.position(frame()), "1/40");
    }
}

// 2,000 games with titles longer than a row: a held key moves once a frame at full speed, as it
// does with few short titles (a row a frame, 10 pages a second; L/R a page a frame); the keys
// and the position share the line at four digits.
TEST_F(GbaTest, TwoThousandGamesAreMovedThroughAtFullSpeed) {
    std::vector<TestGame> games;
    for (int i = 1; i <= 2000; i++) {
        char title[40];
        std::snprintf(title, sizeof title, "%s RACING CHAMPIONSHIP %04d", i < 100 ? "ALPHA" : "BRAVO", i);
        games.push_back({.title = title, .fileBytes = 64});
    }
    std::optional<std::string> image = maker.build(games, graphics);
    ASSERT_TRUE(image);
    struct Hold {
        uint32_t keys;
        int frames;
        int selected; // behind 1 + 8 + 16 + (frames - 82) moves: rows, or pages with R; Up goes round
    };
    for (Hold h :
         {Hold{KeyDown, 120, 64}, Hold{KeyDown, 300, 244}, Hold{KeyUp, 300, 1758}, Hold{KeyR, 300, 1459}}) {
        SCOPED_TRACE(h.frames);
        bootFile(*image);
        gba.run(h.frames, h.keys);
        gba.run(2);
        EXPECT_EQ(read.position(frame()), std::to_string(h.selected) + "/2000");
    }

    bootFile(*image);
    EXPECT_EQ(read.positionLine(frame()), "A: OPEN  L/R: PAGE    1/2000");
    press(KeyUp);
    EXPECT_EQ(read.positionLine(frame()), "A: OPEN  L/R: PAGE 2000/2000");
    for (int i = 0; i < 135; i++)
        gba.press(KeyUp, 1);
    gba.run(2);
    Frame f = frame();
    EXPECT_EQ(read.positionLine(f), "A: OPEN  L/R: PAGE 1865/2000");
    EXPECT_EQ(read.row(f, 0), "BRAVO RACING CHAMPIONSHIP 18") << "the row shows 28 cells";
    // The letters' runs reach over many checkpoints of the header table.
    press(KeySelect | KeyLeft);
    EXPECT_EQ(read.position(frame()), "100/2000");
    press(KeySelect | KeyLeft);
    EXPECT_EQ(read.position(frame()), "1/2000");
    press(KeySelect | KeyRight);
    EXPECT_EQ(read.position(frame()), "100/2000");
    press(KeySelect | KeyRight);
    EXPECT_EQ(read.position(frame()), "2000/2000");
}

// Select with Right goes to the first game of the next letter, with Left to the first of the
// game's own letter, or of the letter before when it is there; accented letters count as their
// plain ones, titles beginning with no letter as one. The letter's games show from the top row.
// The hint line tells both Select keys in turn.
TEST_F(GbaTest, SelectWithLeftOrRightJumpsByInitialLetter) {
    const std::vector<std::string> titles = {"1942",        "3 NINJAS",    "ACTRAISER",  "AXELAY",
                                             "BATMAN",      "\xC3\x89LAN", "EARTHBOUND", "F-ZERO",
                                             "FINAL FIGHT", "GOLDEN GOLF", "ZELDA"};
    std::vector<TestGame> games;
    for (const std::string& title : titles)
        games.push_back({.title = title});
    boot(games);
    EXPECT_EQ(read.hintLine(frame()), "SELECT+UP/DOWN: FIRST/LAST");
    struct Step {
        uint32_t keys;
        int selected, row;
    };
    const Step steps[] = {
        {KeySelect | KeyRight, 3, 0},  {KeySelect | KeyRight, 5, 0},
        {KeySelect | KeyRight, 6, 0},  {KeySelect | KeyRight, 8, 2},
        {KeySelect | KeyRight, 10, 4}, {KeySelect | KeyRight, 11, 5},
        {KeySelect | KeyRight, 11, 5}, {KeySelect | KeyLeft, 10, 4},
        {KeySelect | KeyLeft, 8, 2},   {KeyDown, 9, 3},
        {KeySelect | KeyLeft, 8, 2},   {KeySelect | KeyLeft, 6, 0},
        {KeySelect | KeyLeft, 5, 0},   {KeySelect | KeyLeft, 3, 0},
        {KeySelect | KeyLeft, 1, 0},   {KeySelect | KeyLeft, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.selected);
        press(s.keys);
        Frame f = frame();
        EXPECT_EQ(read.position(f), std::to_string(s.selected) + "/11");
        EXPECT_EQ(highlightedRow(f), s.row);
        std::string shown = titles[s.selected - 1] == "\xC3\x89LAN" ? "ELAN" : titles[s.selected - 1];
        EXPECT_EQ(read.row(f, s.row), shown);
    }
    gba.run(240);
    EXPECT_EQ(read.hintLine(frame()), "SELECT+LEFT/RIGHT: BY LETTER");
    gba.run(240);
    EXPECT_EQ(read.hintLine(frame()), "SELECT+UP/DOWN: FIRST/LAST");
}

// L/R and Left/Right move a screenful and keep the cursor on its row; at the ends they go to
// the first or the last game. Select with Up or Down jumps to the first or the last.
TEST_F(GbaTest, PagingKeepsTheRowAndSelectJumpsToTheEnds) {
    boot(numberedGames(20));
    press(KeyDown);
    press(KeyDown);
    struct Step {
        uint32_t keys;
        int selected, row;
    };
    const Step steps[] = {
        {KeyR, 9, 2},
        {KeyRight, 15, 2},
        {KeyR, 17, 2},
        {KeyR, 20, 5},
        {KeyL, 14, 5},
        {KeyLeft, 8, 5},
        {KeyL, 6, 5},
        {KeyL, 1, 0},
        {KeyL, 1, 0},
        {KeySelect | KeyDown, 20, 5},
        {KeySelect | KeyUp, 1, 0},
    };
    for (const Step& s : steps) {
        press(s.keys);
        Frame f = frame();
        SCOPED_TRACE(s.selected);
        EXPECT_EQ(read.position(f), std::to_string(s.selected) + "/20");
        EXPECT_EQ(highlightedRow(f), s.row);
        char title[16];
        std::snprintf(title, sizeof title, "GAME %03d", s.selected);
        EXPECT_EQ(read.row(f, s.row), title);
    }
}

// 300 games: Down 299 times and Up once from the first land on the same, the last game.
TEST_F(GbaTest, EveryOf300GamesIsReached) {
    std::optional<std::string> image = maker.build(numberedGames(300), graphics);
    ASSERT_TRUE(image);
    bootFile(*image);
    for (int i = 0; i < 299; i++)
        gba.press(KeyDown, 1);
    gba.run(2);
    Frame down = frame();
    EXPECT_EQ(read.position(down), "300/300");
    EXPECT_EQ(highlightedRow(down), kMenuRows - 1);
    EXPECT_EQ(read.row(down, kMenuRows - 1), "GAME 300");
    EXPECT_EQ(read.row(down, 0), "GAME 295");

    bootFile(*image);
    press(KeyUp);
    Frame up = frame();
    EXPECT_EQ(read.position(up), "300/300");
    EXPECT_EQ(read.row(up, kMenuRows - 1), "GAME 300");
    EXPECT_EQ(highlightedRow(up), kMenuRows - 1);
    press(KeyA);
    EXPECT_EQ(read.gameTitle(frame(), 0), "GAME 300");
    press(KeyB);
    press(KeyDown);
    EXPECT_EQ(read.position(frame()), "1/300") << "and round to the first";
}

// Until the menu is complete the screen stays blank; it is there within 10 frames.
TEST_F(GbaTest, TheFirstFrameShownIsTheFinishedMenu) {
    std::optional<std::string> image = maker.build(numberedGames(300), graphics);
    ASSERT_TRUE(image);
    ASSERT_TRUE(gba.load(*image));
    std::vector<Frame> frames;
    for (int i = 0; i < 30; i++) {
        gba.run(1);
        frames.push_back(frame());
    }
    size_t first = 0;
    while (first < frames.size() && uniform(frames[first]))
        first++;
    EXPECT_LT(first, 10u) << "frames before the menu";
    for (size_t i = first; i < frames.size(); i++)
        EXPECT_EQ(frames[i].rgb, frames.back().rgb) << i;
    EXPECT_EQ(read.row(frames.back(), 0), "GAME 001");
}

// Titles of 31 characters: rows show 28, the selected one scrolls by single pixels to its end.
TEST_F(GbaTest, LongTitlesShowWholeAndScrollByPixels) {
    const std::string longest = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    boot({{.title = longest}, {.title = "ONLY ROW TWO IS LONGER THAN A ROW"}});
    Frame f = frame();
    EXPECT_EQ(read.row(f, 0), longest.substr(0, kCells));
    EXPECT_EQ(read.row(f, 1), "ONLY ROW TWO IS LONGER THAN");
    press(KeyDown);
    press(KeyUp); // the selection starts anew
    std::set<int> offsets;
    for (int i = 0; i < 140; i++) {
        gba.run(1);
        Frame now = frame();
        for (int offset = 0; offset <= 24; offset++) {
            int first = (offset + 7) / 8; // the first character whole in the row
            if (read.row(now, 1) != "ONLY ROW TWO IS LONGER THAN") continue;
            if (readCells(now, read.title, kTextX + 8 * first - offset, rowY(0), 24) ==
                longest.substr(first, 24))
                offsets.insert(offset);
        }
    }
    EXPECT_EQ(offsets.size(), 25u) << "every offset from 0 to 24 pixels is shown";
    press(KeyA);
    f = frame();
    EXPECT_EQ(read.gameTitle(f, 0), longest.substr(0, kCells));
    EXPECT_EQ(read.gameTitle(f, 1), longest.substr(kCells)) << "the title whole on two lines";
}

// A title the builder would not write: lower case, bytes of 0x80 and above, a 31st character.
std::vector<uint8_t> rawGame(std::string_view title, uint32_t romSize, uint32_t dataBytes) {
    std::vector<uint8_t> bytes(64, 0);
    std::memcpy(bytes.data(), title.data(), std::min<size_t>(title.size(), 32));
    for (int word = 0; word < 8; word++) {
        uint32_t value = word == 0 ? romSize : 0;
        for (int b = 0; b < 4; b++)
            bytes[32 + 4 * word + b] = static_cast<uint8_t>(value >> 8 * b);
    }
    bytes.resize(64 + dataBytes, 0x5A);
    return bytes;
}

std::vector<uint8_t> gamesTail(uint32_t count, const std::vector<std::vector<uint8_t>>& games) {
    std::vector<uint8_t> tail;
    test::appendLe32(tail, count);
    for (const std::vector<uint8_t>& g : games)
        tail.insert(tail.end(), g.begin(), g.end());
    return tail;
}

std::vector<std::vector<uint8_t>> blocksOf(const MenuGraphics& g) {
    return {g.pictureBlock(), g.paletteBlock(), g.fontBlock(), g.fontPaletteBlock()};
}

// Positions of five digits and more leave room for "A: OPEN" alone.
TEST_F(GbaTest, LongPositionsKeepTheOpenKey) {
    std::vector<std::vector<uint8_t>> headers(10000, rawGame("GAME", 0, 0));
    bootFile(maker.buildRaw("Many.GBA", blocksOf(graphics), gamesTail(10000, headers)));
    gba.run(20); // walking 10,000 headers takes the menu about 23 frames
    EXPECT_EQ(read.positionLine(frame()), "A: OPEN              1/10000");
    press(KeyUp);
    EXPECT_EQ(read.positionLine(frame()), "A: OPEN          10000/10000");
}

TEST_F(GbaTest, LowerCaseAndHighBytesHaveGlyphs) {
    std::string title = "Caf\xE9 d\x80j\xC0 vu!";
    bootFile(maker.buildRaw("Raw.GBA", blocksOf(graphics),
                            gamesTail(2, {rawGame(title, 0, 0), rawGame("SECOND", 4, 4)})));
    std::string expected = title;
    for (char& c : expected)
        if (static_cast<uint8_t>(c) >= 0x80) c = kBoxCode;
    EXPECT_EQ(read.row(frame(), 0), expected);
}

// Titles are UTF-8: one glyph per character, accented letters as their plain capitals, other
// characters as one box each, bytes that form no character (Latin-1) one box each as before.
TEST_F(GbaTest, Utf8TitlesShowOneGlyphPerCharacter) {
    const std::string box(1, kBoxCode);
    struct Case {
        std::string title, shown;
    };
    const Case cases[] = {
        {"\xC3\x89lan Vital", "ELAN VITAL"},
        {"Cora\xC3\xA7\xC3\xA3o", "CORACAO"},
        {"\xC3\x9C"
         "ber \xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "UBER LODZ"}, // Latin Extended-A too
        {"\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\xA2\xE3\x83\xB3 64", box + box + box + box + " 64"}, // Japanese
        {"Poke\xCC\x81mon \xE2\x80\x93 Blue", "POKEMON - BLUE"},        // a combining accent, a dash
        {"\xF0\x9F\x8E\xAE \xEF\xBC\xA6\xEF\xBD\x95ll", box + " FULL"}, // 4 bytes; full width
        {std::string(15, 'x') + "\xC3\xA9\xC3", std::string(15, 'X') + "E" + box}, // cut inside a character
        {"Caf\xE9 \xC3(\xA9)", "CAF" + box + " " + box + "(" + box + ")"},         // Latin-1, stray bytes
    };
    std::vector<TestGame> games;
    for (const Case& c : cases)
        games.push_back({.title = c.title});
    boot(games);
    const int count = static_cast<int>(std::size(cases));
    for (int i = 0, top = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].shown);
        if (i == kMenuRows) {
            press(KeySelect | KeyDown); // to the last game: the last page
            top = count - kMenuRows;
        }
        EXPECT_EQ(read.row(frame(), i - top), cases[i].shown);
    }
    press(KeyA); // the last game's screen: the title read the same way
    EXPECT_EQ(read.gameTitle(frame(), 0), cases[std::size(cases) - 1].shown);
}

TEST_F(GbaTest, NoGamesIsSaid) {
    bootFile(maker.buildEmpty(graphics));
    Frame f = frame();
    EXPECT_EQ(read.centred(f, kReasonY), "NO GAMES");
    EXPECT_EQ(read.centred(f, kReasonY + 16), "?") << "nothing to continue to";
    EXPECT_EQ(f.pixel(0, 0), rgbFrom555(kColourPlain));
}

// Damaged data: a plain screen says why; where games can still be shown, A goes on to them with
// what can be used.
TEST_F(GbaTest, DamagedImagesSayWhy) {
    const std::vector<std::vector<uint8_t>> blocks = blocksOf(graphics);
    auto with = [&](int index, std::vector<uint8_t> block) {
        std::vector<std::vector<uint8_t>> b = blocks;
        b[index] = std::move(block);
        return b;
    };
    const std::vector<uint8_t> twoGames = gamesTail(2, {rawGame("FIRST", 8, 8), rawGame("SECOND", 0, 0)});
    std::vector<uint8_t> fontAndBeyond;
    test::appendLe32(fontAndBeyond, 0x01000000); // font.bin's length, past the end
    fontAndBeyond.resize(64, 0);
    std::vector<uint8_t> badReference = {0x10, 0x00, 0x96, 0x00, 0x40, 'x', 0x00, 0x05};
    std::vector<uint8_t> unterminated(64, 'A');
    std::fill(unterminated.begin() + 32, unterminated.end(), 0);

    enum Then { Stop, Menu, MenuNoPicture, MenuFallbackFont, MenuFallbackPalette, GameScreen };
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<uint8_t> tail;
        std::string reason;
        Then then;
    };
    const Case cases[] = {
        {"cut behind the program", {}, {}, "DAMAGED IMAGE: NO DATA", Stop},
        {"font.bin past the end", {blocks[0], blocks[1]}, fontAndBeyond, "DAMAGED IMAGE: FONT.BIN", Stop},
        {"font.bin not compressed", with(2, graphics.font), twoGames, "DAMAGED IMAGE: FONT.BIN",
         MenuFallbackFont},
        {"background.bin not LZ77", with(0, std::vector<uint8_t>(64, 0)), twoGames,
         "DAMAGED IMAGE: BACKGROUND.BIN", MenuNoPicture},
        {"background.bin refers before its start", with(0, badReference), twoGames,
         "DAMAGED IMAGE: BACKGROUND.BIN", MenuNoPicture},
        {"background.pal of another size", with(1, lz77Encode(std::vector<uint8_t>(256, 7))), twoGames,
         "DAMAGED IMAGE: BACKGROUND.PAL", MenuNoPicture},
        {"font.pal of four colours", with(3, std::vector<uint8_t>(8, 0x7F)), twoGames,
         "DAMAGED IMAGE: FONT.PAL", MenuFallbackPalette},
        {"a count beyond the games", blocks, gamesTail(5, {rawGame("FIRST", 8, 8), rawGame("SECOND", 0, 0)}),
         "DAMAGED IMAGE: GAME 3", Menu},
        {"a size not of whole words", blocks, gamesTail(2, {rawGame("FIRST", 8, 8), rawGame("SECOND", 6, 8)}),
         "DAMAGED IMAGE: GAME 2", GameScreen},
        {"a title without its end", blocks, gamesTail(2, {unterminated, rawGame("SECOND", 0, 0)}),
         "DAMAGED IMAGE: GAME 1", Stop},
        {"no count", blocks, {}, "NO GAMES", Stop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootFile(maker.buildRaw("Damaged.GBA", c.blocks, c.tail));
        Frame f = frame();
        EXPECT_EQ(read.centred(f, kReasonY), c.reason);
        EXPECT_EQ(f.pixel(0, 0), rgbFrom555(kColourPlain));
        EXPECT_EQ(read.centred(f, kReasonY + 16), c.then == Stop ? "?" : "A: CONTINUE");
        press(KeyA);
        f = frame();
        if (c.then == Stop) {
            EXPECT_EQ(read.centred(f, kReasonY), c.reason) << "the reason stays";
            continue;
        }
        if (c.then == GameScreen) {
            EXPECT_EQ(read.gameTitle(f, 0), "FIRST");
            continue;
        }
        Reader shown = c.then == MenuFallbackFont      ? Reader(titleGlyphs(nullptr, graphics.fontPalette))
                       : c.then == MenuFallbackPalette ? Reader(titleGlyphs(&graphics, fallbackFontPalette()))
                                                       : read;
        EXPECT_EQ(shown.row(f, 0), "FIRST");
        EXPECT_EQ(shown.row(f, 1), "SECOND");
        EXPECT_EQ(read.position(f), "1/2");
        EXPECT_EQ(highlightedRow(f), 0);
        EXPECT_EQ(f.pixel(0, 0) == rgbFrom555(kColourPlain), c.then == MenuNoPicture);
    }
}

// Override blocks whose references use distance 1 show exactly as the same pictures built in.
TEST_F(GbaTest, OverrideBlocksWithDistanceOneShowAsBuiltIn) {
    const MenuGraphics other = makeOtherFont(makeOtherPicture(graphics));
    ASSERT_NE(lz77Encode(other.picture, true), other.pictureBlock()) << "the override streams differ";
    maker.writeFile("background.bin", lz77Encode(other.picture, true));
    maker.writeFile("font.bin", lz77Encode(other.font, true));
    maker.writeFile("background.pal", other.paletteBlock());
    maker.writeFile("font.pal", other.fontPaletteBlock());
    std::optional<std::string> overridden = maker.build(threeGames(), graphics);
    ASSERT_TRUE(overridden);
    ImageMaker builtinMaker("builtin");
    std::optional<std::string> builtin = builtinMaker.build(threeGames(), other);
    ASSERT_TRUE(builtin);
    for (const std::vector<uint32_t>& keys : {std::vector<uint32_t>{}, {KeyDown, KeyDown, KeyA}}) {
        bootFile(*overridden);
        for (uint32_t key : keys)
            press(key);
        Frame a = frame();
        bootFile(*builtin);
        for (uint32_t key : keys)
            press(key);
        EXPECT_EQ(a.rgb, frame().rgb);
    }
    Reader otherRead(other);
    EXPECT_EQ(otherRead.gameTitle(frame(), 0), "THIRD (V1.1)");
    EXPECT_GT(pictureDifferences(frame(), graphics, 0, 4), 0) << "the other picture shows";
}

// A light picture: the bar in its own colour still shows which row is selected.
TEST_F(GbaTest, TheSelectionShowsOnALightBackground) {
    graphics = makeLightPicture(graphics);
    boot(threeGames());
    EXPECT_EQ(highlightedRow(frame()), 0);
    press(KeyDown);
    EXPECT_EQ(highlightedRow(frame()), 1);
    EXPECT_EQ(read.row(frame(), 1), "ZERO SIZE");
    EXPECT_EQ(pictureDifferences(frame(), graphics, 0, 38), 0);
}

// The built-in blocks, unpacked by the program as the tests unpack them.
TEST_F(GbaTest, BuiltinGraphicsShowTheMenu) {
    const BuiltinPieces& pieces = builtinPieces();
    std::optional<MenuGraphics> builtin =
        unpackGraphics(pieces.backgroundBin, pieces.backgroundPal, pieces.fontBin, pieces.fontPal);
    ASSERT_TRUE(builtin) << "a built-in graphics block is not of its form";
    Reader builtinRead(*builtin);
    std::optional<std::string> image = maker.buildWithBuiltinGraphics(threeGames());
    ASSERT_TRUE(image);
    bootFile(*image);
    // FALDRANE_BUILTIN_SHOT=prefix writes the two frames as prefix-menu.png and prefix-game.png.
    const char* shots = std::getenv("FALDRANE_BUILTIN_SHOT");
    Frame f = frame();
    if (shots) writePng(std::string(shots) + "-menu.png", f);
    EXPECT_EQ(pictureDifferences(f, *builtin, 0, 38), 0);
    EXPECT_EQ(builtinRead.row(f, 0), "SPACE RACE TWO");
    EXPECT_EQ(builtinRead.row(f, 1), "ZERO SIZE");
    EXPECT_EQ(builtinRead.row(f, 2), "THIRD (V1.1)");
    EXPECT_EQ(highlightedRow(f), 0);
    press(KeyUp);
    press(KeyA);
    f = frame();
    if (shots) writePng(std::string(shots) + "-game.png", f);
    EXPECT_EQ(builtinRead.gameTitle(f, 0), "THIRD (V1.1)");
    EXPECT_EQ(builtinRead.info(f, 5), "SCALE 150%    OFFSET -12");
}

// Every character the built-in font draws shows on the handheld as the glyphs the tests read
// by (which keep every dot of their letters, BuiltinFont above).
TEST_F(GbaTest, EveryCharacterOfTheBuiltinFontReadsBack) {
    const BuiltinPieces& pieces = builtinPieces();
    std::optional<MenuGraphics> builtin =
        unpackGraphics(pieces.backgroundBin, pieces.backgroundPal, pieces.fontBin, pieces.fontPal);
    ASSERT_TRUE(builtin);
    std::string all;
    for (char c = '!'; c <= '~'; c++)
        if ((c < 'a' || c > 'z') && c != '|') all += c; // the builder writes neither
    const std::vector<std::string> titles = {"GOLDEN GOLF 64", all.substr(0, 23), all.substr(23, 23),
                                             all.substr(46)};
    std::vector<TestGame> games;
    for (const std::string& title : titles)
        games.push_back({.title = title});
    std::optional<std::string> image = maker.buildWithBuiltinGraphics(games);
    ASSERT_TRUE(image);
    bootFile(*image);
    Reader builtinRead(*builtin);
    for (size_t i = 0; i < titles.size(); i++)
        EXPECT_EQ(builtinRead.row(frame(), static_cast<int>(i)), titles[i]);
}

TEST_F(GbaTest, PngFilesReadBackAsWritten) {
    boot(threeGames());
    Frame f = frame();
    std::string path = (maker.folder() / "frame.png").string();
    ASSERT_TRUE(writePng(path, f));
    std::optional<Frame> readBack = readPng(path);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->rgb, f.rgb);
    EXPECT_FALSE(readPng((maker.folder() / "missing.png").string()));
    maker.writeFile("not.png", {1, 2, 3});
    EXPECT_FALSE(readPng((maker.folder() / "not.png").string()));
}

// The screenshot tool: frames and key presses as steps, then the last frame as a PNG.
TEST_F(GbaTest, ScreenshotToolWritesTheChosenFrame) {
    std::optional<std::string> image = maker.build(threeGames(), graphics);
    ASSERT_TRUE(image);
    std::string shot = (maker.folder() / "shot.png").string();
    struct Case {
        std::string steps;
        int status;
        int row; // highlighted in the shot
    };
    const Case cases[] = {
        {"20", 0, 0},    {"20 DOWN", 0, 1},   {"20 DOWN DOWN 5", 0, 2},
        {"20 UP", 0, 2}, {"20 NOKEY", 2, -1}, {"-3", 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::filesystem::remove(shot);
        std::string command =
            std::string(FALDRANE_GBA_SHOT) + " '" + *image + "' '" + shot + "' " + c.steps + " 2>/dev/null";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::optional<Frame> f = readPng(shot);
        ASSERT_EQ(f.has_value(), c.status == 0);
        if (f) {
            EXPECT_EQ(highlightedRow(*f), c.row);
        }
    }
    std::string missing = std::string(FALDRANE_GBA_SHOT) + " '" + (maker.folder() / "none.gba").string() +
                          "' '" + shot + "' 2>/dev/null";
    int status = std::system(missing.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Frames compared with committed pictures. FALDRANE_REGENERATE=1 writes them anew.
TEST_F(GbaTest, FramesMatchTheReferencePictures) {
    struct Shot {
        const char* name;
        std::function<std::string()> image;
        std::vector<uint32_t> keys;
    };
    auto three = [&] { return *maker.build(threeGames(), graphics); };
    const Shot shots[] = {
        {"menu", three, {}},
        {"menu_third_selected", three, {KeyDown, KeyDown}},
        {"game", three, {KeyDown, KeyDown, KeyA}},
        {"running", three, {KeyDown, KeyDown, KeyA, KeyA}},
        {"paging", [&] { return *maker.build(numberedGames(20), graphics); }, {KeyDown, KeyDown, KeyR}},
        {"plain", [&] { return maker.buildRaw("Plain.GBA", {}, {}); }, {}},
        {"menu_light", [&] { return *maker.build(threeGames(), makeLightPicture(graphics)); }, {KeyDown}},
    };
    const bool regenerate = std::getenv("FALDRANE_REGENERATE") != nullptr;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        bootFile(shot.image());
        for (uint32_t key : shot.keys)
            press(key);
        Frame f = frame();
        std::string reference = std::string(FALDRANE_GBA_REFERENCE_DIR) + "/" + shot.name + ".png";
        if (regenerate) {
            ASSERT_TRUE(writePng(reference, f));
            continue;
        }
        std::optional<Frame> expected = readPng(reference);
        ASSERT_TRUE(expected) << reference << " is missing; run with FALDRANE_REGENERATE=1";
        if (expected->rgb != f.rgb) {
            // The frame, and a picture of where it differs: red on the reference darkened.
            std::string actual = std::string(shot.name) + "_actual.png",
                        diff = std::string(shot.name) + "_diff.png";
            Frame marked = *expected;
            for (size_t i = 0; i + 2 < marked.rgb.size(); i += 3) {
                bool differs = !std::equal(&f.rgb[i], &f.rgb[i + 3], &expected->rgb[i]);
                for (size_t k = 0; k < 3; k++)
                    marked.rgb[i + k] =
                        differs ? (k == 0 ? 255 : 0) : static_cast<uint8_t>(expected->rgb[i + k] / 3);
            }
            writePng(actual, f);
            writePng(diff, marked);
            ADD_FAILURE() << "the frame differs from " << reference << "; see " << actual << " and " << diff;
        }
    }
}

} // namespace
} // namespace faldrane::gba
