/*
 * Converts menu pictures between PNG and the block bytes of a cartridge image, in both directions.
 * Towards the blocks, a decoded picture is checked for size, turned into palette indexes and
 * BGR555 colours, and then packed; font pixels are also rearranged into 4-bit tiles. The way back
 * unpacks the streams, checks their sizes and rebuilds the indexed picture for the PNG encoder.
 * Functions that take file paths only wrap the in-memory ones with reading and writing. Each step
 * returns its error at once, so later steps can rely on sizes that were checked earlier.
 */
#include "gfx/menu_graphics.h"

#include "gfx/quantise.h"

#include "core/atomic_file.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace faldrane::gfx {
namespace {

// Puts a comma wherever the number of digits still to come is a multiple of three: 38400 has five
// digits, so the comma falls before index 2 and gives "38,400". The test i > 0 keeps a six-digit
// number from starting with a comma.
std::string withCommas(size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

GfxError wrongSize(std::string_view name, std::string problem) {
    return {GfxErrorKind::WrongSize, std::string(name), std::move(problem)};
}

// `what` is the subject of the second half of the message, so it has to read well before "must
// be". The callers run this before they touch any pixel.
GfxStatus checkDimensions(const PngImage& image, std::string_view name, uint32_t width, uint32_t height,
                          const char* what) {
    if (image.width == width && image.height == height) return Done{};
    return wrongSize(name, "the picture is " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " pixels; " + what + " must be " +
                               std::to_string(width) + " x " + std::to_string(height));
}

// Two bytes a colour, low byte first: pure blue is 0x7C00 and is stored as 00 7C. Alpha has no
// place in this format and is dropped.
std::vector<uint8_t> paletteBytes(std::span<const Rgba> palette) {
    std::vector<uint8_t> bytes;
    bytes.reserve(palette.size() * 2);
    for (const Rgba& c : palette) {
        const uint16_t v = toBgr555(c);
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

// Reads 2 * colours bytes without checking the length, so the caller must have made sure that they
// are there. Every colour comes back with alpha 255; a font has to clear that of colour 0 itself.
std::vector<Rgba> paletteFromBytes(std::span<const uint8_t> bytes, size_t colours) {
    std::vector<Rgba> palette(colours);
    for (size_t i = 0; i < colours; ++i) {
        palette[i] = fromBgr555(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    return palette;
}

// Unpacks a stream that must give exactly `expected` bytes.
GfxResult<std::vector<uint8_t>> unpackExactly(std::span<const uint8_t> stream, std::string_view name,
                                              size_t expected, const char* what) {
    GfxResult<std::vector<uint8_t>> bytes = lz77Decompress(stream, name);
    if (!bytes) return bytes;
    // The unpacked size comes from the stream's own header, so a well-formed stream can still have
    // the wrong length for its block. After this check the callers index the bytes without further
    // bounds tests.
    if (bytes->size() != expected) {
        return wrongSize(name, "unpacks to " + withCommas(bytes->size()) + " bytes; " + what +
                                   " must unpack to " + withCommas(expected));
    }
    return bytes;
}

} // namespace

// Adding 127, about half of 255, before the division makes it round to nearest: 4 gives 251 / 255
// = 0, while 5 gives 282 / 255 = 1. The arithmetic is done in int, so 255 * 31 does not overflow.
uint8_t toChannel5(uint8_t value) {
    return static_cast<uint8_t>((value * 31 + 127) / 255);
}
// Repeating the top bits in the low ones fills the whole range: 16 becomes 128 | 4 = 132.
// toChannel5 turns 132 back into 16, so a colour that has been reduced once is not changed by
// another round trip.
uint8_t fromChannel5(uint8_t value) {
    return static_cast<uint8_t>((value << 3) | (value >> 2));
}

// Red takes bits 0 to 4, green 5 to 9 and blue 10 to 14. Bit 15 stays clear, so the result is
// below 32768, which backgroundFromImage needs for its lookup table.
uint16_t toBgr555(Rgba c) {
    return static_cast<uint16_t>(toChannel5(c.r) | (toChannel5(c.g) << 5) | (toChannel5(c.b) << 10));
}

Rgba fromBgr555(uint16_t c) {
    return {fromChannel5(c & 31), fromChannel5((c >> 5) & 31), fromChannel5((c >> 10) & 31), 255};
}

GfxResult<BackgroundPicture> backgroundFromImage(const PngImage& image, std::string_view name,
                                                 const BackgroundOptions& options) {
    if (GfxStatus ok = checkDimensions(image, name, kBackgroundWidth, kBackgroundHeight, "a background");
        !ok) {
        return ok.error();
    }
    BackgroundPicture picture;
    // Starting from 256 black entries gives the palette the full length that packBackground
    // insists on, however few colours the picture uses.
    picture.palette.assign(kBackgroundColours, Rgba{0, 0, 0, 255});
    if (image.indexed) {
        picture.pixels = image.pixels;
        for (size_t i = 0; i < image.palette.size() && i < kBackgroundColours; ++i) {
            // Reducing and expanding again leaves the colour as the GBA can show it, which is also
            // what unpackBackground would return for the packed block.
            picture.palette[i] = fromBgr555(toBgr555(image.palette[i]));
        }
        return picture;
    }
    const size_t count = size_t{image.width} * image.height;
    // One slot for each BGR555 value, -1 meaning not seen yet. Even if all 32768 colours occur,
    // the highest index is 32767, which still fits int16_t.
    std::vector<int16_t> indexOf(32768, -1);
    std::vector<Rgba> colours;
    size_t distinct = 0;
    picture.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t key = toBgr555(image.colourAt(uint32_t(i % image.width), uint32_t(i / image.width)));
        if (indexOf[key] < 0) {
            indexOf[key] = static_cast<int16_t>(distinct++);
            // Colours past the 256th are counted but not kept, so the error below can report the
            // exact total.
            if (distinct <= kBackgroundColours) colours.push_back(fromBgr555(key));
        }
        // An index above 255 is cut to its low byte here, for example 256 to 0. That does no harm,
        // since with more than 256 colours these pixels are either dropped with the error or
        // replaced by the quantiser's indexes.
        picture.pixels[i] = static_cast<uint8_t>(indexOf[key]);
    }
    if (distinct <= kBackgroundColours) {
        std::copy(colours.begin(), colours.end(), picture.palette.begin());
        return picture;
    }
    if (!options.quantise) {
        return GfxError{GfxErrorKind::TooManyColours, std::string(name),
                        "the picture has " + std::to_string(distinct) +
                            " colours (as GBA colours); a background can have at most 256 "
                            "(ask for quantisation to reduce them)"};
    }
    // The quantiser is given the picture's own colours, not the BGR555 values counted above, so it
    // works from the full 8-bit channels.
    std::vector<Rgba> pixels(count);
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = image.colourAt(uint32_t(i % image.width), uint32_t(i / image.width));
    }
    QuantisedPicture reduced =
        quantisePicture(pixels, image.width, image.height, kBackgroundColours, options.dither);
    picture.pixels = std::move(reduced.indexes);
    // The destination has 256 entries, so the reduced palette must not be longer than the limit
    // passed in. Entries it does not fill stay black.
    std::copy(reduced.palette.begin(), reduced.palette.end(), picture.palette.begin());
    return picture;
}

GfxResult<FontPicture> fontFromImage(const PngImage& image, std::string_view name) {
    if (GfxStatus ok = checkDimensions(image, name, kFontSheetWidth, kFontSheetHeight,
                                       "a glyph sheet (16 x 8 cells of 16 x 16)");
        !ok) {
        return ok.error();
    }
    FontPicture font;
    font.palette.assign(kFontColours, Rgba{0, 0, 0, 255});
    const size_t count = size_t{image.width} * image.height;
    // One pixel with an index of 16 or more sends the whole sheet to the colour-by-colour path
    // below, where it can still pass if it uses few enough different colours.
    if (image.indexed &&
        std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t i) { return i < kFontColours; })) {
        font.pixels = image.pixels;
        for (size_t i = 0; i < image.palette.size() && i < kFontColours; ++i) {
            font.palette[i] = fromBgr555(toBgr555(image.palette[i]));
        }
        // fromBgr555 has just made every entry opaque, so the transparency of colour 0 is set
        // last.
        font.palette[0].a = 0;
        return font;
    }
    // Whether index 0 must be reserved has to be known before the first colour gets its number,
    // hence a separate pass that stops at the first transparent pixel.
    bool anyTransparent = false;
    for (size_t i = 0; i < count && !anyTransparent; ++i) {
        anyTransparent = image.colourAt(uint32_t(i % image.width), uint32_t(i / image.width)).a < 128;
    }
    std::unordered_map<uint16_t, uint8_t> indexOf;
    // With a transparent pixel the opaque colours start at 1 and 15 of them fit. Without one, the
    // colour of the top left pixel gets index 0 and so becomes the transparent one.
    size_t next = anyTransparent ? 1 : 0;
    font.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Rgba c = image.colourAt(uint32_t(i % image.width), uint32_t(i / image.width));
        if (c.a < 128) {
            font.pixels[i] = 0;
            continue;
        }
        const uint16_t key = toBgr555(c);
        auto found = indexOf.find(key);
        if (found == indexOf.end()) {
            if (next < kFontColours) font.palette[next] = fromBgr555(key);
            // The stored index is capped at 16 while `next` goes on counting for the message. A
            // capped index never leaves this function, because `next` is then above 16 and the
            // sheet is refused.
            found = indexOf.emplace(key, static_cast<uint8_t>(std::min(next, kFontColours))).first;
            ++next;
        }
        font.pixels[i] = found->second;
    }
    if (next > kFontColours) {
        return GfxError{GfxErrorKind::TooManyColours, std::string(name),
                        "the picture has " + std::to_string(next) +
                            " colours (as GBA colours, transparency counted as one); a font can "
                            "have at most 16, colour 0 being transparent"};
    }
    font.palette[0].a = 0;
    return font;
}

