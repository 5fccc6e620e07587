// PNG pictures in memory, read and written through libpng.
#pragma once

#include "gfx/gfx_error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::gfx {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A decoded picture. A palette PNG keeps its indexes (one byte per pixel) and its palette with
// the tRNS alpha values; every other kind is expanded to 8-bit RGBA (four bytes per pixel).
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    std::vector<uint8_t> pixels;
    std::vector<Rgba> palette; // indexed pictures only
    // The colour of pixel (x, y), through the palette for indexed pictures.
    Rgba colourAt(uint32_t x, uint32_t y) const;
};

// Decodes PNG bytes; a file that is not a PNG or that libpng rejects gives CorruptPng naming
// `name` and libpng's complaint. Pictures wider or higher than 4096 pixels are WrongSize (no
// block is nearly that large), refused before their pixels are read.
GfxResult<PngImage> decodePng(std::span<const uint8_t> png, std::string_view name);

// Encodes an 8-bit palette PNG: one index per pixel, row by row, palette of 1 to 256 entries.
// Entries whose alpha is below 255 go into a tRNS chunk.
GfxResult<std::vector<uint8_t>> encodeIndexedPng(uint32_t width, uint32_t height,
                                                 std::span<const uint8_t> indexes,
                                                 std::span<const Rgba> palette);

// Whole-file helpers; errors name the path, and a write's error gives the reason as its problem
// ("Permission denied"). A write goes through the safe writer: all of it or nothing.
GfxResult<std::vector<uint8_t>> readFileBytes(const std::string& path);
GfxStatus writeFileBytes(const std::string& path, std::span<const uint8_t> bytes);

} // namespace faldrane::gfx
