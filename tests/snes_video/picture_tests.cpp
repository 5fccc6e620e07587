// Our picture programs (programs/) as one-game images in mGBA against the judge, frame by frame:
// each SNES frame the GBA shows, at 5 bits per channel and cut to the GBA's window (160 lines from
// the top line, 240 columns from the first column), equals the judge's frame.

#include "gba_runner.h"
#include "image_fixture.h"
#include "judge.h"
#include "png_file.h"

#include "gba/include/faldrane_image.h"
#include "support/test_files.h"

extern "C" {
#include "snes.h"
}

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace faldrane::gba {
namespace {

constexpr uint32_t kProgramInfo = 0x080000C0;
constexpr uint32_t kShownFrame = kProgramInfo + 24; // the address of the number of the SNES frame shown

std::vector<uint8_t> readRom(const std::string& name) {
    return test::readFileBytes(std::string(FALDRANE_PICTURE_ROM_DIR) + "/" + name + ".sfc");
}

// A picture program and how its frames are compared.
struct Program {
    std::string name;          // the test's
    std::string rom;           // roms/ROM.sfc
    int first = 0;             // the first SNES frame compared: the picture is up
    int count = 0;             // frames compared
    int tolerance = 0;         // the largest difference of a channel at 5 bits
    std::string approximation; // what the tolerance stands for
    uint32_t extraSettings = 0;
    int scrollOffset = 0;
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

// The judge's frames, each at 5 bits per channel.
std::map<int, snes::Picture> judgeFrames(const std::vector<uint8_t>& rom, int frames,
                                         const snes::KeyScript& keys) {
    std::map<int, snes::Picture> pictures;
    std::string error;
    snes::Judge* judge = snes::Judge::open(error);
    EXPECT_TRUE(judge) << error;
    if (!judge) return pictures;
    snes::JudgeRun run;
    run.rom = rom;
    run.frames = frames;
    run.keys = keys;
    run.onFrame = [&](int frame, const snes::Picture& p) { pictures[frame] = p; };
    EXPECT_TRUE(judge->run(run, error)) << error;
    return pictures;
}

// The GBA's frames, by the number of the SNES frame each shows (its first showing), from `first`
// to `last`; `keys` gives the GBA keys held while each SNES frame runs.
std::map<int, Frame> gbaFrames(GbaRunner& gba, int first, int last) {
    std::map<int, Frame> frames;
    const uint32_t shownAddress = gba.read32(kShownFrame);
    for (int i = 0; i < 60 * last + 3000; i++) {
        gba.run(1);
        // mGBA's frame ends after the vertical blank's interrupt has put the next frame in place,
        // which is the one this frame shows.
        uint32_t shown = gba.read32(shownAddress);
        if (shown == 0xFFFFFFFFu || static_cast<int>(shown) < first) continue;
        if (static_cast<int>(shown) > last) break;
        if (!frames.count(static_cast<int>(shown))) frames[static_cast<int>(shown)] = gba.frame();
    }
    return frames;
}

// The first SNES column shown, as extraSettings choose.
int columnsLeft(uint32_t extraSettings) {
    switch (extraSettings & EXTRA_COLUMNS_MASK) {
    case EXTRA_COLUMNS_LEFT:
        return 0;
    case EXTRA_COLUMNS_RIGHT:
        return 16;
    default:
        return 8;
    }
}

struct Window {
    int left = 8, top = 32;
    bool squeeze = false;
    // The SNES line GBA line y shows: squeezed, 224 lines into 160, dropping 64 evenly.
    int line(int y) const { return squeeze ? (y * 224 + 112) / 160 : top + y; }
};

// Pixels of `frame` farther than `tolerance` from the judge's picture cut to the window.
int differences(const Frame& frame, const snes::Picture& picture, Window w, int tolerance) {
    int count = 0;
    for (int y = 0; y < kScreenHeight; y++)
        for (int x = 0; x < kScreenWidth; x++) {
            uint32_t a = frame.pixel(x, y), b = picture.pixel(x + w.left, w.line(y));
            for (int shift = 0; shift < 24; shift += 8) {
                int ca = static_cast<int>(a >> (shift + 3) & 31),
                    cb = static_cast<int>(b >> (shift + 3) & 31);
                if (std::abs(ca - cb) > tolerance) {
                    count++;
                    break;
                }
            }
        }
    return count;
}

// The GBA's frame, the judge's cut to the window and their differences side by side, for a
// failing frame; its path.
std::string writeComparison(const std::string& name, int frameNumber, const Frame& frame,
                            const snes::Picture& picture, Window w, int tolerance) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "faldrane-pictures";
    std::filesystem::create_directories(dir);
    std::string path = (dir / (name + "-" + std::to_string(frameNumber) + ".png")).string();
    // Three 240 x 160 panels do not fit one Frame: write the three files side by side by name.
    Frame judge = frame, diff = frame;
    for (int y = 0; y < kScreenHeight; y++)
        for (int x = 0; x < kScreenWidth; x++) {
            uint32_t b = picture.pixel(x + w.left, w.line(y));
            size_t at = (static_cast<size_t>(y) * kScreenWidth + x) * 3;
            judge.rgb[at] = static_cast<uint8_t>(b >> 16);
            judge.rgb[at + 1] = static_cast<uint8_t>(b >> 8);
            judge.rgb[at + 2] = static_cast<uint8_t>(b);
            bool same = true;
            uint32_t a = frame.pixel(x, y);
            for (int shift = 0; shift < 24; shift += 8)
                same = same && std::abs(static_cast<int>(a >> (shift + 3) & 31) -
                                        static_cast<int>(b >> (shift + 3) & 31)) <= tolerance;
            diff.rgb[at] = same ? frame.rgb[at] / 4 : 255;
            diff.rgb[at + 1] = same ? frame.rgb[at + 1] / 4 : 0;
            diff.rgb[at + 2] = same ? frame.rgb[at + 2] / 4 : 255;
        }
    writePng(path, frame);
    writePng(path.substr(0, path.size() - 4) + "-judge.png", judge);
    writePng(path.substr(0, path.size() - 4) + "-diff.png", diff);
    return path;
}

// The judge counts one frame more than the machine: the machine's frame n is the judge's n + 1
// (the frame the libretro core starts in).
constexpr int kJudgeOffset = 1;

// Compares each GBA frame with the judge's of the same frame; the frames that differ, the first
// few reported.
int compareFrames(const std::string& name, const std::map<int, Frame>& frames,
                  std::map<int, snes::Picture>& judged, Window w, int tolerance) {
    const int offset = kJudgeOffset;
    int failed = 0;
    for (const auto& [n, frame] : frames) {
        if (!judged.count(n + offset)) {
            ADD_FAILURE() << "the judge has no frame " << n + offset;
            return static_cast<int>(frames.size());
        }
        int differing = differences(frame, judged[n + offset], w, tolerance);
        if (differing && failed++ < 3)
            ADD_FAILURE() << "frame " << n << " (the judge's " << n + offset << "): " << differing
                          << " pixels differ by more than " << tolerance << "; see "
                          << writeComparison(name, n, frame, judged[n + offset], w, tolerance);
    }
    return failed;
}

class Pictures : public ::testing::TestWithParam<Program> {};

TEST_P(Pictures, EachFrameIsTheJudgesInTheWindow) {
    const Program& p = GetParam();
    std::vector<uint8_t> rom = readRom(p.rom);
    ASSERT_FALSE(rom.empty()) << "cannot read roms/" << p.rom << ".sfc";
    std::map<int, snes::Picture> judged = judgeFrames(rom, p.first + p.count + kJudgeOffset + 1, {});
    ASSERT_FALSE(judged.empty());

    ImageMaker maker("picture-" + p.name);
    std::optional<std::string> image = maker.buildWithBuiltinGraphics(
        {{.title = p.name, .scrollOffset = p.scrollOffset, .extraSettings = p.extraSettings, .rom = rom}});
    ASSERT_TRUE(image);
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image));
    std::map<int, Frame> frames = gbaFrames(gba, p.first, p.first + p.count - 1);
    ASSERT_EQ(static_cast<int>(frames.size()), p.count) << "the GBA did not show every frame";

    Window w{columnsLeft(p.extraSettings), std::clamp(32 + p.scrollOffset, 0, 64),
             (p.extraSettings & EXTRA_SQUEEZE) != 0};
    EXPECT_EQ(compareFrames(p.name, frames, judged, w, p.tolerance), 0) << "frames differ";
}

