// The committed built-in blocks against their committed source pictures.
#include "gfx/menu_graphics.h"

#include "test_png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace faldrane::gfx {
namespace {

using Bytes = std::vector<uint8_t>;

// The blocks lie directly in this folder, the source pictures and their drawing scripts in src
// below it.
const std::string kDir = FALDRANE_GRAPHICS_DIR;

// A failed read is recorded here and gives empty bytes, so the calling test goes on to its own
// comparisons. EXPECT is used because ASSERT cannot return from a function with a value.
Bytes committed(const std::string& name) {
    GfxResult<Bytes> bytes = readFileBytes(kDir + "/" + name);
    EXPECT_TRUE(bytes) << bytes.error().message();
    return bytes ? *bytes : Bytes{};
}

// The comparison is byte for byte, so a change to the pictures, the conversion or the compression
// needs the blocks made again.
TEST(BuiltinGraphics, ConvertingTheSourcesGivesTheCommittedBlocks) {
    GfxResult<MenuBlocks> background = convertBackgroundFile(kDir + "/src/background.png");
    ASSERT_TRUE(background) << background.error().message();
    EXPECT_EQ(background->data, committed("background.bin"));
    EXPECT_EQ(background->palette, committed("background.pal"));

    GfxResult<MenuBlocks> font = convertFontFile(kDir + "/src/font.png");
    ASSERT_TRUE(font) << font.error().message();
    EXPECT_EQ(font->data, committed("font.bin"));
    EXPECT_EQ(font->palette, committed("font.pal"));
}

TEST(BuiltinGraphics, BlocksHaveTheFormsTheEmulatorExpects) {
    struct Block {
        const char* name;
        size_t unpacked; // 0: not compressed
        size_t rawSize;
    };
    for (const Block& b : {Block{"background.bin", kBackgroundPixelsSize, 0},
                           Block{"background.pal", kBackgroundPaletteSize, 0},
                           Block{"font.bin", kFontTilesSize, 0}, Block{"font.pal", 0, kFontPaletteSize}}) {
        const Bytes bytes = committed(b.name);
        EXPECT_EQ(bytes.size() % 4, 0u) << b.name;
        // The font palette is the one block stored plain, so only its file size can be checked.
        if (b.unpacked == 0) {
            EXPECT_EQ(bytes.size(), b.rawSize) << b.name;
            continue;
        }
        GfxResult<Bytes> raw = lz77Decompress(bytes, b.name);
        ASSERT_TRUE(raw) << raw.error().message();
        EXPECT_EQ(raw->size(), b.unpacked) << b.name;
        EXPECT_EQ(lz77FindUnsafeReference(bytes), std::nullopt) << b.name;
    }
}

TEST(BuiltinGraphics, PicturesPackToLessThanHalf) {
    for (const char* name : {"background.bin", "font.bin"}) { // pictures with large flat areas
        const Bytes packed = committed(name);
        GfxResult<Bytes> raw = lz77Decompress(packed, name);
        ASSERT_TRUE(raw) << raw.error().message();
        // The packed size counts the header and padding as well. For 38,400 raw bytes it must be
        // below 19,200.
        EXPECT_LT(packed.size(), raw->size() / 2) << name;
        ::testing::Test::RecordProperty(std::string(name) + "_packed", int(packed.size()));
    }
}

// The drawing scripts make the committed source pictures again, pixel for pixel (the PNG bytes
// themselves may differ with the zlib version).
TEST(BuiltinGraphics, ScriptsRedrawTheSourcePictures) {
    // The scripts can only run where python3 is on the path; elsewhere the test is skipped and
    // does not fail.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    faldrane::test::TempFolder dir;
    for (const std::string name : {"background", "font"}) {
        // The script gets the temporary folder as its argument, so the committed pictures are not
        // overwritten; -B keeps Python from leaving cached bytecode among the sources.
        const std::string command =
            "python3 -B " + kDir + "/src/draw_" + name + ".py " + dir.file("") + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        GfxResult<Bytes> drawn = readFileBytes(dir.file(name + ".png"));
        GfxResult<Bytes> source = readFileBytes(kDir + "/src/" + name + ".png");
        ASSERT_TRUE(drawn && source);
        GfxResult<PngImage> a = decodePng(*drawn, "drawn");
        GfxResult<PngImage> b = decodePng(*source, "committed");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->width, b->width) << name;
        EXPECT_EQ(a->height, b->height) << name;
        EXPECT_EQ(a->pixels, b->pixels) << name;
        EXPECT_EQ(a->palette, b->palette) << name;
    }
}

