/*
 * Checks the conversion between PNG pictures and the blocks of a menu background and a font, in
 * both directions. Pictures built in memory are encoded as PNG, converted to a data and a palette
 * block, then unpacked again or read byte by byte. A background is 240 x 160 with a byte per pixel
 * and a compressed palette; a font is a 256 x 128 sheet with two pixels per byte, at most 16
 * colours and a raw palette. Refusal tests look at the file an error names, because one call can
 * involve two.
 */
#include "gfx/menu_graphics.h"

#include "gfx/quantise.h"
#include "test_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace faldrane::gfx {
namespace {

using Bytes = std::vector<uint8_t>;

// A block that fails to unpack adds a non-fatal failure and comes back empty, so the caller
// carries on with no bytes.
Bytes unpack(const Bytes& stream) {
    GfxResult<Bytes> out = lz77Decompress(stream, "block");
    EXPECT_TRUE(out) << out.error().message();
    return out ? *out : Bytes{};
}

// A colour that BGR555 holds exactly.
Rgba exact(uint8_t r5, uint8_t g5, uint8_t b5) {
    // The masks let callers pass a running counter, which wraps at 32. Colours made this way come
    // through a conversion unchanged, so tests can compare them for equality.
    return {fromChannel5(r5 & 31), fromChannel5(g5 & 31), fromChannel5(b5 & 31), 255};
}

TEST(Bgr555, ChannelConversions) {
    for (int v = 0; v < 32; ++v)
        EXPECT_EQ(toChannel5(fromChannel5(uint8_t(v))), v) << v;
    for (int v = 0; v < 256; ++v) {
        // Rounding to the nearest value is needed to stay within 4: dropping the low three bits
        // would turn 7 into 0, which is off by 7.
        EXPECT_LE(std::abs(int(fromChannel5(toChannel5(uint8_t(v)))) - v), 4) << v;
    }
    struct Case {
        Rgba colour;
        uint16_t bgr;
    };
    // Red is in the low five bits, green in the next five, blue above them. {8, 16, 132} becomes
    // 1, 2 and 16, so 1 + (2 << 5) + (16 << 10) = 0x4041. The white case has alpha 0 and still
    // gives full white with the top bit clear, so alpha plays no part.
    for (const Case& c : {Case{{0, 0, 0, 255}, 0x0000}, Case{{255, 0, 0, 255}, 0x001F},
                          Case{{0, 255, 0, 255}, 0x03E0}, Case{{0, 0, 255, 255}, 0x7C00},
                          Case{{255, 255, 255, 0}, 0x7FFF}, Case{{8, 16, 132, 255}, 0x4041}}) {
        EXPECT_EQ(toBgr555(c.colour), c.bgr);
    }
    EXPECT_EQ(fromBgr555(0x7FFF), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(fromBgr555(0x8000 | 0x001F), (Rgba{255, 0, 0, 255})); // the top bit means nothing
}

// A 240 x 160 palette picture of 256 exact colours.
struct Fixture {
    Bytes indexes;
    std::vector<Rgba> palette;
};

Fixture backgroundFixture() {
    Fixture f;
    // The 256 colours differ: i / 8 and the low bits of i that red keeps settle i between them.
    for (int i = 0; i < 256; ++i)
        f.palette.push_back(exact(uint8_t(i), uint8_t(i * 7), uint8_t(i / 8)));
    std::mt19937 random(5);
    // The left half of row y is filled with index y, 0 to 159; the right half is random and brings
    // in indexes above that.
    for (size_t i = 0; i < kBackgroundPixelsSize; ++i) {
        // runs of one index, so the stream has references as well as literals
        f.indexes.push_back(static_cast<uint8_t>(i % 240 < 120 ? (i / 240) : random()));
    }
    return f;
}

TEST(Background, PalettePngConvertsExactlyAndBack) {
    const Fixture f = backgroundFixture();
    GfxResult<Bytes> png = encodeIndexedPng(240, 160, f.indexes, f.palette);
    ASSERT_TRUE(png);
    GfxResult<MenuBlocks> blocks = backgroundFromPng(*png, "bg.png");
    ASSERT_TRUE(blocks) << blocks.error().message();

    EXPECT_EQ(blocks->data.size() % 4, 0u);
    EXPECT_EQ(blocks->palette.size() % 4, 0u);
    EXPECT_EQ(lz77FindUnsafeReference(blocks->data), std::nullopt);
    EXPECT_EQ(lz77FindUnsafeReference(blocks->palette), std::nullopt);
    EXPECT_EQ(unpack(blocks->data), f.indexes);
    const Bytes palette = unpack(blocks->palette);
    // Two bytes for each of 256 colours, and a guard for the indexing below, where the low byte
    // comes first.
    ASSERT_EQ(palette.size(), 512u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(palette[2 * i] | (palette[2 * i + 1] << 8), toBgr555(f.palette[i])) << i;
    }

    GfxResult<Bytes> back = blocksToPng(blocks->data, blocks->palette, "background.bin", "background.pal");
    ASSERT_TRUE(back) << back.error().message();
    GfxResult<PngImage> image = decodePng(*back, "back.png");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->indexed);
    // An indexed PNG keeps its own numbering, so indexes and palette must come back in the same
    // order, not just as the same colours.
    EXPECT_EQ(image->pixels, f.indexes);
    EXPECT_EQ(image->palette, f.palette);
}

TEST(Background, TrueColourPngKeepsEveryPixelsColour) {
    Bytes rgba;
    std::vector<Rgba> expected;
    for (uint32_t y = 0; y < 160; ++y) {
        for (uint32_t x = 0; x < 240; ++x) {
            // 16 columns of red, 8 bands of green and 2 checkerboard blues make 16 * 8 * 2 = 256
            // colours, exactly the limit; counting the varying alpha as part of a colour would go
            // over it.
            const Rgba c = exact(uint8_t(x / 15), uint8_t(y / 20), uint8_t((x + y) % 2 ? 31 : 3));
            expected.push_back(c);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, uint8_t(x)}); // alpha is ignored
        }
    }
    GfxResult<MenuBlocks> blocks = backgroundFromPng(test::rgbaPng(240, 160, rgba), "rgb.png");
    ASSERT_TRUE(blocks) << blocks.error().message();
    GfxResult<Bytes> back = blocksToPng(blocks->data, blocks->palette, "b.bin", "b.pal");
    ASSERT_TRUE(back);
    GfxResult<PngImage> image = decodePng(*back, "back.png");
    ASSERT_TRUE(image);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(image->colourAt(uint32_t(i % 240), uint32_t(i / 240)), expected[i]) << i;
    }
    // colours in order of first appearance: the top left pixel has index 0
    EXPECT_EQ(image->pixels[0], 0);
}