GfxResult<MenuBlocks> packBackground(const BackgroundPicture& picture) {
    // Both sizes are checked before compressing because unpackBackground accepts only these
    // lengths; a block of another size could not be read back.
    if (picture.pixels.size() != kBackgroundPixelsSize || picture.palette.size() != kBackgroundColours) {
        return wrongSize({}, "a background needs 38,400 pixels and 256 colours");
    }
    GfxResult<std::vector<uint8_t>> data = lz77Compress(picture.pixels, "background.bin");
    if (!data) return data.error();
    GfxResult<std::vector<uint8_t>> palette = lz77Compress(paletteBytes(picture.palette), "background.pal");
    if (!palette) return palette.error();
    return MenuBlocks{std::move(*data), std::move(*palette)};
}

GfxResult<MenuBlocks> packFont(const FontPicture& picture) {
    if (picture.pixels.size() != size_t{kFontSheetWidth} * kFontSheetHeight ||
        picture.palette.size() != kFontColours) {
        return wrongSize({}, "a font needs a 256 x 128 glyph sheet and 16 colours");
    }
    std::vector<uint8_t> tiles;
    tiles.reserve(kFontTilesSize);
    for (uint32_t glyph = 0; glyph < kFontGlyphCount; ++glyph) {
        // Glyphs run row by row over the sheet: glyph 17 is in column 1 of row 1, so its cell
        // starts at x0 = 16, y0 = 16.
        const uint32_t x0 = (glyph % kFontSheetColumns) * kGlyphSize;
        const uint32_t y0 = (glyph / kFontSheetColumns) * kGlyphSize;
        for (uint32_t tile = 0; tile < 4; ++tile) { // top left, top right, bottom left, bottom right
            // Bit 0 of `tile` picks the right half and bit 1 the lower half. For glyph 17, tile 2
            // starts at tx = 16, ty = 24.
            const uint32_t tx = x0 + (tile % 2) * 8, ty = y0 + (tile / 2) * 8;
            for (uint32_t y = ty; y < ty + 8; ++y) {
                for (uint32_t x = tx; x < tx + 8; x += 2) {
                    const uint8_t left = picture.pixels[size_t{y} * kFontSheetWidth + x] & 0x0F;
                    const uint8_t right = picture.pixels[size_t{y} * kFontSheetWidth + x + 1] & 0x0F;
                    // A left pixel of 3 and a right pixel of 10 give 0xA3. The masks above keep an
                    // index over 15 from spilling into its neighbour's nibble.
                    tiles.push_back(static_cast<uint8_t>(left | (right << 4)));
                }
            }
        }
    }
    GfxResult<std::vector<uint8_t>> data = lz77Compress(tiles, "font.bin");
    if (!data) return data.error();
    return MenuBlocks{std::move(*data), paletteBytes(picture.palette)};
}

