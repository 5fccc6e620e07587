// Images written by the core library, run in mGBA: the menu, its navigation, the game screen,
// the empty image and override graphics, judged by reading the frame buffer.

#include "gba_runner.h"
#include "image_fixture.h"
#include "png_file.h"
#include "test_graphics.h"

#include "assets/builtin_pieces.h"
#include "core/game_entry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace faldrane::gba {
namespace {

constexpr int kBootFrames = 20;
// The menu: 7 rows of 14 glyphs from (8, 44). The game screen: 10 rows of 15 from (0, 0).
constexpr int kMenuLeft = 8;
constexpr int kMenuTop = 44;
constexpr int kMenuRows = 7;
constexpr int kMenuColumns = 14;
constexpr int kColumns = 15;

int menuRowY(int row) { return kMenuTop + kCell * row; }

std::string menuRow(const Frame& frame, const MenuGraphics& g, int row) {
    return readText(frame, g, kMenuLeft, menuRowY(row), kMenuColumns);
}

std::string gameRow(const Frame& frame, const MenuGraphics& g, int row) {
    return readText(frame, g, 0, kCell * row, kColumns);
}

// Centred text starts on a multiple of 16 or 8 past one, by the parity of its length.
std::string centredRow(const Frame& frame, const MenuGraphics& g, int y) {
    for (int x : {0, 8}) {
        std::string text = readText(frame, g, x, y, kColumns);
        size_t first = text.find_first_not_of(' ');
        if (first != std::string::npos && text.find('?') == std::string::npos) return text.substr(first);
    }
    return "?";
}

// The menu row whose band is brightened, -1 for none, -2 for more than one.
int highlightedRow(const Frame& frame, const MenuGraphics& g) {
    constexpr int right = kMenuLeft + kMenuColumns * kCell;
    int found = -1;
    for (int row = 0; row < kMenuRows; row++)
        if (2 * pictureDifferences(frame, g, menuRowY(row), kCell, kMenuLeft, right) >
            picturePixels(frame, g, menuRowY(row), kCell, kMenuLeft, right)) {
            if (found >= 0) return -2;
            found = row;
        }
    return found;
}

std::string hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

class GbaTest : public ::testing::Test {
protected:
    MenuGraphics graphics = makeTestGraphics();
    ImageMaker maker{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    GbaRunner gba;

    void boot(const std::vector<TestGame>& games) {
        std::optional<std::string> image = maker.build(games, graphics);
        ASSERT_TRUE(image) << "the core library wrote no image";
        ASSERT_TRUE(gba.load(*image));
        gba.run(kBootFrames);
    }
    void press(uint32_t keys) { gba.press(keys, 2); }
};

std::vector<TestGame> threeGames() {
    return {
        {.title = "Space Race Two", .fileBytes = 1536},
        {.title = "ZERO SIZE", .fileBytes = 510, .flags = FLAG_MODE21 | FLAG_SRAM},
        {.title = "third (v1.1)", .fileBytes = 32769, .flags = FLAG_PAL | FLAG_DIFFERENCE | FLAG_16BIT,
         .scrollAddress = 0x7E1234, .scrollAddress2 = 0x1F002, .scrollPercent = 150, .scrollOffset = -12},
    };
}

TEST(FrontendBinary, HeaderIsWellFormedAndTheSizeIsWhole) {
    std::span<const uint8_t> bin = builtinPieces().emulator;
    ASSERT_GE(bin.size(), 0xC0u);
    EXPECT_EQ(bin.size() % 4, 0u);
    EXPECT_EQ(bin[3], 0xEA) << "entry branch";
    EXPECT_EQ(bin[0xB2], 0x96);
    int sum = 0;
    for (size_t i = 0xA0; i <= 0xBC; i++) sum += bin[i];
    EXPECT_EQ(bin[0xBD], static_cast<uint8_t>(-sum - 0x19)) << "complement check";
}

TEST(TestGraphics, GlyphsAreDistinctAndTheEncoderRoundTrips) {
    MenuGraphics g = makeTestGraphics();
    EXPECT_EQ(lz77Decode(g.pictureBlock()), g.picture);
    EXPECT_EQ(lz77Decode(g.fontBlock()), g.font);
    std::vector<uint8_t> runs(1000, 0x55);
    runs[500] = 1;
    EXPECT_EQ(lz77Decode(lz77Encode(runs)), runs);
    EXPECT_LT(lz77Encode(runs).size(), 200u) << "references are used (literals alone take 1,129 bytes)";
    for (int a = 33; a < 160; a++)
        for (int b = a + 1; b < 160; b++) {
            bool same = true, blank = true;
            for (int p = 0; p < 256 && same; p++) {
                same = g.glyphPixel(a, p % 16, p / 16) == g.glyphPixel(b, p % 16, p / 16);
                blank = blank && g.glyphPixel(a, p % 16, p / 16) == 0;
            }
            EXPECT_TRUE(!same || blank) << "codes " << a << " and " << b;
        }
}

TEST_F(GbaTest, MenuListsTheTitlesInImageOrder) {
    boot(threeGames());
    Frame frame = gba.frame();
    EXPECT_EQ(menuRow(frame, graphics, 0), "SPACE RACE TWO");
    EXPECT_EQ(menuRow(frame, graphics, 1), "ZERO SIZE");
    EXPECT_EQ(menuRow(frame, graphics, 2), "THIRD (V1.1)");
    for (int row = 3; row < kMenuRows; row++) EXPECT_EQ(menuRow(frame, graphics, row), "") << row;
    EXPECT_EQ(highlightedRow(frame, graphics), 0);
    // The picture and its palette, where no text and no highlight lie.
    EXPECT_EQ(pictureDifferences(frame, graphics, 0, kMenuTop), 0);
    EXPECT_EQ(pictureDifferences(frame, graphics, menuRowY(3), kScreenHeight - menuRowY(3)), 0);
}

TEST_F(GbaTest, DownMovesTheSelectionAndAOpensThatGame) {
    boot(threeGames());
    press(KeyDown);
    Frame frame = gba.frame();
    EXPECT_EQ(highlightedRow(frame, graphics), 1);
    press(KeyA);
    frame = gba.frame();
    EXPECT_EQ(gameRow(frame, graphics, 0), "ZERO SIZE");
    EXPECT_EQ(gameRow(frame, graphics, 1), "SIZE 0");
    // The picture is darkened behind the game screen's text.
    EXPECT_EQ(pictureDifferences(frame, graphics, 0, kScreenHeight), picturePixels(frame, graphics, 0, kScreenHeight));
    press(KeyB);
    frame = gba.frame();
    EXPECT_EQ(menuRow(frame, graphics, 0), "SPACE RACE TWO");
    EXPECT_EQ(highlightedRow(frame, graphics), 1) << "B returns to the menu at the same game";
}

// Holding Down moves once at once, then after 18 frames every 4 frames, without going round.
TEST_F(GbaTest, HeldKeysRepeat) {
    std::vector<TestGame> games;
    for (int i = 0; i < 7; i++) games.push_back({.title = "GAME " + std::to_string(i)});
    boot(games);
    struct Case {
        int frames;
        int row;
    };
    for (Case c : {Case{1, 1}, Case{18, 1}, Case{19, 2}, Case{26, 3}, Case{27, 4}, Case{60, 6}}) {
        SCOPED_TRACE(c.frames);
        gba.run(c.frames, KeyDown);
        gba.run(2);
        EXPECT_EQ(highlightedRow(gba.frame(), graphics), c.row);
        for (int i = 0; i < c.row; i++) press(KeyUp);
        ASSERT_EQ(highlightedRow(gba.frame(), graphics), 0);
    }
}

TEST_F(GbaTest, UpFromTheFirstGameWrapsToTheLast) {
    boot(threeGames());
    press(KeyUp);
    EXPECT_EQ(highlightedRow(gba.frame(), graphics), 2);
    press(KeyDown);
    EXPECT_EQ(highlightedRow(gba.frame(), graphics), 0);
}

// The game screen of each of the three games: every setting the header carries.
TEST_F(GbaTest, GameScreenShowsTheHeader) {
    boot(threeGames());
    const std::vector<WrittenGame>& written = maker.written();
    ASSERT_EQ(written.size(), 3u);
    struct Case {
        int downs;
        std::vector<std::string> rows; // rows 2 to 8 follow the CRC
    };
    const Case cases[] = {
        {0, {"MODE 21 NO", "SRAM NO PAL NO", "SCROLL 00000000", "MINUS 00000000", "SCALE 0 OFS 0", "DIFF NO 8BIT"}},
        {1, {"MODE 21 YES", "SRAM YES PAL NO", "SCROLL 00000000", "MINUS 00000000", "SCALE 0 OFS 0",
             "DIFF NO 8BIT"}},
        {2, {"MODE 21 NO", "SRAM NO PAL YES", "SCROLL 007E1234", "MINUS 0001F002", "SCALE 384 OFS -12",
             "DIFF YES 16BIT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downs);
        for (int i = 0; i < c.downs; i++) press(KeyDown);
        press(KeyA);
        Frame frame = gba.frame();
        const WrittenGame& game = written[c.downs];
        EXPECT_EQ(gameRow(frame, graphics, 0), game.title);
        EXPECT_EQ(gameRow(frame, graphics, 1), "SIZE " + std::to_string(game.romSize));
        EXPECT_EQ(gameRow(frame, graphics, 2), "CRC " + hex8(game.crc));
        for (size_t r = 0; r < c.rows.size(); r++) {
            // "SCALE 384 OFS -12" is longer than a row: its start is read before it scrolls.
            std::string expected = c.rows[r].substr(0, kColumns);
            EXPECT_EQ(gameRow(frame, graphics, 3 + static_cast<int>(r)), expected);
        }
        EXPECT_EQ(gameRow(frame, graphics, 9), "NO SNES EMULATO");
        press(KeyB);
        for (int i = 0; i < c.downs; i++) press(KeyUp);
    }
    // The sizes step the program from header to header: a copier header skipped, an empty
    // body, fill bytes.
    EXPECT_EQ(written[0].romSize, 1024u);
    EXPECT_EQ(written[1].romSize, 0u);
    EXPECT_EQ(written[2].romSize, 32772u);
}

TEST_F(GbaTest, LongLinesScrollIntoView) {
    boot({{.title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"}, {.title = "ONLY ROW TWO LONGER"}});
    Frame frame = gba.frame();
    EXPECT_EQ(menuRow(frame, graphics, 0), "ABCDEFGHIJKLMN");
    EXPECT_EQ(menuRow(frame, graphics, 1), "ONLY ROW TWO L") << "rows not selected are cut";
    // The selected title pauses for 60 frames, moves on a character every 10 frames, and rests
    // at its end for 60 frames: 15 steps for 29 characters in 14 columns.
    gba.run(60 + 14 * 10 - kBootFrames + 30);
    EXPECT_EQ(menuRow(gba.frame(), graphics, 0), "PQRSTUVWXYZ012");
    EXPECT_EQ(menuRow(gba.frame(), graphics, 1), "ONLY ROW TWO L");
    gba.run(60);
    EXPECT_EQ(menuRow(gba.frame(), graphics, 0), "ABCDEFGHIJKLMN") << "and starts again";

    press(KeyA);
    gba.run(60 + 9 * 10 + 20);
    EXPECT_EQ(gameRow(gba.frame(), graphics, 9), "ULATOR BUILT IN");
}

TEST_F(GbaTest, OneGameGoesStraightToItsScreen) {
    boot({{.title = "Lone Game", .fileBytes = 32768, .flags = FLAG_SRAM}});
    Frame frame = gba.frame();
    EXPECT_EQ(gameRow(frame, graphics, 0), "LONE GAME");
    EXPECT_EQ(gameRow(frame, graphics, 1), "SIZE 32768");
    EXPECT_EQ(gameRow(frame, graphics, 4), "SRAM YES PAL NO");
    press(KeyB);
    EXPECT_EQ(gameRow(gba.frame(), graphics, 0), "LONE GAME") << "no menu to return to";
}

TEST_F(GbaTest, NoGamesIsSaid) {
    ASSERT_TRUE(gba.load(maker.buildEmpty(graphics)));
    gba.run(kBootFrames);
    Frame frame = gba.frame();
    EXPECT_EQ(centredRow(frame, graphics, 84), "NO GAMES");
    EXPECT_EQ(centredRow(frame, graphics, 100), "IN THIS IMAGE");
    EXPECT_EQ(pictureDifferences(frame, graphics, 0, 84), 0);
}

// Override files in the start-up folder take the place of the blocks; blocks of another form are
// left out and the rest still works.
TEST_F(GbaTest, OverrideBlocksAreShown) {
    const MenuGraphics picture = makeOtherPicture(graphics), font = makeOtherFont(graphics);
    MenuGraphics newPictureOldPalette = picture;
    newPictureOldPalette.palette = graphics.palette;
    MenuGraphics newFontPalette = graphics;
    newFontPalette.fontPalette = font.fontPalette;
    MenuGraphics noPicture = graphics; // the picture memory stays clear: colour 0 all over
    std::fill(noPicture.picture.begin(), noPicture.picture.end(), 0);
    std::vector<uint8_t> fontPaletteStart = graphics.fontPaletteBlock();
    fontPaletteStart.resize(8);

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        const MenuGraphics* shown;
        bool pictureChanges, fontChanges;
    };
    const Case cases[] = {
        {"background.bin", {{"background.bin", picture.pictureBlock()}}, &newPictureOldPalette, true, false},
        {"background.bin and .pal",
         {{"background.bin", picture.pictureBlock()}, {"background.pal", picture.paletteBlock()}},
         &picture, true, false},
        {"font.bin and font.pal", {{"font.bin", font.fontBlock()}, {"font.pal", font.fontPaletteBlock()}}, &font,
         false, true},
        {"font.pal", {{"font.pal", font.fontPaletteBlock()}}, &newFontPalette, false, true},
        {"background.bin not LZ77", {{"background.bin", std::vector<uint8_t>(64, 0)}}, &noPicture, true, false},
        {"background.bin too large for video memory", {{"background.bin", {0x10, 0xFF, 0xFF, 0xFF, 0, 1, 2, 3}}},
         &noPicture, true, false},
        {"font.pal of four colours", {{"font.pal", fontPaletteStart}}, &graphics, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageMaker caseMaker("override");
        for (const auto& [name, bytes] : c.files) caseMaker.writeFile(name, bytes);
        std::optional<std::string> image = caseMaker.build(threeGames(), graphics);
        ASSERT_TRUE(image);
        ASSERT_TRUE(gba.load(*image));
        gba.run(kBootFrames);
        Frame frame = gba.frame();
        EXPECT_EQ(pictureDifferences(frame, *c.shown, 0, kMenuTop), 0);
        EXPECT_EQ(menuRow(frame, *c.shown, 0), "SPACE RACE TWO");
        EXPECT_EQ(menuRow(frame, *c.shown, 2), "THIRD (V1.1)");
        EXPECT_EQ(highlightedRow(frame, *c.shown), 0);
        EXPECT_EQ(pictureDifferences(frame, graphics, 0, kMenuTop) > 0, c.pictureChanges);
        EXPECT_EQ(menuRow(frame, graphics, 0) != "SPACE RACE TWO", c.fontChanges);
    }
}

TEST_F(GbaTest, The256thOf257GamesCanBeReached) {
    std::vector<TestGame> games;
    for (int i = 1; i <= 257; i++) {
        char title[16];
        std::snprintf(title, sizeof title, "GAME %03d", i);
        games.push_back({.title = title, .fileBytes = 64});
    }
    boot(games);
    for (int i = 0; i < 255; i++) gba.press(KeyDown, 1);
    gba.run(2);
    Frame frame = gba.frame();
    EXPECT_EQ(highlightedRow(frame, graphics), kMenuRows - 1);
    for (int row = 0; row < kMenuRows; row++)
        EXPECT_EQ(menuRow(frame, graphics, row), games[256 - kMenuRows + row].title) << row;
    press(KeyA);
    EXPECT_EQ(gameRow(gba.frame(), graphics, 0), "GAME 256");
    press(KeyB);
    // Only 256 games can be chosen: the list goes round from the 256th to the first, and Up
    // from the first goes to the 256th.
    press(KeyDown);
    frame = gba.frame();
    EXPECT_EQ(highlightedRow(frame, graphics), 0);
    EXPECT_EQ(menuRow(frame, graphics, 0), "GAME 001");
    press(KeyUp);
    frame = gba.frame();
    EXPECT_EQ(highlightedRow(frame, graphics), kMenuRows - 1);
    EXPECT_EQ(menuRow(frame, graphics, kMenuRows - 1), "GAME 256");
    press(KeyDown);
    // Right moves a page down.
    press(KeyRight);
    frame = gba.frame();
    EXPECT_EQ(highlightedRow(frame, graphics), kMenuRows - 1);
    EXPECT_EQ(menuRow(frame, graphics, kMenuRows - 1), "GAME 008");
}

// The built-in blocks, unpacked by the program as the tests unpack them.
TEST_F(GbaTest, BuiltinGraphicsShowTheMenu) {
    const BuiltinPieces& pieces = builtinPieces();
    std::optional<MenuGraphics> builtin =
        unpackGraphics(pieces.backgroundBin, pieces.backgroundPal, pieces.fontBin, pieces.fontPal);
    if (pieces.backgroundBin.empty()) GTEST_SKIP() << "the built-in graphics blocks are not there yet";
    ASSERT_TRUE(builtin) << "a built-in graphics block is not of its form";
    std::optional<std::string> image = maker.buildWithBuiltinGraphics(threeGames());
    ASSERT_TRUE(image);
    ASSERT_TRUE(gba.load(*image));
    gba.run(kBootFrames);
    // FALDRANE_BUILTIN_SHOT=prefix writes the two frames as prefix_menu.png and prefix_game.png.
    const char* shots = std::getenv("FALDRANE_BUILTIN_SHOT");
    Frame frame = gba.frame();
    if (shots) writePng(std::string(shots) + "_menu.png", frame);
    EXPECT_EQ(pictureDifferences(frame, *builtin, 0, kMenuTop), 0);
    EXPECT_EQ(menuRow(frame, *builtin, 0), "SPACE RACE TWO");
    EXPECT_EQ(menuRow(frame, *builtin, 1), "ZERO SIZE");
    EXPECT_EQ(menuRow(frame, *builtin, 2), "THIRD (V1.1)");
    EXPECT_EQ(highlightedRow(frame, *builtin), 0);
    press(KeyUp);
    press(KeyA);
    frame = gba.frame();
    if (shots) writePng(std::string(shots) + "_game.png", frame);
    EXPECT_EQ(gameRow(frame, *builtin, 0), "THIRD (V1.1)");
    EXPECT_EQ(gameRow(frame, *builtin, 8), "DIFF YES 16BIT");
}

TEST_F(GbaTest, PngFilesReadBackAsWritten) {
    boot(threeGames());
    Frame frame = gba.frame();
    std::string path = (maker.folder() / "frame.png").string();
    ASSERT_TRUE(writePng(path, frame));
    std::optional<Frame> read = readPng(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rgb, frame.rgb);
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
        {"20", 0, 0}, {"20 DOWN", 0, 1}, {"20 DOWN DOWN 5", 0, 2}, {"20 UP", 0, 2}, {"20 NOKEY", 2, -1}, {"-3", 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::filesystem::remove(shot);
        std::string command = std::string(FALDRANE_GBA_SHOT) + " '" + *image + "' '" + shot + "' " + c.steps + " 2>/dev/null";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::optional<Frame> frame = readPng(shot);
        ASSERT_EQ(frame.has_value(), c.status == 0);
        if (frame) {
            EXPECT_EQ(highlightedRow(*frame, graphics), c.row);
        }
    }
    std::string missing = std::string(FALDRANE_GBA_SHOT) + " '" + (maker.folder() / "none.gba").string() + "' '" +
                          shot + "' 2>/dev/null";
    int status = std::system(missing.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Frames compared with committed pictures. FALDRANE_REGENERATE=1 writes them anew.
TEST_F(GbaTest, FramesMatchTheReferencePictures) {
    struct Shot {
        const char* name;
        std::vector<uint32_t> keys;
    };
    const Shot shots[] = {{"menu", {}}, {"menu_third_selected", {KeyDown, KeyDown}}, {"game", {KeyDown, KeyDown, KeyA}}};
    const bool regenerate = std::getenv("FALDRANE_REGENERATE") != nullptr;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        boot(threeGames());
        for (uint32_t key : shot.keys) press(key);
        Frame frame = gba.frame();
        std::string reference = std::string(FALDRANE_GBA_REFERENCE_DIR) + "/" + shot.name + ".png";
        if (regenerate) {
            ASSERT_TRUE(writePng(reference, frame));
            continue;
        }
        std::optional<Frame> expected = readPng(reference);
        ASSERT_TRUE(expected) << reference << " is missing; run with FALDRANE_REGENERATE=1";
        if (expected->rgb != frame.rgb) {
            // The frame, and a picture of where it differs: red on the reference darkened.
            std::string actual = std::string(shot.name) + "_actual.png", diff = std::string(shot.name) + "_diff.png";
            Frame marked = *expected;
            for (size_t i = 0; i + 2 < marked.rgb.size(); i += 3) {
                bool differs = !std::equal(&frame.rgb[i], &frame.rgb[i + 3], &expected->rgb[i]);
                for (size_t k = 0; k < 3; k++)
                    marked.rgb[i + k] = differs ? (k == 0 ? 255 : 0) : static_cast<uint8_t>(expected->rgb[i + k] / 3);
            }
            writePng(actual, frame);
            writePng(diff, marked);
            ADD_FAILURE() << "the frame differs from " << reference << "; see " << actual << " and " << diff;
        }
    }
}

} // namespace
} // namespace faldrane::gba