Bytes rampPng(size_t colours) {
    // a picture with exactly `colours` BGR555 colours, each on a run of pixels
    Bytes rgba;
    for (size_t i = 0; i < kBackgroundPixelsSize; ++i) {
        // Stretches 0 to colours - 1 evenly over the 38400 pixels: with 257 colours each number
        // gets 149 or 150 pixels. Red, green and blue below are base-32 digits of k, so different
        // k give different colours.
        const size_t k = i * colours / kBackgroundPixelsSize;
        const Rgba c = exact(uint8_t(k % 32), uint8_t(k / 32 % 32), uint8_t(k / 1024));
        rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    }
    return test::rgbaPng(240, 160, rgba);
}

TEST(Background, TooManyColoursNeedsQuantisation) {
    // 256 colours pass and 257 do not; reducing them is opt-in, so without the option a picture is
    // refused rather than changed.
    EXPECT_TRUE(backgroundFromPng(rampPng(256), "256.png"));
    GfxResult<MenuBlocks> refused = backgroundFromPng(rampPng(257), "257.png");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, GfxErrorKind::TooManyColours);
    EXPECT_EQ(refused.error().path, "257.png");
    EXPECT_NE(refused.error().reason.find("257 colours"), std::string::npos) << refused.error().reason;

    BackgroundOptions quantise;
    quantise.quantise = true;
    GfxResult<MenuBlocks> reduced = backgroundFromPng(rampPng(3000), "3000.png", quantise);
    ASSERT_TRUE(reduced) << reduced.error().message();
    EXPECT_EQ(unpack(reduced->data).size(), kBackgroundPixelsSize);
}