// Name, program, first frame, frames, tolerance, what it stands for, extraSettings, scrollOffset.
const Program kPrograms[] = {
    {"mode0", "mode0", 4, 90, 0, "", 0, 0},
    {"mode1", "mode1", 4, 150, 0, "", 0, 0},
    {"sprites", "sprites", 8, 330, 0, "", 0, 0},
    {"tiles16", "tiles16", 6, 300, 0, "", 0, 0},
    {"mode7", "mode7", 6, 250, 0, "", 0, 0},
    {"brightness", "brightness", 6, 200, 1,
     "the GBA darkens each colour by a sixteenth where the SNES scales it", 0, 0},
    {"windows", "windows", 6, 200, 0, "", 0, 0},
    {"hdma", "hdma", 6, 150, 0, "", 0, 0},
    {"mode7_lines", "mode7_lines", 6, 150, 0, "", 0, 0},
    {"colour_math", "colour_math", 6, 190, 0, "", 0, 0},
    {"mode2", "mode2", 6, 150, 0, "", 0, 0},
    {"mode3", "mode3", 6, 150, 0, "", 0, 0},
    {"mode4", "mode4", 6, 150, 0, "", 0, 0},
    {"mode5", "mode5", 6, 150, 0, "", 0, 0},
    {"mode6", "mode6", 6, 150, 0, "", 0, 0},
    {"columns_left", "mode1", 4, 60, 0, "", EXTRA_COLUMNS_LEFT, 0},
    {"columns_right", "mode1", 4, 60, 0, "", EXTRA_COLUMNS_RIGHT, 0},
    {"offset_up", "mode1", 4, 60, 0, "", 0, -20},
    {"offset_down", "mode1", 4, 60, 0, "", 0, 25},
    {"offset_held", "mode1", 4, 30, 0, "", 0, 40},
    {"squeezed", "autoscroll", 6, 30, 0, "", EXTRA_SQUEEZE, 0},
    {"squeezed_hdma", "hdma", 6, 60, 0, "", EXTRA_SQUEEZE, 0},
    {"squeezed_mode7", "mode7_lines", 6, 60, 0, "", EXTRA_SQUEEZE, 0},
};

