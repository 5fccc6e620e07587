// Our picture programs (programs/) as one-game images in mGBA against the judge, frame by frame:
// each SNES frame the GBA shows, at 5 bits per channel and cut to the GBA's window (160 lines from
// the top line, 240 columns from the first column), equals the judge's frame. The machine reaches
// a program's first picture a few frames apart from the judge (the start-up's timing is the
// machine's own test's concern), so the frames pair up by one offset, found from the first frames.

#include "gba_runner.h"
#include "image_fixture.h"
#include "judge.h"
#include "png_file.h"

#include "gba/include/faldrane_image.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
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
    std::string name; // roms/NAME.sfc
    int first = 0;    // the first SNES frame compared: the picture is up
    int count = 0;    // frames compared
    int tolerance = 0; // the largest difference of a channel at 5 bits
    std::string approximation; // what the tolerance stands for
    uint32_t extraSettings = 0;
    int scrollOffset = 0;
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

// The judge's frames, each at 5 bits per channel.
std::map<int, snes::Picture> judgeFrames(const std::vector<uint8_t>& rom, int frames, const snes::KeyScript& keys) {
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

struct Window {
    int left = 8, top = 32;
};

// Pixels of `frame` farther than `tolerance` from the judge's picture cut to the window, counted
// up to `enough`.
int differences(const Frame& frame, const snes::Picture& picture, Window w, int tolerance,
                int enough = kScreenWidth * kScreenHeight) {
    int count = 0;
    for (int y = 0; y < kScreenHeight && count < enough; y++)
        for (int x = 0; x < kScreenWidth; x++) {
            uint32_t a = frame.pixel(x, y), b = picture.pixel(x + w.left, y + w.top);
            for (int shift = 0; shift < 24; shift += 8) {
                int ca = static_cast<int>(a >> (shift + 3) & 31), cb = static_cast<int>(b >> (shift + 3) & 31);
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
            uint32_t b = picture.pixel(x + w.left, y + w.top);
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

class Pictures : public ::testing::TestWithParam<Program> {};

TEST_P(Pictures, EachFrameIsTheJudgesInTheWindow) {
    const Program& p = GetParam();
    std::vector<uint8_t> rom = readRom(getenv("PICTURE") ? getenv("PICTURE") : p.name);
    ASSERT_FALSE(rom.empty()) << "cannot read roms/" << p.name << ".sfc";
    constexpr int kOffsets = 6;
    std::map<int, snes::Picture> judged = judgeFrames(rom, p.first + p.count + kOffsets + 1, {});
    ASSERT_FALSE(judged.empty());

    ImageMaker maker("picture-" + p.name);
    std::optional<std::string> image = maker.buildWithBuiltinGraphics(
        {{.title = p.name, .scrollOffset = p.scrollOffset, .extraSettings = p.extraSettings, .rom = rom}});
    ASSERT_TRUE(image);
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image));
    std::map<int, Frame> frames = gbaFrames(gba, p.first, p.first + p.count - 1);
    ASSERT_EQ(static_cast<int>(frames.size()), p.count) << "the GBA did not show every frame";

    Window w{(p.extraSettings & EXTRA_COLUMNS_MASK) == EXTRA_COLUMNS_LEFT    ? 0
             : (p.extraSettings & EXTRA_COLUMNS_MASK) == EXTRA_COLUMNS_RIGHT ? 16
                                                                              : 8,
             32 + p.scrollOffset};
    // The offset that pairs the most frames.
    int offset = 0, bestPairs = -1;
    for (int d = -kOffsets; d <= kOffsets; d++) {
        int pairs = 0;
        for (const auto& [n, frame] : frames)
            if (judged.count(n + d) && differences(frame, judged[n + d], w, p.tolerance, 1) == 0) pairs++;
        if (pairs > bestPairs) bestPairs = pairs, offset = d;
    }
    if (getenv("PICTURE_OFFSET")) offset = atoi(getenv("PICTURE_OFFSET"));
    if (getenv("PICTURE_OFFSETS")) {
        int from = getenv("PICTURE_FROM") ? atoi(getenv("PICTURE_FROM")) : p.first;
        for (int n = from; n < from + 30 && frames.count(n); n++) {
            std::printf("frame %d:", n);
            for (int d = -kOffsets; d <= kOffsets; d++)
                if (judged.count(n + d)) std::printf(" %d", differences(frames[n], judged[n + d], w, p.tolerance));
            std::printf("\n");
        }
    }
    int failed = 0;
    for (const auto& [n, frame] : frames) {
        ASSERT_TRUE(judged.count(n + offset)) << "the judge has no frame " << n + offset;
        int differing = differences(frame, judged[n + offset], w, p.tolerance);
        if (differing && failed++ < 3)
            ADD_FAILURE() << "frame " << n << " (the judge's " << n + offset << "): " << differing
                          << " pixels differ by more than " << p.tolerance << "; see "
                          << writeComparison(p.name, n, frame, judged[n + offset], w, p.tolerance);
    }
    EXPECT_EQ(failed, 0) << failed << " of " << p.count << " frames differ";
}

// Name, first frame, frames, tolerance, what it stands for, extraSettings, scrollOffset.
const Program kPrograms[] = {
    {"mode0", 4, 90, 0, "", 0, 0},
    {"mode1", 4, 150, 0, "", 0, 0},
    {"sprites", 8, 330, 0, "", 0, 0},
    {"tiles16", 6, 300, 0, "", 0, 0},
    {"mode7", 6, 250, 0, "", 0, 0},
    {"brightness", 6, 200, 1, "the GBA darkens each colour by a sixteenth where the SNES scales it", 0, 0},
    {"windows", 6, 200, 0, "", 0, 0},
    {"hdma", 6, 150, 0, "", 0, 0},
    {"mode7_lines", 6, 150, 0, "", 0, 0},
    {"colour_math", 6, 190, 0, "", 0, 0},
    {"mode2", 6, 150, 0, "", 0, 0},
    {"mode3", 6, 150, 0, "", 0, 0},
    {"mode4", 6, 150, 0, "", 0, 0},
    {"mode5", 6, 150, 0, "", 0, 0},
    {"mode6", 6, 150, 0, "", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Programs, Pictures, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

} // namespace
} // namespace faldrane::gba