TEST(Quantise, StaysCloseToTheOriginalColours) {
    // a smooth two-way gradient of several thousand colours
    std::vector<Rgba> pixels;
    for (uint32_t y = 0; y < 160; ++y) {
        for (uint32_t x = 0; x < 240; ++x) {
            // x - y is unsigned and wraps where y is larger, yet the low byte comes out right: x =
            // 0, y = 4 gives 2^30 - 1 after the division, whose low byte 255 added to 128 leaves
            // 127.
            pixels.push_back(
                {uint8_t(x * 255 / 239), uint8_t(y * 255 / 159), uint8_t(128 + (x - y) / 4), 255});
        }
    }
    const QuantisedPicture q = quantisePicture(pixels, 240, 160, 256, false);
    ASSERT_EQ(q.indexes.size(), pixels.size());
    ASSERT_LE(q.palette.size(), 256u);
    EXPECT_GT(q.palette.size(), 200u);
    double error = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Rgba& got = q.palette.at(q.indexes[i]);
        error +=
            std::abs(got.r - pixels[i].r) + std::abs(got.g - pixels[i].g) + std::abs(got.b - pixels[i].b);
        EXPECT_EQ(toBgr555(got), toBgr555(fromBgr555(toBgr555(got)))); // palette entries are GBA colours
    }
    // The error adds up three channels per pixel, so this is the mean difference per channel on
    // the 0 to 255 scale.
    EXPECT_LT(error / (3.0 * pixels.size()), 6.0);
}

TEST(Quantise, DitheringKeepsTheLocalAverage) {
    // a grey ramp reduced to two colours: without dithering each half is flat, with dithering
    // the average over every 16-pixel stretch follows the ramp, as far as the two colours reach
    std::vector<Rgba> pixels;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 256; ++x)
            pixels.push_back({uint8_t(x), uint8_t(x), uint8_t(x), 255});
    }
    auto worstStretch = [&](bool dither) {
        const QuantisedPicture q = quantisePicture(pixels, 256, 16, 2, dither);
        EXPECT_EQ(q.palette.size(), 2u);
        const double low = std::min(q.palette[0].g, q.palette[1].g);
        const double high = std::max(q.palette[0].g, q.palette[1].g);
        double worst = 0;
        for (uint32_t x0 = 0; x0 < 256; x0 += 16) {
            double got = 0, want = 0;
            for (uint32_t y = 0; y < 16; ++y) {
                for (uint32_t x = x0; x < x0 + 16; ++x) {
                    got += q.palette.at(q.indexes[y * 256 + x]).g;
                    want += x;
                }
            }
            // Each stretch is 16 columns by 16 rows, hence 256. The target is clamped because no
            // mix of two colours is darker than the darker one or lighter than the lighter one.
            worst = std::max(worst, std::abs(got / 256 - std::clamp(want / 256, low, high)));
        }
        return worst;
    };
    // With undithered greys near 64 and 192, for example, the stretch from x = 112 to 127 averages
    // 119.5 but shows a flat 64, about 55 off.
    EXPECT_GT(worstStretch(false), 40.0);
    EXPECT_LT(worstStretch(true), 25.0);
}

// A glyph sheet of random colour indexes, so that no two pixels are alike by construction.
uint8_t sheetIndex(uint32_t x, uint32_t y) {
    // Built once and then shared, so that each call in each test sees the same sheet; x must be
    // below 256 and y below 128.
    static const Bytes sheet = [] {
        std::mt19937 random(12);
        Bytes out(256 * 128);
        for (uint8_t& v : out)
            v = static_cast<uint8_t>(random() % 16);
        return out;
    }();
    return sheet[y * 256 + x];
}