INSTANTIATE_TEST_SUITE_P(Programs, Pictures, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

// Two games in one image: the menu starts the first, which shows its picture; back in the menu,
// the second shows its own.
TEST(TwoGames, EachShowsItsOwnPicture) {
    std::vector<uint8_t> first = readRom("mode1"), second = readRom("mode7");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    constexpr int kFrom = 6, kTo = 40;
    std::map<int, snes::Picture> firstJudged = judgeFrames(first, kTo + kJudgeOffset + 1, {});
    std::map<int, snes::Picture> secondJudged = judgeFrames(second, kTo + kJudgeOffset + 1, {});
    ImageMaker maker("two-games");
    std::optional<std::string> image = maker.buildWithBuiltinGraphics(
        {{.title = "Mode 1", .rom = first}, {.title = "Mode 7", .rom = second}});
    ASSERT_TRUE(image);
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image));
    gba.run(20);
    gba.press(KeyA, 2); // the first game's screen
    gba.press(KeyA, 2); // and the game
    EXPECT_EQ(compareFrames("two-games-first", gbaFrames(gba, kFrom, kTo), firstJudged, Window{}, 0), 0);

    // Back to the menu: the exit keys held until the game stops.
    const uint32_t framesRun = gba.read32(kProgramInfo + 8);
    for (int i = 0, still = 0; i < 600 && still < 12; i++) {
        uint32_t before = gba.read32(framesRun);
        gba.run(1, KeyL | KeyR | KeySelect | KeyStart);
        still = gba.read32(framesRun) == before ? still + 1 : 0;
    }
    gba.run(20);
    gba.press(KeyDown, 2);
    gba.press(KeyA, 2);
    gba.press(KeyA, 2);
    EXPECT_EQ(compareFrames("two-games-second", gbaFrames(gba, kFrom, kTo), secondJudged, Window{}, 0), 0);
}

// With MORE_FRAME_SKIP the machine runs every frame and the GBA draws every second one: each drawn
// frame is the judge's.
TEST(FrameSkip, EverySecondFrameIsDrawnWhole) {
    std::vector<uint8_t> rom = readRom("mode1");
    ASSERT_FALSE(rom.empty());
    constexpr int kFrom = 6, kTo = 80;
    std::map<int, snes::Picture> judged = judgeFrames(rom, kTo + kJudgeOffset + 1, {});
    ImageMaker maker("frame-skip");
    std::optional<std::string> image = maker.buildWithBuiltinGraphics(
        {{.title = "Skip", .flags = MORE_FRAME_SKIP << MORE_SETTINGS_SHIFT | 0u, .rom = rom}});
    ASSERT_TRUE(image);
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image));
    std::map<int, Frame> frames = gbaFrames(gba, kFrom, kTo);
    ASSERT_EQ(static_cast<int>(frames.size()), (kTo - kFrom) / 2 + 1) << "every second frame";
    for (const auto& [n, frame] : frames)
        EXPECT_EQ(n % 2, 0) << "frame " << n << " drawn";
    EXPECT_EQ(compareFrames("frame-skip", frames, judged, Window{}, 0), 0);
}

