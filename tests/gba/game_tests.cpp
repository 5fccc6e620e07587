// Games run in mGBA on the emulator image's SNES machine: one game starts at once, the menu starts
// the chosen one and comes back, the keys reach the joypad, and each game keeps its own saves. The
// game is our SNES test program (tests/gba/snes/probe.s), which reports in work RAM; the program
// tells where that lies in the block behind its cartridge header.

#include "gba_runner.h"
#include "image_fixture.h"
#include "test_graphics.h"

#include "gba/include/faldrane_image.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace faldrane::gba {
namespace {

// The block behind the cartridge header: "FLDR", the SNES work RAM's address, the address of
// the count of SNES frames the running game has run.
constexpr uint32_t kProgramInfo = 0x080000C0;
constexpr uint32_t kSaveMemory = 0x0E000000;
constexpr uint32_t kExitKeys = KeyL | KeyR | KeySelect | KeyStart;

// What the probe program keeps in work RAM.
constexpr uint32_t kStarted = 0x0000; // $5A $A5
constexpr uint32_t kId = 0x0002;
constexpr uint32_t kBoots = 0x0003;
constexpr uint32_t kPreviousId = 0x0004;
constexpr uint32_t kFrames = 0x0010;
constexpr uint32_t kJoypad = 0x0020;

// The probe program with `id` as the first byte of its internal header's title.
std::vector<uint8_t> probeRom(char id) {
    std::vector<uint8_t> rom = test::readFileBytes(FALDRANE_PROBE_ROM);
    rom.at(0x7FC0) = static_cast<uint8_t>(id);
    return rom;
}

TestGame probeGame(const std::string& title, char id, uint32_t flags = 0) {
    return {.title = title, .flags = flags, .rom = probeRom(id)};
}

class GameTest : public ::testing::Test {
  protected:
    MenuGraphics graphics = makeTestGraphics();
    std::vector<CellGlyph> title = titleGlyphs(&graphics, graphics.fontPalette);
    std::vector<CellGlyph> text = smallGlyphs(kColourText);
    ImageMaker maker{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    GbaRunner gba;
    std::string image;

    void build(const std::vector<TestGame>& games) {
        std::optional<std::string> built = maker.build(games, graphics);
        ASSERT_TRUE(built) << "the core library wrote no image";
        image = *built;
    }
    // Switched on with the save memory cleared (or as given).
    void boot(std::vector<uint8_t> save = std::vector<uint8_t>(SAVE_MEMORY_SIZE, 0)) {
        ASSERT_TRUE(gba.load(image, save));
        gba.run(20);
    }
    void press(uint32_t keys) { gba.press(keys, 2); }

    uint8_t wram(uint32_t offset) const { return gba.read8(gba.read32(kProgramInfo + 4) + offset); }
    uint32_t snesFrames() const { return gba.read32(gba.read32(kProgramInfo + 8)); }
    // Runs until the game has run `frames` SNES frames (at most 2,000 GBA frames).
    void runSnesFrames(uint32_t frames, uint32_t keys = 0) {
        for (int i = 0; i < 2000 && snesFrames() < frames; i++)
            gba.run(1, keys);
        ASSERT_GE(snesFrames(), frames) << "the game runs too slowly";
    }
    // Holds the exit keys until the game stops (it reads the keys once a SNES frame), then waits
    // for the menu.
    void exitToMenu() {
        uint32_t frames = snesFrames();
        for (int still = 0, i = 0; still < 12 && i < 500; i++) {
            gba.run(1, kExitKeys);
            still = snesFrames() == frames ? still + 1 : 0;
            frames = snesFrames();
        }
        gba.run(20);
    }
    std::string menuRow(int row) const { return readCells(gba.frame(), title, 8, 51 + 16 * row, 28); }
};

TEST_F(GameTest, OneGameStartsAtOnceAndRuns) {
    build({probeGame("Probe A", 'A')});
    boot();
    EXPECT_EQ(gba.read(kProgramInfo, 4), (std::vector<uint8_t>{'F', 'L', 'D', 'R'}));
    runSnesFrames(10);
    EXPECT_EQ(wram(kStarted), 0x5A);
    EXPECT_EQ(wram(kStarted + 1), 0xA5);
    EXPECT_EQ(wram(kId), 'A');
    EXPECT_EQ(wram(kFrames), 8) << "the program counts eight frames, then stops counting";
    // It goes on running; never more than one SNES frame per GBA frame (a bound the machine
    // reaches only once it is faster than a SNES).
    const uint32_t before = snesFrames();
    gba.run(30);
    EXPECT_GT(snesFrames(), before);
    EXPECT_LE(snesFrames() - before, 30u);
}

// Menu, choose, run, back to the menu where it stood, another game, which starts afresh.
TEST_F(GameTest, TheMenuStartsTheChosenGameAndTheExitKeysBringItBack) {
    build({probeGame("Probe A", 'A'), probeGame("Probe B", 'B')});
    boot();
    EXPECT_EQ(menuRow(0), "PROBE A");
    EXPECT_EQ(menuRow(1), "PROBE B");
    press(KeyDown);
    press(KeyA);
    EXPECT_EQ(readCells(gba.frame(), smallGlyphs(kColourHint), 8, 124, 28), "A: START")
        << "the game's screen";
    press(KeyA);
    runSnesFrames(10);
    EXPECT_EQ(wram(kId), 'B');

    exitToMenu();
    EXPECT_EQ(menuRow(0), "PROBE A") << "the menu is back";
    EXPECT_EQ(menuRow(1), "PROBE B");
    const uint32_t framesOfB = snesFrames();
    gba.run(30);
    EXPECT_EQ(snesFrames(), framesOfB) << "the game no longer runs";
    EXPECT_EQ(gba.frame().pixel(5, 51 + 16 + 8), rgbFrom555(kColourBar)) << "the second game still selected";

    press(KeyUp);
    press(KeyA);
    press(KeyA);
    EXPECT_LT(snesFrames(), 5u) << "the machine was powered on afresh";
    runSnesFrames(10);
    EXPECT_EQ(wram(kId), 'A');
    EXPECT_EQ(wram(kFrames), 8);

    // A one-game image comes back to the game's screen, from which A starts it again.
    build({probeGame("Probe A", 'A')});
    boot();
    exitToMenu();
    EXPECT_EQ(readCells(gba.frame(), title, 8, 8, 28), "PROBE A");
    EXPECT_EQ(readCells(gba.frame(), smallGlyphs(kColourHint), 8, 124, 28), "A: START");
    press(KeyA);
    runSnesFrames(3);
}

// Each GBA key reaches the SNES joypad as the button of its name; with MORE_KEYS_LR_AS_XY the
// shoulder keys are Y and X.
TEST_F(GameTest, TheKeysReachTheJoypad) {
    struct Case {
        uint32_t keys;
        uint16_t buttons; // $4218 | $4219 << 8
    };
    const Case same[] = {
        {KeyA, 0x0080},
        {KeyB, 0x8000},
        {KeySelect, 0x2000},
        {KeyStart, 0x1000},
        {KeyUp, 0x0800},
        {KeyDown, 0x0400},
        {KeyLeft, 0x0200},
        {KeyRight, 0x0100},
        {KeyL, 0x0020},
        {KeyR, 0x0010},
        {0, 0},
        {KeyA | KeyB | KeyUp | KeyR, 0x8890},
    };
    const Case swapped[] = {{KeyL, 0x4000}, {KeyR, 0x0040}, {KeyA, 0x0080}};
    for (bool lrAsXy : {false, true}) {
        SCOPED_TRACE(lrAsXy ? "L and R as Y and X" : "the same names");
        build({probeGame("Probe A", 'A', lrAsXy ? MORE_KEYS_LR_AS_XY << MORE_SETTINGS_SHIFT : 0)});
        boot();
        for (const Case& c : lrAsXy ? std::vector<Case>(std::begin(swapped), std::end(swapped))
                                    : std::vector<Case>(std::begin(same), std::end(same))) {
            SCOPED_TRACE(c.keys);
            runSnesFrames(snesFrames() + 4, c.keys);
            EXPECT_EQ(wram(kJoypad) | wram(kJoypad + 1) << 8, c.buttons);
        }
    }
}

// Two games that keep saves get slices of their own (8 KiB each, as their headers declare), a
// write past a game's 8 KiB lands in its own slice, a game without SRAM writes nothing, and the
// saves outlive switching off.
TEST_F(GameTest, EachGameKeepsItsOwnSaves) {
    build({probeGame("Probe A", 'A', FLAG_SRAM), probeGame("Probe B", 'B', FLAG_SRAM),
           probeGame("Probe C", 'C')});
    boot();
    for (int game = 0; game < 3; game++) {
        SCOPED_TRACE(game);
        for (int i = 0; i < game; i++)
            press(KeyDown);
        press(KeyA);
        press(KeyA);
        runSnesFrames(10);
        EXPECT_EQ(wram(kId), "ABC"[game]);
        if (game < 2) {
            EXPECT_EQ(wram(kBoots), 1);
            EXPECT_EQ(wram(kPreviousId), 0) << "its slice was its own";
        }
        exitToMenu();
        for (int i = 0; i < game; i++)
            press(KeyUp);
    }
    std::vector<uint8_t> save = gba.saveMemory();
    ASSERT_EQ(save.size(), SAVE_MEMORY_SIZE);
    std::vector<uint8_t> expected(SAVE_MEMORY_SIZE, 0);
    expected[0] = 1;
    expected[1] = 'A';
    expected[0x2000] = 1;
    expected[0x2001] = 'B';
    EXPECT_EQ(save, expected);

    boot(save);
    press(KeyDown);
    press(KeyA);
    press(KeyA);
    runSnesFrames(10);
    EXPECT_EQ(wram(kId), 'B');
    EXPECT_EQ(wram(kBoots), 2);
    EXPECT_EQ(wram(kPreviousId), 'B');
    EXPECT_EQ(gba.read8(kSaveMemory), 1) << "the first game's slice is untouched";
    EXPECT_EQ(gba.read8(kSaveMemory + 0x2000), 2);
}

} // namespace
} // namespace faldrane::gba