GfxResult<BackgroundPicture> unpackBackground(std::span<const uint8_t> data, std::span<const uint8_t> palette,
                                              std::string_view dataName, std::string_view paletteName) {
    GfxResult<std::vector<uint8_t>> pixels =
        unpackExactly(data, dataName, kBackgroundPixelsSize, "a background");
    if (!pixels) return pixels.error();
    GfxResult<std::vector<uint8_t>> colours =
        unpackExactly(palette, paletteName, kBackgroundPaletteSize, "a background palette");
    if (!colours) return colours.error();
    return BackgroundPicture{std::move(*pixels), paletteFromBytes(*colours, kBackgroundColours)};
}

GfxResult<FontPicture> unpackFont(std::span<const uint8_t> data, std::span<const uint8_t> palette,
                                  std::string_view dataName, std::string_view paletteName) {
    GfxResult<std::vector<uint8_t>> tiles = unpackExactly(data, dataName, kFontTilesSize, "a font");
    if (!tiles) return tiles.error();
    // The palette is raw, with no header to check, so this test is what keeps paletteFromBytes
    // inside the span.
    if (palette.size() < kFontPaletteSize) {
        return wrongSize(paletteName, "holds " + std::to_string(palette.size()) +
                                          " bytes; a font palette is 32 bytes (16 colours, not compressed)");
    }
    FontPicture font;
    font.palette = paletteFromBytes(palette, kFontColours);
    font.palette[0].a = 0;
    font.pixels.assign(size_t{kFontSheetWidth} * kFontSheetHeight, 0);
    // Walks the tile bytes in sequence, so the loops below must keep the same nesting as those of
    // packFont. They take 128 * 4 * 8 * 4 = 16,384 bytes, exactly what unpackExactly let through.
    size_t at = 0;
    for (uint32_t glyph = 0; glyph < kFontGlyphCount; ++glyph) {
        const uint32_t x0 = (glyph % kFontSheetColumns) * kGlyphSize;
        const uint32_t y0 = (glyph / kFontSheetColumns) * kGlyphSize;
        for (uint32_t tile = 0; tile < 4; ++tile) {
            const uint32_t tx = x0 + (tile % 2) * 8, ty = y0 + (tile / 2) * 8;
            for (uint32_t y = ty; y < ty + 8; ++y) {
                for (uint32_t x = tx; x < tx + 8; x += 2) {
                    const uint8_t byte = (*tiles)[at++];
                    // Undoes the packing of packFont: 0xA3 gives 3 on the left and 10 on the
                    // right.
                    font.pixels[size_t{y} * kFontSheetWidth + x] = byte & 0x0F;
                    font.pixels[size_t{y} * kFontSheetWidth + x + 1] = byte >> 4;
                }
            }
        }
    }
    return font;
}