// The autoscroll settings move the window: a still picture (programs/autoscroll.s) whose work RAM
// values change each frame; each frame the GBA shows is the judge's picture cut at the line the
// settings give for the work RAM the frame began with (the machine's, run on the host).
struct Autoscroll {
    std::string name;
    uint32_t flags = 0;
    uint32_t scrollAddress = 0, scrollAddress2 = 0;
    int32_t scrollPercent = 0, scrollOffset = 0;
};

void PrintTo(const Autoscroll& a, std::ostream* os) {
    *os << a.name;
}

// The top line as the settings say: y = scrollOffset + 32 + floor(s v / 256) - floor(s 112 / 256)
// held to 0..64, s the header's scale (the percent p as p 256 / 100), v the byte (or with
// FLAG_16BIT the signed little-endian word) at scrollAddress, less the one at scrollAddress2 with
// FLAG_DIFFERENCE.
int expectedTop(const Autoscroll& a, const uint8_t* wram) {
    int64_t s = a.scrollPercent < 0 ? 0 : static_cast<int64_t>(a.scrollPercent) * 256 / 100;
    auto value = [&](uint32_t address) -> int64_t {
        address &= 0x1FFFF;
        if (!(a.flags & FLAG_16BIT)) return wram[address];
        return static_cast<int16_t>(wram[address] | wram[(address + 1) & 0x1FFFF] << 8);
    };
    int64_t v = value(a.scrollAddress);
    if (a.flags & FLAG_DIFFERENCE) v -= value(a.scrollAddress2);
    auto floorDiv = [](int64_t n) { return n >= 0 ? n / 256 : -((-n + 255) / 256); };
    int64_t y = a.scrollOffset + 32 + floorDiv(s * v) - floorDiv(s * 112);
    return static_cast<int>(std::clamp<int64_t>(y, 0, 64));
}

class Autoscrolls : public ::testing::TestWithParam<Autoscroll> {};

TEST_P(Autoscrolls, TheWindowFollowsWorkRam) {
    const Autoscroll& a = GetParam();
    constexpr int kFirst = 6, kLast = 120;
    std::vector<uint8_t> rom = readRom("autoscroll");
    ASSERT_FALSE(rom.empty());
    std::map<int, snes::Picture> judged = judgeFrames(rom, kLast, {});
    ASSERT_TRUE(judged.count(kLast - 1));
    const snes::Picture& still = judged[kLast - 1];

    // The top line of each frame, from the work RAM the frame began with.
    std::map<int, int> tops;
    auto machine = std::make_unique<Snes>();
    SnesCartridge cart{};
    cart.rom = rom.data();
    cart.romSize = static_cast<uint32_t>(rom.size());
    cart.mapping = SNES_LOROM;
    snes_power(machine.get(), &cart);
    for (int n = 0; n <= kLast; n++) {
        tops[n] = expectedTop(a, machine->wram);
        snes_run_frame(machine.get());
    }

    ImageMaker maker("autoscroll-" + a.name);
    std::optional<std::string> image = maker.buildWithBuiltinGraphics({{.title = a.name,
                                                                        .flags = a.flags,
                                                                        .scrollAddress = a.scrollAddress,
                                                                        .scrollAddress2 = a.scrollAddress2,
                                                                        .scrollPercent = a.scrollPercent,
                                                                        .scrollOffset = a.scrollOffset,
                                                                        .rom = rom}});
    ASSERT_TRUE(image);
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image));
    std::map<int, Frame> frames = gbaFrames(gba, kFirst, kLast);
    ASSERT_EQ(static_cast<int>(frames.size()), kLast - kFirst + 1);
    std::set<int> seen;
    int failed = 0;
    for (const auto& [n, frame] : frames) {
        Window w{8, tops[n]};
        seen.insert(tops[n]);
        int differing = differences(frame, still, w, 0);
        if (differing && failed++ < 3)
            ADD_FAILURE() << "frame " << n << " (top line " << tops[n] << "): " << differing
                          << " pixels differ; see " << writeComparison(a.name, n, frame, still, w, 0);
    }
    EXPECT_EQ(failed, 0);
    EXPECT_GT(seen.size(), 10u) << "the settings should move the window over many lines";
}