// The sheet has 16 glyphs to a row, each 16 x 16 pixels, starting with code 32. 'A' (65) is glyph
// 33, so its corner is at (16, 32). Codes below 32 would wrap round, being unsigned.
bool glyphHasInk(const FontPicture& font, unsigned code) {
    const uint32_t x0 = (code - 32) % 16 * 16, y0 = (code - 32) / 16 * 16;
    for (uint32_t y = y0; y < y0 + 16; ++y) {
        for (uint32_t x = x0; x < x0 + 16; ++x) {
            if (font.pixels[y * kFontSheetWidth + x] != 0) return true;
        }
    }
    return false;
}

TEST(BuiltinGraphics, FontHasUpperCaseDigitsAndPunctuation) {
    GfxResult<FontPicture> font =
        unpackFont(committed("font.bin"), committed("font.pal"), "font.bin", "font.pal");
    ASSERT_TRUE(font) << font.error().message();
    std::string expected = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\"#&'()+,-./:;?";
    for (char c : expected)
        EXPECT_TRUE(glyphHasInk(*font, static_cast<unsigned char>(c))) << c;
    EXPECT_FALSE(glyphHasInk(*font, ' '));
    // Lower case and the codes from 127 on must stay blank. titleGlyphs in the GBA tests puts the
    // program's own letters in place of blank glyphs, so stray ink here would change which letters
    // are expected.
    for (unsigned code = 'a'; code <= 'z'; ++code)
        EXPECT_FALSE(glyphHasInk(*font, code)) << code;
    for (unsigned code = 127; code < 160; ++code)
        EXPECT_FALSE(glyphHasInk(*font, code)) << code;
    // every glyph differs from every other, so no two characters read alike
    for (char a : expected) {
        for (char b : expected) {
            // Takes each pair once and never compares a glyph with itself.
            if (a >= b) continue;
            bool same = true;
            const uint32_t ax = (a - 32) % 16 * 16, ay = (a - 32) / 16 * 16;
            const uint32_t bx = (b - 32) % 16 * 16, by = (b - 32) / 16 * 16;
            for (uint32_t y = 0; y < 16 && same; ++y) {
                for (uint32_t x = 0; x < 16 && same; ++x) {
                    // Colour indexes are compared, so a difference in shading alone is enough to
                    // tell two glyphs apart.
                    same = font->pixels[(ay + y) * kFontSheetWidth + ax + x] ==
                           font->pixels[(by + y) * kFontSheetWidth + bx + x];
                }
            }
            EXPECT_FALSE(same) << a << " and " << b;
        }
    }
}

TEST(BuiltinGraphics, BackgroundLeavesTheMenuAreaCalm) {
    // Rows 44 to 155 hold seven rows of titles; inside the panel the picture stays darker than
    // the darkest fill colour of the glyphs (a sum of 486), so that they stand out everywhere.
    GfxResult<BackgroundPicture> picture = unpackBackground(
        committed("background.bin"), committed("background.pal"), "background.bin", "background.pal");
    ASSERT_TRUE(picture) << picture.error().message();
    // These 112 rows are seven titles of 16 pixels each; the picture outside columns 8 to 231 is
    // not held to the limit.
    for (uint32_t y = 44; y < 156; ++y) {
        for (uint32_t x = 8; x < 232; ++x) {
            const Rgba c = picture->palette[picture->pixels[y * kBackgroundWidth + x]];
            // The limit of 384 stays 102 below the glyphs' darkest fill. ASSERT ends the test at
            // the first bright pixel instead of reporting up to 25,088 of them.
            ASSERT_LT(c.r + c.g + c.b, 3 * 128) << x << "," << y;
        }
    }
}

} // namespace
} // namespace faldrane::gfx