GfxResult<MenuBlocks> backgroundFromPng(std::span<const uint8_t> png, std::string_view name,
                                        const BackgroundOptions& options) {
    GfxResult<PngImage> image = decodePng(png, name);
    if (!image) return image.error();
    GfxResult<BackgroundPicture> picture = backgroundFromImage(*image, name, options);
    if (!picture) return picture.error();
    return packBackground(*picture);
}

GfxResult<MenuBlocks> fontFromPng(std::span<const uint8_t> png, std::string_view name) {
    GfxResult<PngImage> image = decodePng(png, name);
    if (!image) return image.error();
    GfxResult<FontPicture> font = fontFromImage(*image, name);
    if (!font) return font.error();
    return packFont(*font);
}

GfxResult<std::vector<uint8_t>> blocksToPng(std::span<const uint8_t> data, std::span<const uint8_t> palette,
                                            std::string_view dataName, std::string_view paletteName) {
    // Only the header is read to choose the kind of block; the unpacking that follows still checks
    // the whole stream.
    const std::optional<size_t> size = lz77UnpackedSize(data);
    if (size && *size == kBackgroundPixelsSize) {
        GfxResult<BackgroundPicture> picture = unpackBackground(data, palette, dataName, paletteName);
        if (!picture) return picture.error();
        return encodeIndexedPng(kBackgroundWidth, kBackgroundHeight, picture->pixels, picture->palette);
    }
    if (size && *size == kFontTilesSize) {
        GfxResult<FontPicture> font = unpackFont(data, palette, dataName, paletteName);
        if (!font) return font.error();
        return encodeIndexedPng(kFontSheetWidth, kFontSheetHeight, font->pixels, font->palette);
    }
    if (!size) {
        // Run only for its error, which says what is wrong with the stream. This relies on
        // lz77Decompress refusing every stream in which lz77UnpackedSize finds no header.
        GfxResult<std::vector<uint8_t>> failed = lz77Decompress(data, dataName);
        return failed.error();
    }
    return wrongSize(dataName, "unpacks to " + withCommas(*size) +
                                   " bytes: neither a background (38,400) nor a font (16,384)");
}

