// Our picture programs (programs/) as one-game images in mGBA, frame by frame against the judge:
// each frame the GBA shows, at 5 bits per channel, equals the judge's frame of the same number
// cut to the GBA's window (160 lines from the top line, 240 columns from the first column).

#include "gba_runner.h"
#include "image_fixture.h"
#include "judge.h"
#include "png_file.h"

#include "gba/include/faldrane_image.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace faldrane::gba {
namespace {

constexpr uint32_t kProgramInfo = 0x080000C0;
constexpr uint32_t kShownFrame = kProgramInfo + 24; // the address of the SNES frame on the screen

// A colour at 5 bits per channel.
uint32_t five(uint32_t rgb) {
    return (rgb >> 3 & 0x1F1F1F);
}

std::vector<uint8_t> readRom(const std::string& name) {
    return test::readFileBytes(std::string(FALDRANE_PICTURE_ROM_DIR) + "/" + name + ".sfc");
}

std::map<int, snes::Picture> judgeFrames(const std::vector<uint8_t>& rom, int frames) {
    std::string error;
    snes::Judge* judge = snes::Judge::open(error);
    EXPECT_TRUE(judge) << error;
    std::map<int, snes::Picture> pictures;
    if (!judge) return pictures;
    snes::JudgeRun run;
    run.rom = rom;
    run.frames = frames;
    run.onFrame = [&](int frame, const snes::Picture& p) { pictures[frame] = p; };
    EXPECT_TRUE(judge->run(run, error)) << error;
    return pictures;
}

TEST(Pictures, Explore) {
    const char* name = getenv("PICTURE") ? getenv("PICTURE") : "mode1";
    std::vector<uint8_t> rom = readRom(name);
    auto judged = judgeFrames(rom, 200);
    ImageMaker maker("picture-mode1");
    auto image = maker.buildWithBuiltinGraphics({{.title = "MODE1", .rom = rom}});
    ASSERT_TRUE(image);
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image));
    uint32_t shownAddress = gba.read32(kShownFrame);
    uint32_t last = 0xFFFFFFFF;
    for (int i = 0; i < 2000; i++) {
        uint32_t before = gba.read32(shownAddress);
        gba.run(1);
        uint32_t after = gba.read32(shownAddress);
        if (after == last) continue;
        last = after;
        Frame f = gba.frame();
        if (before == 60 || before == 100 || before == 125) {
            writePng("/tmp/sv/gba_" + std::to_string(before) + ".png", f);
            for (int d = 0; d <= 1; d++) {
                Frame j = f;
                const snes::Picture& p = judged[before + d];
                for (int y = 0; y < 160; y++)
                    for (int x = 0; x < 240; x++) {
                        uint32_t c = p.pixel(x + 8, y + 32);
                        j.rgb[(y * 240 + x) * 3] = c >> 16, j.rgb[(y * 240 + x) * 3 + 1] = c >> 8, j.rgb[(y * 240 + x) * 3 + 2] = c;
                    }
                writePng("/tmp/sv/judge_" + std::to_string(before) + "_" + std::to_string(d) + ".png", j);
            }
        }
        for (int d = -4; d <= 4; d++) {
            for (uint32_t shown : {before}) {
                int n = (int)shown + d;
                if (!judged.count(n)) continue;
                const snes::Picture& p = judged[n];
                int bad = 0;
                for (int y = 0; y < 160; y++)
                    for (int x = 0; x < 240; x++)
                        if (five(f.pixel(x, y)) != five(p.pixel(x + 8, y + 32))) bad++;
                std::printf("gba frame %d shown before %u after %u: judge %d (%s, d=%d): %d differ\n", i, before,
                            after, n, shown == before ? "before" : "after", d, bad);
            }
        }
        if (after != 0xFFFFFFFFu && after > 140) break;
    }
}

} // namespace
} // namespace faldrane::gba
