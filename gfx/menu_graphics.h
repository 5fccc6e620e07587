// The four menu graphics blocks of a cartridge image and their conversion from and to PNG.
//
// background.bin: LZ77 of 38,400 bytes, a 240 x 160 picture of 8-bit palette indexes row by row.
// background.pal: LZ77 of 512 bytes, 256 colours BGR555 little-endian.
// font.bin:       LZ77 of 16,384 bytes, 128 glyphs of 16 x 16 pixels for the codes 32 to 159,
//                 each four 8 x 8 tiles of 4-bit pixels (left pixel in the low nibble) in the
//                 order top left, top right, bottom left, bottom right.
// font.pal:       16 colours BGR555 little-endian, 32 bytes, not compressed; colour 0 is
//                 transparent.
// The glyph sheet picture is 256 x 128: 16 columns and 8 rows of 16 x 16 cells, code 32 top left,
// row by row.
#pragma once

#include "gfx/gfx_error.h"
#include "gfx/lz77.h"
#include "gfx/png_io.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::gfx {

constexpr uint32_t kBackgroundWidth = BACKGROUND_WIDTH;
constexpr uint32_t kBackgroundHeight = BACKGROUND_HEIGHT;
constexpr size_t kBackgroundPixelsSize = BACKGROUND_BIN_SIZE;
constexpr size_t kBackgroundColours = 256;
constexpr size_t kBackgroundPaletteSize = BACKGROUND_PAL_SIZE;

constexpr uint32_t kGlyphSize = 16;
constexpr uint32_t kFontFirstCode = FONT_FIRST_CODE;
constexpr uint32_t kFontGlyphCount = FONT_GLYPHS;
constexpr uint32_t kFontSheetColumns = 16;
constexpr uint32_t kFontSheetRows = 8;
constexpr uint32_t kFontSheetWidth = kFontSheetColumns * kGlyphSize; // 256
constexpr uint32_t kFontSheetHeight = kFontSheetRows * kGlyphSize;   // 128
constexpr size_t kGlyphBytes = FONT_GLYPH_BYTES;
constexpr size_t kFontTilesSize = FONT_BIN_SIZE;
constexpr size_t kFontColours = 16;
constexpr size_t kFontPaletteSize = FONT_PAL_SIZE;

// The bytes of a block and of its palette, exactly as they go into the image (or an override
// file): for the background both compressed, for the font the tiles compressed and the palette raw.
struct MenuBlocks {
    std::vector<uint8_t> data;
    std::vector<uint8_t> palette;
};

struct BackgroundOptions {
    // Reduce a picture of more than 256 colours instead of refusing it.
    bool quantise = false;
    // With quantise: Floyd-Steinberg error diffusion instead of the nearest colour.
    bool dither = false;
};

// 8-bit channel <-> 5-bit GBA channel: rounding to the nearest level, and the usual expansion
// (v << 3 | v >> 2) that maps 0 to 0 and 31 to 255.
uint8_t toChannel5(uint8_t value);
uint8_t fromChannel5(uint8_t value);
uint16_t toBgr555(Rgba colour);
Rgba fromBgr555(uint16_t colour);

// An unpacked background: 38,400 indexes and 256 colours (alpha 255).
struct BackgroundPicture {
    std::vector<uint8_t> pixels;
    std::vector<Rgba> palette;
};

// An unpacked font: the glyph sheet as 256 x 128 indexes 0..15 and the 16 colours, colour 0
// with alpha 0.
struct FontPicture {
    std::vector<uint8_t> pixels;
    std::vector<Rgba> palette;
};

// A decoded picture -> background indexes and palette. A palette PNG keeps its indexes and its
// palette (padded with black to 256); any other picture gets its colours, reduced to BGR555, in
// order of first appearance, and more than 256 of them is TooManyColours unless quantising.
// Alpha is ignored. A picture that is not 240 x 160 is WrongSize.
GfxResult<BackgroundPicture> backgroundFromImage(const PngImage& image, std::string_view name,
                                                 const BackgroundOptions& options = {});

// A decoded glyph sheet -> font indexes and palette. A palette PNG whose pixels use only the
// indexes 0 to 15 keeps them; otherwise pixels with alpha below 128 become colour 0 and the
// other colours, reduced to BGR555, get 1 to 15 in order of first appearance (colour 0 too, when
// no pixel is transparent). More than 16 colours is TooManyColours; not 256 x 128 is WrongSize.
GfxResult<FontPicture> fontFromImage(const PngImage& image, std::string_view name);

// Pictures <-> block bytes.
GfxResult<MenuBlocks> packBackground(const BackgroundPicture& picture);
GfxResult<MenuBlocks> packFont(const FontPicture& picture);
// Errors name `dataName` or `paletteName`: a stream that does not unpack, or unpacks to the
// wrong size, and a palette of the wrong length.
GfxResult<BackgroundPicture> unpackBackground(std::span<const uint8_t> data, std::span<const uint8_t> palette,
                                              std::string_view dataName, std::string_view paletteName);
GfxResult<FontPicture> unpackFont(std::span<const uint8_t> data, std::span<const uint8_t> palette,
                                  std::string_view dataName, std::string_view paletteName);

// PNG bytes -> background.bin and background.pal bytes; `name` labels errors.
GfxResult<MenuBlocks> backgroundFromPng(std::span<const uint8_t> png, std::string_view name,
                                        const BackgroundOptions& options = {});
// PNG bytes -> font.bin and font.pal bytes.
GfxResult<MenuBlocks> fontFromPng(std::span<const uint8_t> png, std::string_view name);

// Block and palette bytes -> PNG bytes of the picture they hold. Which block it is follows from
// the unpacked size (38,400 a background, 16,384 a font); a background's palette is compressed,
// a font's raw. The font is drawn as its glyph sheet with colour 0 transparent.
GfxResult<std::vector<uint8_t>> blocksToPng(std::span<const uint8_t> data, std::span<const uint8_t> palette,
                                            std::string_view dataName, std::string_view paletteName);

// The command-line forms. `faldrane-cli gfx background PNG`: the PNG file -> the two blocks.
GfxResult<MenuBlocks> convertBackgroundFile(const std::string& pngPath,
                                            const BackgroundOptions& options = {});
// `faldrane-cli gfx font PNG`: the PNG file -> font.bin and font.pal bytes.
GfxResult<MenuBlocks> convertFontFile(const std::string& pngPath);
// Writes both blocks to their files (e.g. "background.bin" and "background.pal"), replacing
// both or, when anything fails, neither.
GfxStatus writeBlockFiles(const MenuBlocks& blocks, const std::string& dataPath,
                          const std::string& palettePath);
// `faldrane-cli gfx unpack BLOCK PALETTE PNG`: block and palette files -> a PNG file.
GfxStatus unpackToPngFile(const std::string& blockPath, const std::string& palettePath,
                          const std::string& pngPath);

} // namespace faldrane::gfx