std::vector<Rgba> fontPalette() {
    std::vector<Rgba> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(exact(uint8_t(i * 2), uint8_t(31 - i), uint8_t(i)));
    // Colour 0 is the transparent one; RoundTripGivesTheSameSheet compares alpha as well, so an
    // opaque entry here would not match what comes back.
    palette[0].a = 0;
    return palette;
}

Bytes sheetIndexes() {
    Bytes indexes;
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 256; ++x)
            indexes.push_back(sheetIndex(x, y));
    }
    return indexes;
}

TEST(Font, TilesAreLaidOutGlyphByGlyphInFourQuarters) {
    GfxResult<Bytes> png = encodeIndexedPng(256, 128, sheetIndexes(), fontPalette());
    ASSERT_TRUE(png);
    GfxResult<MenuBlocks> blocks = fontFromPng(*png, "font.png");
    ASSERT_TRUE(blocks) << blocks.error().message();
    const Bytes tiles = unpack(blocks->data);
    ASSERT_EQ(tiles.size(), kFontTilesSize);
    EXPECT_EQ(lz77FindUnsafeReference(blocks->data), std::nullopt);
    EXPECT_EQ(blocks->data.size() % 4, 0u);

    // A glyph takes 128 bytes: four tiles of 32 in the order top left, top right, bottom left,
    // bottom right, with 4 bytes per row. For code 47 at (5, 10): 15 glyphs on is 1920, bottom
    // left adds 64, row 2 adds 8 and column 5 adds 2, so byte 1994; odd columns are in the high
    // nibble.
    struct Probe {
        unsigned code, x, y; // pixel (x, y) of the glyph's cell
        size_t offset;       // byte in font.bin
        bool high;           // in the byte's high nibble
    };
    const Probe probes[] = {
        {32, 0, 0, 0, false},                         // first glyph, top left tile
        {32, 1, 0, 0, true},                          // its right neighbour: the high nibble
        {32, 7, 7, 31, true},                         // last pixel of the first tile
        {32, 8, 0, 32, false},                        // top right tile
        {32, 0, 8, 64, false},                        // bottom left tile
        {32, 15, 15, 127, true},                      // last pixel of the bottom right tile
        {33, 0, 0, 128, false},                       // the next code, the next cell to the right
        {47, 5, 10, 128 * 15 + 64 + 2 * 4 + 2, true}, // last cell of the first row
        {48, 0, 0, 128 * 16, false},                  // first cell of the second row
        {'A', 9, 3, 128 * 33 + 32 + 3 * 4 + 0, true},
        {159, 15, 15, 16383, true}, // the last byte
    };
    for (const Probe& p : probes) {
        const unsigned glyph = p.code - 32;
        // The sheet has 16 cells of 16 x 16 per row, from code 32 on. 'A' is glyph 33, so column
        // 1, row 2, and its pixel (9, 3) is at (25, 35).
        const uint32_t x = (glyph % 16) * 16 + p.x, y = (glyph / 16) * 16 + p.y;
        const uint8_t byte = tiles[p.offset];
        EXPECT_EQ(p.high ? byte >> 4 : byte & 15, sheetIndex(x, y)) << "code " << p.code;
    }

    // font.pal: the 16 colours raw
    ASSERT_EQ(blocks->palette.size(), kFontPaletteSize);
    const std::vector<Rgba> palette = fontPalette();
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(blocks->palette[2 * i] | (blocks->palette[2 * i + 1] << 8), toBgr555(palette[i]));
    }
}

