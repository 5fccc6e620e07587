// Menu graphics made by the tests, and reading text back from a frame drawn with them.
#pragma once

#include "gba_runner.h"

#include "gba/include/faldrane_image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace faldrane::gba {

constexpr int kGlyphs = FONT_GLYPHS;             // codes 32 to 159
constexpr size_t kGlyphBytes = FONT_GLYPH_BYTES; // four 4-bit tiles of 8 x 8
constexpr int kCell = 16;

// LZ77 in the BIOS format (type 0x10), padded to 4 bytes. By default references never use
// distance 1, which the BIOS's 16-bit VRAM variant cannot unpack; other compressors use it.
std::vector<uint8_t> lz77Encode(std::span<const uint8_t> data, bool distanceOne = false);
// Unpacks a BIOS LZ77 stream; empty when it is malformed.
std::vector<uint8_t> lz77Decode(std::span<const uint8_t> stream);

// A BGR555 colour as mGBA shows it: 0xRRGGBB.
uint32_t rgbFrom555(uint16_t colour);

// The unpacked graphics the tests draw with.
struct MenuGraphics {
    std::vector<uint8_t> picture;        // 240 x 160 palette indexes
    std::array<uint16_t, 256> palette{}; // BGR555
    std::vector<uint8_t> font;           // 16,384 bytes of glyph tiles
    std::array<uint16_t, 16> fontPalette{};

    // The pixel of glyph code c at (x, y) within its 16 x 16 cell: a colour index 0 to 15.
    int glyphPixel(int c, int x, int y) const;
    // The four blocks as the image carries them.
    std::vector<uint8_t> pictureBlock() const;
    std::vector<uint8_t> paletteBlock() const;
    std::vector<uint8_t> fontBlock() const;
    std::vector<uint8_t> fontPaletteBlock() const;
    // The picture pixel at (x, y) as shown.
    uint32_t pictureRgb(int x, int y) const;
};

// A 5 x 7 font drawn at double size (upper case, digits, some punctuation; other codes blank)
// in two colours, with a picture of diagonal bands that uses none of the font's colours.
MenuGraphics makeTestGraphics();
// Another font: the glyphs one pixel further left, in yellow.
MenuGraphics makeOtherFont(const MenuGraphics& base);
// Graphics unpacked from the four blocks, or nothing when a block is not of its form.
std::optional<MenuGraphics> unpackGraphics(std::span<const uint8_t> pictureBlock,
                                           std::span<const uint8_t> paletteBlock,
                                           std::span<const uint8_t> fontBlock,
                                           std::span<const uint8_t> fontPaletteBlock);
// The same font over a picture of another pattern and palette.
MenuGraphics makeOtherPicture(const MenuGraphics& base);
// The same font and picture in light colours.
MenuGraphics makeLightPicture(const MenuGraphics& base);

// The program's colours (BGR555), as the screens show them.
constexpr uint16_t kColourBar = 3 | 9 << 5 | 22 << 10;
constexpr uint16_t kColourPanel = 2 | 2 << 5 | 6 << 10;
constexpr uint16_t kColourText = 29 | 29 << 5 | 30 << 10;
constexpr uint16_t kColourHint = 25 | 22 << 5 | 13 << 10;
constexpr uint16_t kColourPlain = 3 | 3 << 5 | 8 << 10;
// The code a cell reads as when it shows the program's box, the glyph of codes without one.
constexpr char kBoxCode = 127;

// A glyph as the program draws it in an 8-pixel cell: per pixel a colour 0xRRGGBB, or -1 for
// no ink.
struct CellGlyph {
    char code;
    std::vector<int64_t> pixels; // 8 x height
};

// The title glyphs the program makes from `graphics`' font (nothing: the font cannot be used)
// for the codes 32 to 126 and the box: 8 x 16 cells, the font narrowed to 8 columns where its
// ink is wider, and the program's letters at double height where a glyph is blank.
std::vector<CellGlyph> titleGlyphs(const MenuGraphics* graphics, const std::array<uint16_t, 16>& fontPalette);
// The program's 8 x 8 letters in one colour.
std::vector<CellGlyph> smallGlyphs(uint16_t colour);

// Reads `cells` 8-pixel cells of text from (x, y): each cell becomes the code of the glyph with
// the most ink that it shows whole (a blank cell reads as a space, a cell matching none as
// '?'); trailing spaces are dropped.
std::string readCells(const Frame& frame, const std::vector<CellGlyph>& glyphs, int x, int y, int cells);

// How many pixels of rows y to y + rows - 1, columns left to right - 1, differ from the
// picture, not counting pixels in the font's colours.
int pictureDifferences(const Frame& frame, const MenuGraphics& graphics, int y, int rows = kCell,
                       int left = 0, int right = kScreenWidth);

} // namespace faldrane::gba