// The program's values: $0100 a byte up by 3 a frame, $0102 a word down by 5 from 200, $0104 a
// word up by 2 from -100.
const Autoscroll kAutoscrolls[] = {
    {"byte", 0, 0x100, 0, 100, 0},
    {"byte_halved_and_offset", 0, 0x7E0100, 0, 50, -10},
    {"word", FLAG_16BIT, 0x102, 0, 33, 0},
    {"word_difference", FLAG_16BIT | FLAG_DIFFERENCE, 0x102, 0x104, 25, 5},
    {"byte_difference", FLAG_DIFFERENCE, 0x100, 0x102, 10, 0},
    {"byte_doubled", 0, 0x100, 0, 200, -40},
};

INSTANTIATE_TEST_SUITE_P(Settings, Autoscrolls, ::testing::ValuesIn(kAutoscrolls),
                         [](const ::testing::TestParamInfo<Autoscroll>& info) { return info.param.name; });

// The keys: a program that lights a box for each joypad button held (programs/joypad.s) shows,
// for each of the GBA's keys and the layout that takes SNES X and Y, what the judge shows with the
// buttons the layout gives.
struct KeyCase {
    uint32_t keys;    // GBA keys held
    uint16_t buttons; // the SNES buttons they press
};

struct Layout {
    std::string name;
    uint32_t flags;
    std::vector<KeyCase> cases;
};

void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.name;
}

class Keys : public ::testing::TestWithParam<Layout> {};

TEST_P(Keys, EachKeyPressesItsButton) {
    const Layout& layout = GetParam();
    constexpr int kHold = 20; // SNES frames each case holds its buttons on the judge
    std::vector<uint8_t> rom = readRom("joypad");
    ASSERT_FALSE(rom.empty());
    std::vector<snes::KeyScript::Change> changes;
    for (size_t i = 0; i < layout.cases.size(); i++)
        changes.push_back({static_cast<int>((i + 1) * kHold), layout.cases[i].buttons});
    int frames = static_cast<int>(layout.cases.size() + 1) * kHold;
    std::map<int, snes::Picture> judged = judgeFrames(rom, frames, snes::KeyScript(changes));
    ASSERT_TRUE(judged.count(frames - 1));

    ImageMaker maker("keys-" + layout.name);
    std::optional<std::string> image =
        maker.buildWithBuiltinGraphics({{.title = layout.name, .flags = layout.flags, .rom = rom}});
    ASSERT_TRUE(image);
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image));
    const uint32_t shownAddress = gba.read32(kShownFrame);
    for (int i = 0; i < 3000 && static_cast<int>(gba.read32(shownAddress)) < 10; i++)
        gba.run(1);
    Window w{8, 32};
    for (size_t i = 0; i < layout.cases.size(); i++) {
        const KeyCase& c = layout.cases[i];
        // Held until the picture of a SNES frame that began with them is up.
        uint32_t from = gba.read32(gba.read32(kProgramInfo + 8));
        for (int f = 0; f < 3000 && gba.read32(shownAddress) < from + 3; f++)
            gba.run(1, c.keys);
        gba.run(1, c.keys);
        const snes::Picture& expected = judged[static_cast<int>(i + 2) * kHold - 1];
        int differing = differences(gba.frame(), expected, w, 0);
        EXPECT_EQ(differing, 0) << "keys " << std::hex << c.keys << " should press buttons " << c.buttons
                                << "; see "
                                << writeComparison("keys-" + layout.name, static_cast<int>(i), gba.frame(),
                                                   expected, w, 0);
    }
}

using namespace snes;
const Layout kLayouts[] = {
    {"same_names",
     0,
     {{KeyA, PadA},
      {KeyB, PadB},
      {KeySelect, PadSelect},
      {KeyStart, PadStart},
      {KeyUp, PadUp},
      {KeyDown, PadDown},
      {KeyLeft, PadLeft},
      {KeyRight, PadRight},
      {KeyL, PadL},
      {KeyR, PadR},
      {KeyA | KeyB | KeyL | KeyUp, PadA | PadB | PadL | PadUp},
      {0, 0}}},
    {"shoulders_as_xy",
     MORE_KEYS_LR_AS_XY << MORE_SETTINGS_SHIFT,
     {{KeyL, PadY},
      {KeyR, PadX},
      {KeyA | KeyR, PadA | PadX},
      {KeyB | KeyL | KeyDown, PadB | PadY | PadDown},
      {KeyStart, PadStart},
      {0, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, Keys, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

} // namespace
} // namespace faldrane::gba