GfxResult<MenuBlocks> convertBackgroundFile(const std::string& pngPath, const BackgroundOptions& options) {
    GfxResult<std::vector<uint8_t>> png = readFileBytes(pngPath);
    if (!png) return png.error();
    // The path doubles as the label, so errors about the picture's content name the file too.
    return backgroundFromPng(*png, pngPath, options);
}

GfxResult<MenuBlocks> convertFontFile(const std::string& pngPath) {
    GfxResult<std::vector<uint8_t>> png = readFileBytes(pngPath);
    if (!png) return png.error();
    return fontFromPng(*png, pngPath);
}

GfxStatus writeBlockFiles(const MenuBlocks& blocks, const std::string& dataPath,
                          const std::string& palettePath) {
    // Replaced together: a block never meets the other block's palette.
    AtomicFile data(dataPath), palette(palettePath);
    auto failed = [](const AtomicFile& file) {
        return GfxError{GfxErrorKind::CannotWrite, file.targetPath(), file.errorText()};
    };
    // Both files are written in full before either is committed, so a failed write returns while
    // neither target has been replaced.
    if (!data.open() || !data.write(blocks.data.data(), blocks.data.size())) return failed(data);
    if (!palette.open() || !palette.write(blocks.palette.data(), blocks.palette.size()))
        return failed(palette);
    // The commit covers two files but gives one result, so the file that has an error code set is
    // the one reported, the data file being asked first.
    if (!commitTogether(data, palette, true)) return failed(data.error() != 0 ? data : palette);
    return Done{};
}

GfxStatus unpackToPngFile(const std::string& blockPath, const std::string& palettePath,
                          const std::string& pngPath) {
    GfxResult<std::vector<uint8_t>> data = readFileBytes(blockPath);
    if (!data) return data.error();
    GfxResult<std::vector<uint8_t>> palette = readFileBytes(palettePath);
    if (!palette) return palette.error();
    GfxResult<std::vector<uint8_t>> png = blocksToPng(*data, *palette, blockPath, palettePath);
    if (!png) return png.error();
    // The PNG is complete in memory by now, so blocks that cannot be read or unpacked leave an
    // existing file at pngPath untouched.
    return writeFileBytes(pngPath, *png);
}

} // namespace faldrane::gfx