TEST(Font, RoundTripGivesTheSameSheet) {
    GfxResult<Bytes> png = encodeIndexedPng(256, 128, sheetIndexes(), fontPalette());
    ASSERT_TRUE(png);
    GfxResult<MenuBlocks> blocks = fontFromPng(*png, "font.png");
    ASSERT_TRUE(blocks);
    GfxResult<Bytes> back = blocksToPng(blocks->data, blocks->palette, "font.bin", "font.pal");
    ASSERT_TRUE(back) << back.error().message();
    GfxResult<PngImage> image = decodePng(*back, "back.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 256u);
    EXPECT_EQ(image->height, 128u);
    EXPECT_EQ(image->pixels, sheetIndexes());
    EXPECT_EQ(image->palette, fontPalette());
}

TEST(Font, TrueColourSheetMakesTransparencyColourZero) {
    const Rgba ink = exact(31, 31, 0), shade = exact(4, 4, 8), glow = exact(31, 16, 0);
    Bytes rgba;
    Bytes expected;
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            // k is 0 to 2 for the visible colours and 3 to 6 for transparent pixels. The first row
            // shows 0, 1, 2 in that order, and colours are numbered as they appear from 1 up,
            // hence k + 1 below.
            const int k = (x / 3 + y) % 7;
            const Rgba c = k == 0 ? ink : k == 1 ? shade : k == 2 ? glow : Rgba{9, 9, 9, 0};
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
            expected.push_back(static_cast<uint8_t>(k < 3 ? k + 1 : 0));
        }
    }
    GfxResult<PngImage> image = decodePng(test::rgbaPng(256, 128, rgba), "rgba.png");
    ASSERT_TRUE(image);
    GfxResult<FontPicture> font = fontFromImage(*image, "rgba.png");
    ASSERT_TRUE(font) << font.error().message();
    EXPECT_EQ(font->pixels, expected);
    EXPECT_EQ(font->palette[0].a, 0);
    EXPECT_EQ(font->palette[1], ink);
    EXPECT_EQ(font->palette[2], shade);
    EXPECT_EQ(font->palette[3], glow);
}

TEST(Font, SeventeenColoursAreRefused) {
    // The pixels are all opaque here, so sixteen colours fit: entry 0 is not held back when
    // nothing is transparent.
    for (const auto& [colours, accepted] : {std::pair{16, true}, std::pair{17, false}}) {
        Bytes rgba;
        for (uint32_t i = 0; i < 256 * 128; ++i) {
            const Rgba c = exact(uint8_t(i % colours), 3, 3);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
        }
        GfxResult<MenuBlocks> blocks = fontFromPng(test::rgbaPng(256, 128, rgba), "many.png");
        EXPECT_EQ(bool(blocks), accepted) << colours;
        if (!blocks) {
            EXPECT_EQ(blocks.error().kind, GfxErrorKind::TooManyColours);
            EXPECT_EQ(blocks.error().path, "many.png");
        }
    }
}

TEST(Pictures, WrongSizesAreRefusedNamingTheFile) {
    struct Case {
        uint32_t width, height;
        bool font;
    };
    // Sizes one pixel off, the right size for the other kind of picture, and a font sheet turned
    // on its side.
    for (const Case& c : {Case{239, 160, false}, Case{240, 161, false}, Case{256, 128, false},
                          Case{240, 160, true}, Case{256, 127, true}, Case{128, 256, true}}) {
        const Bytes png =
            encodeIndexedPng(c.width, c.height, Bytes(size_t{c.width} * c.height, 1), std::vector<Rgba>(2))
                .
                operator*();
        GfxResult<MenuBlocks> blocks =
            c.font ? fontFromPng(png, "odd.png") : backgroundFromPng(png, "odd.png");
        ASSERT_FALSE(blocks) << c.width << " x " << c.height;
        EXPECT_EQ(blocks.error().kind, GfxErrorKind::WrongSize);
        const std::string expected = "odd.png: the picture is " + std::to_string(c.width) + " x " +
                                     std::to_string(c.height) + " pixels";
        EXPECT_EQ(blocks.error().message().rfind(expected, 0), 0u) << blocks.error().message();
    }
}

