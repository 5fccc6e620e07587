// faldrane-cli gfx: PNG pictures into override blocks in the current folder, and back.
#include "cli_fixture.h"

#include "gfx/lz77.h"
#include "gfx/menu_graphics.h"
#include "gfx/png_io.h"

#include <gtest/gtest.h>

namespace faldrane::cli::testing {
namespace {

using gfx::Rgba;

// Colours that survive the reduction to BGR555 unchanged.
std::vector<Rgba> palette(size_t n, bool firstTransparent) {
    std::vector<Rgba> colours;
    for (size_t i = 0; i < n; ++i) {
        // The multiplier is odd, so its products stay distinct in the low 15 bits and the palette
        // has no repeated colour: 0 gives 0 and 1 gives 0x79B1. Starting from a BGR555 value is
        // what makes the way back exact.
        uint16_t bgr = static_cast<uint16_t>((i * 2654435761u) & 0x7FFF);
        Rgba c = gfx::fromBgr555(bgr);
        if (i == 0 && firstTransparent) c.a = 0;
        colours.push_back(c);
    }
    return colours;
}

// The i / 240 term shifts each row of a 240-pixel picture by one, so swapped or displaced rows
// show up: with 256 colours, pixel 240 is (1680 + 1) % 256 = 145, not 144. colours must be from 1
// to 256, as the index is stored in a byte.
std::vector<uint8_t> pattern(size_t size, size_t colours) {
    std::vector<uint8_t> indexes(size);
    for (size_t i = 0; i < size; ++i)
        indexes[i] = static_cast<uint8_t>((i * 7 + i / 240) % colours);
    return indexes;
}

void writePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& indexes,
              const std::vector<Rgba>& colours) {
    gfx::GfxResult<std::vector<uint8_t>> png = gfx::encodeIndexedPng(w, h, indexes, colours);
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
    // without the file.
    ASSERT_TRUE(png) << png.error().message();
    writeFile(path, *png);
}

std::vector<uint8_t> unpacked(const std::string& path) {
    gfx::GfxResult<std::vector<uint8_t>> data = gfx::lz77Decompress(readFileBytes(path));
    // ASSERT needs a function returning void, so a failure is recorded with EXPECT and an empty
    // vector is returned, which keeps the caller from using a missing result.
    EXPECT_TRUE(data) << data.error().message();
    return data ? *data : std::vector<uint8_t>{};
}

TEST(CliGfx, BackgroundPictureToBlocksAndBack) {
    TempFolder dir;
    const std::vector<uint8_t> indexes = pattern(240 * 160, 256);
    const std::vector<Rgba> colours = palette(256, false);
    writePng(dir.file("picture.png"), 240, 160, indexes, colours);

    CliRun r = runCli(dir.path(), {"gfx", "background", "picture.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The sizes printed are those of the files on disk, that is, of the packed blocks, so they are
    // read back rather than fixed here.
    EXPECT_EQ(r.out, dir.file("background.bin") + ": " +
                         std::to_string(fs::file_size(dir.path() / "background.bin")) + " bytes\n" +
                         dir.file("background.pal") + ": " +
                         std::to_string(fs::file_size(dir.path() / "background.pal")) + " bytes\n");
    EXPECT_EQ(unpacked(dir.file("background.bin")), indexes);
    // Each colour takes two bytes, low byte first, so 256 colours make 512 bytes once unpacked.
    std::vector<uint8_t> expectedPalette;
    for (const Rgba& c : colours) {
        uint16_t v = gfx::toBgr555(c);
        expectedPalette.push_back(static_cast<uint8_t>(v));
        expectedPalette.push_back(static_cast<uint8_t>(v >> 8));
    }
    EXPECT_EQ(unpacked(dir.file("background.pal")), expectedPalette);

    r = runCli(dir.path(), {"gfx", "unpack", "background.bin", "background.pal", "back.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "back.png\n");
    gfx::GfxResult<gfx::PngImage> back = gfx::decodePng(readFileBytes(dir.file("back.png")), "back.png");
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->width, 240u);
    EXPECT_EQ(back->height, 160u);
    // The pixels are palette indexes only if the picture came back indexed, so this has to hold
    // before they are compared.
    ASSERT_TRUE(back->indexed);
    EXPECT_EQ(back->pixels, indexes);
}

TEST(CliGfx, FontSheetToBlocksAndBack) {
    TempFolder dir;
    const std::vector<uint8_t> indexes = pattern(256 * 128, 16);
    writePng(dir.file("font.png"), 256, 128, indexes, palette(16, true));

    CliRun r = runCli(dir.path(), {"gfx", "font", "font.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 256 x 128 is 32768 pixels, and at 4 bits each they take 16384 bytes. The 16 palette colours
    // take 2 bytes each, 32 in all, with no packing.
    EXPECT_EQ(unpacked(dir.file("font.bin")).size(), 16384u);
    EXPECT_EQ(fs::file_size(dir.path() / "font.pal"), 32u); // stored as it is

    r = runCli(dir.path(), {"gfx", "unpack", "font.bin", "font.pal", "sheet.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    gfx::GfxResult<gfx::PngImage> back = gfx::decodePng(readFileBytes(dir.file("sheet.png")), "sheet.png");
    ASSERT_TRUE(back) << back.error().message();
    ASSERT_TRUE(back->indexed);
    EXPECT_EQ(back->pixels, indexes);
}

TEST(CliGfx, BlocksFromGfxBecomeOverridePiecesOfTheNextBuild) {
    TempFolder dir;
    writePng(dir.file("picture.png"), 240, 160, pattern(240 * 160, 32), palette(32, false));
    ASSERT_EQ(runCli(dir.path(), {"gfx", "background", "picture.png"}).status, 0);
    writeFile(dir.file("a.smc"), patternBytes(400, 70));
    ASSERT_EQ(runCli(dir.path(), {"build", "--no-remember", "a.smc"}).status, 0);
    CliRun r = runCli(dir.path(), {"info", "--json", "Faldrane.GBA"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The image stores each piece padded to a multiple of 4, so a file of 1001 bytes would be
    // listed with length 1004.
    uint64_t length = (fs::file_size(dir.path() / "background.bin") + 3) / 4 * 4;
    std::string piece = "\"name\": \"background.bin\",\n      \"offset\": ";
    size_t at = r.out.find(piece);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The search starts at the background's own entry, past any earlier piece. "builtin": false
    // shows that the build took the file from the folder.
    EXPECT_NE(r.out.find("\"length\": " + std::to_string(length) + ",\n      \"builtin\": false", at),
              std::string::npos)
        << r.out;
}

TEST(CliGfx, BadInputsFailAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // In the second case neither block exists, and the first one named is reported. small.png is a
    // valid picture of 16 x 16, the wrong size for both uses; text.png isn't a PNG at all, nor a
    // block that can be unpacked.
    const Case cases[] = {
        {{"gfx", "background", "missing.png"}, "can't open missing.png: No such file or directory"},
        {{"gfx", "unpack", "background.bin", "missing.pal", "out.png"},
         "can't open background.bin: No such file"},
        {{"gfx", "background", "small.png"}, "small.png"},
        {{"gfx", "font", "small.png"}, "small.png"},
        {{"gfx", "font", "text.png"}, "text.png"},
        {{"gfx", "unpack", "text.png", "text.png", "out.png"}, "text.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        TempFolder dir;
        writePng(dir.file("small.png"), 16, 16, pattern(256, 4), palette(4, false));
        writeFile(dir.file("text.png"), "not a picture");
        CliRun r = runCli(dir.path(), c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("faldrane-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        // Both possible block pairs and the unpacked picture are looked for, whichever command the
        // case ran.
        for (const char* name : {"background.bin", "background.pal", "font.bin", "font.pal", "out.png"})
            EXPECT_FALSE(dir.has(name)) << name;
    }
}

// The picture an unpack writes is never one of the program's own files or a ROM: each is
// refused by name and left as it was.
TEST(CliGfx, UnpackNeverWritesOverTheProgramsOwnFilesOrARom) {
    TempFolder dir;
    // The small pieces go first because the gfx run after them replaces the two background files
    // with blocks that really unpack, as every case and the final run need.
    writePieces(dir, smallPieces());
    writePng(dir.file("picture.png"), 240, 160, pattern(240 * 160, 8), palette(8, false));
    ASSERT_EQ(runCli(dir.path(), {"gfx", "background", "picture.png"}).status, 0);
    writeFile(dir.file("faldrane.dat"), datLine(1, "kept"));
    writeFile(dir.file("faldrane.ini"), "[config]\nsavelist=1\n");
    writeFile(dir.file("game.smc"), patternBytes(1024, 3));
    // The link has a harmless name but leads to the database, so the check must follow it; the
    // message gives both the name typed and the file behind it.
    fs::create_symlink("faldrane.dat", dir.path() / "link.png");
    struct Case {
        const char* output;
        std::string why;
    };
    // background.pal is one of the program's files too, but it is also being read here, and the
    // message gives that reason.
    const Case cases[] = {
        {"faldrane.dat", "one of Faldrane's own files (" + dir.file("faldrane.dat") + ")"},
        {"faldrane.ini", "one of Faldrane's own files (" + dir.file("faldrane.ini") + ")"},
        {"font.bin", "one of Faldrane's own files (" + dir.file("font.bin") + ")"},
        {"faldrane_debug.bin", "one of Faldrane's own files (" + dir.file("faldrane_debug.bin") + ")"},
        {"link.png", "one of Faldrane's own files (" + dir.file("faldrane.dat") + ")"},
        {"game.smc", "a ROM file (a name ending in .smc, .sfc, .swc, .fig or .zip)"},
        {"background.pal", "the input background.pal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string before = dir.listingText();
        const std::vector<uint8_t> bytes = readFileBytes(dir.file(c.output));
        CliRun r = runCli(dir.path(), {"gfx", "unpack", "background.bin", "background.pal", c.output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("faldrane-cli: the output ") + c.output + " is " + c.why +
                             "; nothing was written\n");
        EXPECT_EQ(readFileBytes(dir.file(c.output)), bytes);
        EXPECT_EQ(dir.listingText(), before);
    }
    // The same blocks unpack under an ordinary name, so the refusals above were due to the
    // output's name and not to the input.
    ASSERT_EQ(
        runCli(dir.path(), {"gfx", "unpack", "background.bin", "background.pal", "unpacked.png"}).status, 0);
}

TEST(CliGfx, AnUnwritableFolderIsReportedWithItsReason) {
    TempFolder dir;
    writePng(dir.file("picture.png"), 240, 160, pattern(240 * 160, 8), palette(8, false));
    // Three bytes that are no packed block, so the first unpack fails on its input. The later gfx
    // run replaces them with a real block, which leaves the output path as the only thing that can
    // fail.
    writeFile(dir.file("background.bin"), {1, 2, 3});
    // A plain file in the place of a folder stops the write for any user, whereas missing
    // permissions would not stop root.
    writeFile(dir.file("blocker"), "a file where a folder would have to be");
    CliRun r =
        runCli(dir.path(), {"gfx", "unpack", "background.bin", "background.bin", "blocker/out.png"});
    EXPECT_EQ(r.status, 1); // the block does not unpack: reported before anything is written
    fs::copy_file(dir.path() / "picture.png", dir.path() / "copy.png");
    ASSERT_EQ(runCli(dir.path(), {"gfx", "background", "copy.png"}).status, 0);
    r = runCli(dir.path(), {"gfx", "unpack", "background.bin", "background.pal", "blocker/out.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: can't write to blocker/out.png: Not a directory\n");
}

} // namespace
} // namespace faldrane::cli::testing
