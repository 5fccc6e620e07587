/*
 * Checks the PNG reader, the indexed PNG writer and the file helpers against data known
 * beforehand. A decode case describes a 3 x 2 picture as a RawPng, test::writeRawPng turns it into
 * file bytes through libpng, and decodePng's result is compared with colours worked out apart from
 * the reader. The corrupt cases damage a good file in memory and look at the error's kind, path
 * and message. The encoder is checked by decoding what it wrote, so that test leans on the reader
 * too.
 */
#include "gfx/png_io.h"

#include "test_png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

namespace faldrane::gfx {
namespace {

using test::RawPng;

// Six pixels in a 3 x 2 picture; each case stores them in its own colour type.
const std::vector<Rgba> kColours = {{0, 0, 0, 255},     {255, 255, 255, 255}, {200, 16, 40, 255},
                                    {16, 200, 40, 128}, {16, 40, 200, 0},     {85, 170, 255, 255}};

// The stored and the expected colours differ where a colour type cannot hold the whole colour: RGB
// has no alpha, so the 128 and 0 in kColours must come back as 255.
struct DecodeCase {
    // Ends up in the test's name, so it must be unique in its table and hold only letters, digits
    // and underscores.
    const char* name;
    std::function<RawPng()> make;
    std::function<Rgba(size_t)> expected; // the colour the reader must give pixel i
};

// The caller still has to add two rows of equal length, since writeRawPng finds the row length by
// dividing by the height. Palette pictures also need paletteRgb.
RawPng base(int colourType, int bitDepth) {
    RawPng raw;
    raw.width = 3;
    raw.height = 2;
    raw.colourType = colourType;
    raw.bitDepth = bitDepth;
    return raw;
}

// The sum is an int and does not wrap at 255: 200 + 16 + 40 is 256, which gives 85. The grey cases
// store and expect this same value, so the rounding down cannot make them differ.
uint8_t grey(const Rgba& c) {
    return static_cast<uint8_t>((c.r + c.g + c.b) / 3);
}

class PngDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PngDecode, GivesTheStoredColours) {
    const DecodeCase& c = GetParam();
    const RawPng raw = c.make();
    GfxResult<PngImage> image = decodePng(test::writeRawPng(raw), "colours.png");
    ASSERT_TRUE(image) << image.error().message();
    ASSERT_EQ(image->width, 3u);
    ASSERT_EQ(image->height, 2u);
    EXPECT_EQ(image->indexed, raw.colourType == PNG_COLOR_TYPE_PALETTE);
    for (size_t i = 0; i < 6; ++i) {
        const Rgba got = image->colourAt(uint32_t(i % 3), uint32_t(i / 3));
        const Rgba want = c.expected(i);
        EXPECT_EQ(got, want) << "pixel " << i << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                             << "," << int(got.a);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngDecode,
    ::testing::Values(DecodeCase{"rgb8",
                                 [] {
                                     RawPng raw = base(PNG_COLOR_TYPE_RGB, 8);
                                     for (const Rgba& c : kColours)
                                         raw.rows.insert(raw.rows.end(), {c.r, c.g, c.b});
                                     return raw;
                                 },
                                 [](size_t i) {
                                     return Rgba{kColours[i].r, kColours[i].g, kColours[i].b, 255};
                                 }},
                      DecodeCase{"rgba8",
                                 [] {
                                     // The colour under a transparent pixel must survive: pixel 4
                                     // is 16, 40, 200 with alpha 0, which a reader that multiplied
                                     // by alpha would turn black.
                                     RawPng raw = base(PNG_COLOR_TYPE_RGB_ALPHA, 8);
                                     for (const Rgba& c : kColours)
                                         raw.rows.insert(raw.rows.end(), {c.r, c.g, c.b, c.a});
                                     return raw;
                                 },
                                 [](size_t i) { return kColours[i]; }},
                      DecodeCase{"rgb8_interlaced",
                                 [] {
                                     RawPng raw = base(PNG_COLOR_TYPE_RGB, 8);
                                     // The rows are still given whole and in order;
                                     // png_write_image splits them into the Adam7 passes, so the
                                     // result must equal that of rgb8.
                                     raw.interlaced = true;
                                     for (const Rgba& c : kColours)
                                         raw.rows.insert(raw.rows.end(), {c.r, c.g, c.b});
                                     return raw;
                                 },
                                 [](size_t i) {
                                     return Rgba{kColours[i].r, kColours[i].g, kColours[i].b, 255};
                                 }},
                      DecodeCase{"rgb16",
                                 [] {
                                     // 200 is stored as 0xC8C8, which is 200 * 257, so dropping
                                     // the low byte and scaling by 255 / 65535 both lead back to
                                     // 200.
                                     RawPng raw = base(PNG_COLOR_TYPE_RGB, 16);
                                     for (const Rgba& c : kColours) {
                                         // little-endian samples (the writer swaps); low byte equal to high
                                         // byte
                                         raw.rows.insert(raw.rows.end(), {c.r, c.r, c.g, c.g, c.b, c.b});
                                     }
                                     return raw;
                                 },
                                 [](size_t i) {
                                     return Rgba{kColours[i].r, kColours[i].g, kColours[i].b, 255};
                                 }},
                      DecodeCase{"grey8",
                                 [] {
                                     RawPng raw = base(PNG_COLOR_TYPE_GRAY, 8);
                                     for (const Rgba& c : kColours)
                                         raw.rows.push_back(grey(c));
                                     return raw;
                                 },
                                 [](size_t i) {
                                     const uint8_t g = grey(kColours[i]);
                                     return Rgba{g, g, g, 255};
                                 }},
                      DecodeCase{"grey_alpha8",
                                 [] {
                                     // Pixels 2, 3 and 4 share the grey 85 but have the alphas
                                     // 255, 128 and 0, so an alpha that is lost or mixed up with
                                     // the grey shows.
                                     RawPng raw = base(PNG_COLOR_TYPE_GRAY_ALPHA, 8);
                                     for (const Rgba& c : kColours)
                                         raw.rows.insert(raw.rows.end(), {grey(c), c.a});
                                     return raw;
                                 },
                                 [](size_t i) {
                                     const uint8_t g = grey(kColours[i]);
                                     return Rgba{g, g, g, kColours[i].a};
                                 }},
                      DecodeCase{"grey2",
                                 [] {
                                     // levels 0..3 packed four to a byte, first pixel in the top bits
                                     RawPng raw = base(PNG_COLOR_TYPE_GRAY, 2);
                                     // Three pixels fill six bits, and the last two bits of each
                                     // row's byte are padding. The first byte gives 0, 1, 2 and
                                     // the second 3, 2, 1. The first row's padding bits are 11, so
                                     // a reader that runs on into them gets a wrong pixel.
                                     raw.rows = {0b00011011, 0b11100100};
                                     return raw;
                                 },
                                 [](size_t i) {
                                     const uint8_t levels[6] = {0, 1, 2, 3, 2, 1};
                                     // Two bits stretched to eight: 255 / 3 is 85, so the levels 0
                                     // to 3 become 0, 85, 170 and 255.
                                     const uint8_t g = static_cast<uint8_t>(levels[i] * 85);
                                     return Rgba{g, g, g, 255};
                                 }},
                      DecodeCase{"palette8_trns",
                                 [] {
                                     RawPng raw = base(PNG_COLOR_TYPE_PALETTE, 8);
                                     for (const Rgba& c : kColours)
                                         raw.paletteRgb.insert(raw.paletteRgb.end(), {c.r, c.g, c.b});
                                     for (const Rgba& c : kColours)
                                         raw.paletteAlpha.push_back(c.a);
                                     // The indexes run backwards, so pixel 0 takes entry 5 and
                                     // pixel 5 takes entry 0.
                                     raw.rows = {5, 4, 3, 2, 1, 0};
                                     return raw;
                                 },
                                 [](size_t i) { return kColours[5 - i]; }},
                      DecodeCase{"palette4",
                                 [] {
                                     RawPng raw = base(PNG_COLOR_TYPE_PALETTE, 4);
                                     for (const Rgba& c : kColours)
                                         raw.paletteRgb.insert(raw.paletteRgb.end(), {c.r, c.g, c.b});
                                     // Two indexes to a byte, high half first, and each row ends
                                     // in half a byte of padding: 0x12 0x30 gives 1, 2, 3 and 0x45
                                     // 0x10 gives 4, 5, 1.
                                     raw.rows = {0x12, 0x30, 0x45, 0x10};
                                     return raw;
                                 },
                                 [](size_t i) {
                                     const size_t index[6] = {1, 2, 3, 4, 5, 1};
                                     const Rgba& c = kColours[index[i]];
                                     // No paletteAlpha was set, so even entries 3 and 4, with
                                     // alpha 128 and 0 in kColours, must come back opaque.
                                     return Rgba{c.r, c.g, c.b, 255};
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks at the raw indexes, since comparing colours would not notice a reader that renumbered the
// palette.
TEST(PngDecode, PaletteIndexesAreKeptAsStored) {
    RawPng raw = base(PNG_COLOR_TYPE_PALETTE, 4);
    for (int i = 0; i < 16; ++i)
        raw.paletteRgb.insert(raw.paletteRgb.end(), {uint8_t(i * 16), 0, 0});
    // The rows unpack to 15, 0, 7 and 9, 10, 11. The image must hold one byte per index, with the
    // padding half bytes gone.
    raw.rows = {0xF0, 0x70, 0x9A, 0xB0};
    GfxResult<PngImage> image = decodePng(test::writeRawPng(raw), "sheet.png");
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_EQ(image->pixels, (std::vector<uint8_t>{15, 0, 7, 9, 10, 11}));
    // Entries that no pixel uses must stay as well: the picture uses 6 of the 16.
    EXPECT_EQ(image->palette.size(), 16u);
}

TEST(PngEncode, IndexedRoundTripKeepsIndexesPaletteAndTransparency) {
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 255});
    palette[0].a = 0;
    // Entry 1 stays opaque between the two. A tRNS chunk lists alphas from entry 0 on, so 0, 255
    // and 77 must all be written to reach entry 2.
    palette[2].a = 77;
    std::vector<uint8_t> indexes(17 * 5);
    // 37 is odd, so the 85 products stay distinct after wrapping at 256: 6 * 37 is 222 and 7 * 37
    // is 259, which becomes 3. An index that lands in the wrong place therefore shows.
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<uint8_t>(i * 37);
    GfxResult<std::vector<uint8_t>> png = encodeIndexedPng(17, 5, indexes, palette);
    ASSERT_TRUE(png) << png.error().message();
    GfxResult<PngImage> image = decodePng(*png, "round.png");
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_TRUE(image->indexed);
    EXPECT_EQ(image->width, 17u);
    EXPECT_EQ(image->height, 5u);
    EXPECT_EQ(image->pixels, indexes);
    EXPECT_EQ(image->palette, palette);
}

TEST(PngEncode, RefusesMismatchedInput) {
    const std::vector<Rgba> palette(4);
    EXPECT_FALSE(encodeIndexedPng(4, 4, std::vector<uint8_t>(15), palette));
    EXPECT_FALSE(encodeIndexedPng(4, 4, std::vector<uint8_t>(16), {}));
    EXPECT_FALSE(encodeIndexedPng(0, 4, {}, palette));
    // A one-byte index can reach 256 entries, so 257 is the first size too many.
    EXPECT_FALSE(encodeIndexedPng(1, 1, std::vector<uint8_t>(1), std::vector<Rgba>(257)));
    EXPECT_TRUE(encodeIndexedPng(4, 4, std::vector<uint8_t>(16), palette));
}

// The file is the signature, IHDR, the picture data and IEND, with no palette or other chunk
// between them. The byte offsets in the cases below count on that layout.
std::vector<uint8_t> validPng() {
    std::vector<uint8_t> rgba(32 * 32 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 13 + i / 7);
    return test::rgbaPng(32, 32, rgba);
}

struct CorruptCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    // Text the message must contain. It tells input that is no PNG at all from a damaged one, as
    // both have the kind CorruptPng.
    const char* problem;
};

class PngCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(PngCorrupt, IsRejectedNamingTheFile) {
    GfxResult<PngImage> image = decodePng(GetParam().make(), "broken.png");
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().kind, GfxErrorKind::CorruptPng);
    EXPECT_EQ(image.error().path, "broken.png");
    EXPECT_NE(image.error().message().find(GetParam().problem), std::string::npos) << image.error().message();
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngCorrupt,
    ::testing::Values(CorruptCase{"empty", [] { return std::vector<uint8_t>{}; }, "not a PNG"},
                      CorruptCase{"text",
                                  [] {
                                      return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o',
                                                                  ' ', 'p', 'n', 'g', '!'};
                                  },
                                  "not a PNG"},
                      CorruptCase{"signature_only",
                                  [] {
                                      std::vector<uint8_t> png = validPng();
                                      // The whole 8-byte signature is left, so the input counts as
                                      // a PNG and the failure must come from the chunks that do
                                      // not follow.
                                      png.resize(8);
                                      return png;
                                  },
                                  "corrupt PNG"},
                      CorruptCase{"cut_in_half",
                                  [] {
                                      std::vector<uint8_t> png = validPng();
                                      png.resize(png.size() / 2);
                                      return png;
                                  },
                                  "corrupt PNG"},
                      CorruptCase{"damaged_header",
                                  [] {
                                      std::vector<uint8_t> png = validPng();
                                      // The width is big-endian in bytes 16 to 19, so 32 becomes
                                      // 0x400020, or 4194336. That is also over the size limit,
                                      // yet the case expects CorruptPng and not WrongSize.
                                      png[17] ^= 0x40; // the width, so the header's CRC no longer matches
                                      return png;
                                  },
                                  "corrupt PNG"},
                      CorruptCase{"damaged_data",
                                  [] {
                                      std::vector<uint8_t> png = validPng();
                                      // The signature (8 bytes), IHDR (25) and the data chunk's
                                      // length and type (8) end at byte 40, so 45 lies inside the
                                      // compressed data. The last 20 bytes, which include the
                                      // data's CRC and IEND, stay as they were.
                                      for (size_t i = 45; i < png.size() - 20; i += 3)
                                          png[i] ^= 0x5A;
                                      return png;
                                  },
                                  "corrupt PNG"},
                      CorruptCase{"wrong_chunk_order",
                                  [] {
                                      // the IHDR chunk (bytes 8 to 32) dropped: the picture starts with its
                                      // data
                                      std::vector<uint8_t> png = validPng();
                                      // Length 4, type 4, fields 13 and CRC 4 make 25 bytes; the
                                      // end of an erase range is not erased, hence 33.
                                      png.erase(png.begin() + 8, png.begin() + 33);
                                      return png;
                                  },
                                  "corrupt PNG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecode, HugePicturesAreRefusedBeforeTheirPixels) {
    // The widths lie on either side of the limit, so 4096 itself must be accepted. A height of 1
    // keeps the fixture small: 4097 pixels take 16388 bytes.
    for (uint32_t width : {4096u, 4097u}) {
        GfxResult<PngImage> image =
            decodePng(test::rgbaPng(width, 1, std::vector<uint8_t>(width * 4, 9)), "wide.png");
        EXPECT_EQ(bool(image), width <= 4096) << width;
        if (!image) {
            EXPECT_EQ(image.error().kind, GfxErrorKind::WrongSize);
            EXPECT_EQ(image.error().message(), "wide.png: the picture is larger than 4096 x 4096 pixels");
        }
    }
}

TEST(FileBytes, ErrorsNameThePath) {
    faldrane::test::TempFolder dir;
    const std::string missing = dir.file("missing.png");
    GfxResult<std::vector<uint8_t>> read = readFileBytes(missing);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, GfxErrorKind::CannotRead);
    EXPECT_EQ(read.error().path, missing);

    // The parent folders do not exist, so this part holds only while writeFileBytes does not
    // create them.
    const std::string nowhere = dir.file("no/such/folder/out.bin");
    GfxStatus written = writeFileBytes(nowhere, std::vector<uint8_t>{1, 2, 3});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, GfxErrorKind::CannotWrite);
    EXPECT_EQ(written.error().path, nowhere);

    const std::vector<uint8_t> bytes{0, 1, 2, 250, 255};
    ASSERT_TRUE(writeFileBytes(dir.file("x.bin"), bytes));
    GfxResult<std::vector<uint8_t>> back = readFileBytes(dir.file("x.bin"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
}

} // namespace
} // namespace faldrane::gfx