TEST(Pictures, CorruptPngIsRefusedNamingTheFile) {
    // Starts with a GIF signature where a PNG has its own.
    const Bytes notPng{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    for (GfxResult<MenuBlocks> blocks : {backgroundFromPng(notPng, "x.png"), fontFromPng(notPng, "x.png")}) {
        ASSERT_FALSE(blocks);
        EXPECT_EQ(blocks.error().kind, GfxErrorKind::CorruptPng);
        EXPECT_EQ(blocks.error().path, "x.png");
    }
}

TEST(Unpack, BadBlocksAreRefusedNamingTheFile) {
    const Fixture f = backgroundFixture();
    BackgroundPicture picture{f.indexes, f.palette};
    GfxResult<MenuBlocks> good = packBackground(picture);
    ASSERT_TRUE(good);
    // Starts with 0 where a stream has its type byte 0x10, so it is refused as a stream before its
    // size matters.
    const Bytes rawPalette(512, 0);
    // A well-formed stream, but its 100 bytes fit neither a picture nor a palette.
    const Bytes shortStream = *lz77Compress(Bytes(100, 1));
    Bytes truncated = good->data;
    truncated.resize(truncated.size() / 2);
    GfxResult<MenuBlocks> font = packFont(FontPicture{sheetIndexes(), fontPalette()});
    ASSERT_TRUE(font);

    struct Case {
        const char* name;
        Bytes data, palette;
        GfxErrorKind kind;
        const char* file;
    };
    const Case cases[] = {
        {"raw palette", good->data, rawPalette, GfxErrorKind::BadStream, "p.pal"},
        {"short palette", good->data, shortStream, GfxErrorKind::WrongSize, "p.pal"},
        {"truncated data", truncated, good->palette, GfxErrorKind::BadStream, "d.bin"},
        {"neither size", shortStream, good->palette, GfxErrorKind::WrongSize, "d.bin"},
        {"not lz77", rawPalette, good->palette, GfxErrorKind::BadStream, "d.bin"},
        {"font palette too short", font->data, Bytes(30, 0), GfxErrorKind::WrongSize, "p.pal"},
    };
    // Each case spoils one of the two blocks, and the path must name that one. blocksToPng is not
    // told the kind of picture, so data of neither size has nothing to match.
    for (const Case& c : cases) {
        GfxResult<Bytes> png = blocksToPng(c.data, c.palette, "d.bin", "p.pal");
        ASSERT_FALSE(png) << c.name;
        EXPECT_EQ(png.error().kind, c.kind) << c.name << ": " << png.error().message();
        EXPECT_EQ(png.error().path, c.file) << c.name;
    }
    // a longer font palette is fine: only its first 32 bytes are colours
    Bytes longPalette = font->palette;
    longPalette.resize(64, 0xEE);
    EXPECT_TRUE(blocksToPng(font->data, longPalette, "d.bin", "p.pal"));
}

TEST(Files, ConvertWriteAndUnpackThroughFiles) {
    faldrane::test::TempFolder dir;
    GfxResult<Bytes> png = encodeIndexedPng(256, 128, sheetIndexes(), fontPalette());
    ASSERT_TRUE(png);
    ASSERT_TRUE(writeFileBytes(dir.file("sheet.png"), *png));

    GfxResult<MenuBlocks> blocks = convertFontFile(dir.file("sheet.png"));
    ASSERT_TRUE(blocks) << blocks.error().message();
    ASSERT_TRUE(writeBlockFiles(*blocks, dir.file("font.bin"), dir.file("font.pal")));
    EXPECT_EQ(*readFileBytes(dir.file("font.bin")), blocks->data);
    EXPECT_EQ(*readFileBytes(dir.file("font.pal")), blocks->palette);

    GfxStatus unpacked = unpackToPngFile(dir.file("font.bin"), dir.file("font.pal"), dir.file("out.png"));
    ASSERT_TRUE(unpacked) << unpacked.error().message();
    GfxResult<Bytes> outBytes = readFileBytes(dir.file("out.png"));
    ASSERT_TRUE(outBytes);
    GfxResult<PngImage> image = decodePng(*outBytes, "out.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, sheetIndexes());

    GfxResult<MenuBlocks> missing = convertBackgroundFile(dir.file("none.png"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, GfxErrorKind::CannotRead);
    EXPECT_EQ(missing.error().path, dir.file("none.png"));
    // font.bin is good here, so the error has to name the palette.
    GfxStatus noPalette = unpackToPngFile(dir.file("font.bin"), dir.file("none.pal"), dir.file("x.png"));
    ASSERT_FALSE(noPalette);
    EXPECT_EQ(noPalette.error().path, dir.file("none.pal"));
}

} // namespace
} // namespace faldrane::gfx
