// The judge itself: runs are identical, pictures come undoubled in their colours, the programs
// reach their ends in it, the command writes what it should, a missing core says how to install
// it, and key scripts parse.

#include "judge.h"
#include "test_programs.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace faldrane::snes {
namespace {

// Throws on an unknown name, so a misspelt program fails the test that asked for it and names it.
const TestProgram& program(const std::string& name) {
    for (const TestProgram& p : testPrograms())
        if (p.name == name) return p;
    throw std::runtime_error("no test program " + name);
}

Judge& judge() {
    std::string error;
    Judge* judge = Judge::open(error);
    if (!judge) throw std::runtime_error(error);
    return *judge;
}

// `rom` belongs to the caller because JudgeRun just views the bytes. Failures are thrown, since
// gtest's ASSERT macros cannot be used in a function that returns a value.
JudgeResult runJudge(const TestProgram& p, std::vector<uint8_t>& rom, int frames,
                     std::function<void(int, const Picture&)> onFrame = {}) {
    std::optional<std::vector<uint8_t>> data = readRom(p);
    if (!data) throw std::runtime_error("cannot read " + romPath(p));
    rom = *data;
    std::string error;
    std::optional<KeyScript> keys = keyScript(p, error);
    if (!keys) throw std::runtime_error(error);
    // The members go in the order JudgeRun declares them; the last one, `until`, is empty, so no
    // condition ends the run early.
    JudgeRun run{rom, frames, *keys, std::move(onFrame), {}};
    std::optional<JudgeResult> result = judge().run(run, error);
    if (!result) throw std::runtime_error(error);
    return *result;
}

TEST(Judge, TwoRunsAreIdentical) {
    // Power-on memory is seeded: identical at frame 0 only if time() is ours.
    for (int frames : {0, 12}) {
        std::vector<uint8_t> rom;
        JudgeResult first = runJudge(program("cpu_groups"), rom, frames);
        JudgeResult second = runJudge(program("cpu_groups"), rom, frames);
        EXPECT_EQ(first.wram, second.wram) << frames << " frames";
        EXPECT_EQ(first.vram, second.vram) << frames << " frames";
        // Two empty results would also be equal, so the sizes are checked as well.
        ASSERT_EQ(first.wram.size(), 0x20000u);
        ASSERT_EQ(first.vram.size(), 0x10000u);
    }
}

TEST(Judge, PicturesComeUndoubledInEightBitColour) {
    // The backdrop program shows colour $5A1F: red 31, green 16, blue 22, each c << 3 | c >> 2.
    std::vector<uint8_t> rom;
    int pictures = 0;
    Picture last;
    JudgeResult result = runJudge(program("backdrop"), rom, 10, [&](int, const Picture& picture) {
        pictures++;
        last = picture;
    });
    EXPECT_EQ(pictures, 10);
    // The result keeps the size the core handed over, 512 wide, while the picture given to the
    // callback is 256 wide.
    EXPECT_EQ(result.frameWidth, 512);
    EXPECT_EQ(result.frameHeight, 224);
    ASSERT_EQ(last.width, 256);
    ASSERT_EQ(last.height, 224);
    // Wrong pixels are counted and checked once; an EXPECT for each of the 57344 would flood the
    // output. Expected value: red 31 gives 248 | 7 = FF, green 16 gives 128 | 4 = 84, blue 22
    // gives 176 | 5 = B5.
    int wrong = 0;
    for (uint32_t pixel : last.pixels)
        wrong += pixel != 0xFF84B5;
    EXPECT_EQ(wrong, 0) << "pixels of another colour than 0xFF84B5; the first is " << std::hex
                        << last.pixels[0];
}

// Both answers are checked, so a flag stuck at either value fails.
TEST(Judge, HeaderRegionEuropeRunsAsPal) {
    std::vector<uint8_t> rom;
    EXPECT_FALSE(runJudge(program("backdrop"), rom, 1).pal);
    EXPECT_TRUE(runJudge(program("backdrop_pal"), rom, 1).pal);
}

class ProgramOnJudge : public testing::TestWithParam<TestProgram> {};

TEST_P(ProgramOnJudge, ReachesItsEndWithResults) {
    const TestProgram& p = GetParam();
    std::vector<uint8_t> rom;
    JudgeResult result = runJudge(p, rom, p.frames);
    // An empty text means the program reached its end. The test stops here otherwise, as the count
    // read next would mean nothing.
    ASSERT_EQ(endingProblem(result.wram), "") << p.name << " in " << p.frames << " frames";
    // A 16-bit count, low byte first.
    uint16_t count = result.wram[kSignatureOffset + 4] | result.wram[kSignatureOffset + 5] << 8;
    if (!p.name.starts_with("backdrop")) {
        EXPECT_GT(count, 0) << p.name << " stored no results";
    }
    // This also checks programs without save RAM, where both sizes are 0.
    EXPECT_EQ(result.sram.size(), p.sramSize) << p.name;
}

// The program names become test names, so they must be unique and hold nothing but letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramOnJudge, testing::ValuesIn(testPrograms()),
                         [](const testing::TestParamInfo<TestProgram>& info) { return info.param.name; });

// Runs a command line; its exit status and what it printed.
std::pair<int, std::string> run(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start " + command);
    std::string output;
    std::array<char, 256> buffer;
    // Reads until the pipe ends, before pclose waits for the command; a command with much output
    // would otherwise block or be cut off.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    // This is the wait status, not the bare exit code: exit code 1 arrives as 256 on Linux. The
    // tests therefore compare it with 0 and nothing else.
    return {pclose(pipe), output};
}

// Keeps spaces and other special characters from the shell; the text must not contain a single
// quote itself.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// The first byte is widened before the shift, because 0x80 or more moved up 24 bits does not fit a
// signed int.
uint32_t bigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

TEST(JudgeCli, WritesTheMemoriesAndTheShots) {
    test::TempFolder folder("snes-judge");
    // With 15 frames, counted from 0, shot 14 is the picture of the last one.
    auto [status, output] = run(quoted(FALDRANE_SNES_JUDGE) + " " +
                                quoted(romPath(program("save_ram_lorom"))) + " --frames 15 --out " +
                                quoted(folder.file("out")) + " --shot 14:" + quoted(folder.file("last.png")));
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(test::readFileBytes(folder.file("out/wram.bin")).size(), 0x20000u);
    EXPECT_EQ(test::readFileBytes(folder.file("out/vram.bin")).size(), 0x10000u);
    std::vector<uint8_t> sram = test::readFileBytes(folder.file("out/sram.bin"));
    ASSERT_EQ(sram.size(), 0x2000u);
    EXPECT_EQ(sram[0x10], 0x11); // the program's mark through bank $7D
    std::vector<uint8_t> png = test::readFileBytes(folder.file("last.png"));
    // A PNG opens with 8 signature bytes and a 4-byte chunk length; the chunk type follows at 12,
    // the width at 16 and the height at 20, so 24 bytes are needed.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(bigEndian32(png, 16), 256u);
    EXPECT_EQ(bigEndian32(png, 20), 224u);
}

TEST(JudgeCli, MissingCoreSaysToRunTheInstallScript) {
    // The variable is set for this one command. The output folder need not be writable, because
    // the core is opened before anything is written.
    auto [status, output] =
        run("FALDRANE_SNES_JUDGE_CORE=/nonexistent/core.so " + quoted(FALDRANE_SNES_JUDGE) + " " +
            quoted(romPath(program("cpu_groups"))) + " --frames 1 --out /nonexistent");
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("/nonexistent/core.so"), std::string::npos) << output;
    EXPECT_NE(output.find("run scripts/install.sh test"), std::string::npos) << output;
}

TEST(KeyScript, ParsesChangesHeldUntilTheNext) {
    std::string error;
    // The script also covers leading and trailing blanks, a carriage return and a last line
    // without a newline.
    std::optional<KeyScript> keys = KeyScript::parse(
        "# a comment\n\n0 -\n3 A+START\n 5 B+Y+SELECT+UP+DOWN+LEFT+RIGHT+X+L+R \r\n9 -", error);
    ASSERT_TRUE(keys) << error;
    EXPECT_EQ(keys->buttonsAt(0), 0);
    EXPECT_EQ(keys->buttonsAt(2), 0);
    EXPECT_EQ(keys->buttonsAt(3), PadA | PadStart);
    EXPECT_EQ(keys->buttonsAt(4), PadA | PadStart);
    // All buttons but A and START: 0xFFFF without 0x0080, 0x1000 and the four unused low bits is
    // 0xEF70.
    EXPECT_EQ(keys->buttonsAt(5), 0xFFFF & ~(PadA | PadStart | 0x000F));
    EXPECT_EQ(keys->buttonsAt(9), 0);
    EXPECT_EQ(keys->buttonsAt(1000), 0);
}

TEST(KeyScript, RejectsLinesItCannotRead) {
    // Among these, "1 a" fails on case, "1 A++B" on the empty name between the pluses, "5 A\n3 B"
    // on the order of frames, and "1 A B" because "A B" is looked up as one name.
    for (const char* text : {"A", "1", "1 a", "1 A+", "1 A++B", "-1 A", "x A", "5 A\n3 B", "1 A B"}) {
        std::string error;
        EXPECT_FALSE(KeyScript::parse(text, error)) << text;
        EXPECT_NE(error.find("line"), std::string::npos) << text;
    }
}

} // namespace
} // namespace faldrane::snes
