// Test fixtures: PNG files of every colour type, written with libpng directly so that the
// reader is checked against pictures it did not make itself.
#pragma once

#include "support/test_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace faldrane::gfx::test {

struct RawPng {
    uint32_t width = 0, height = 0;
    int colourType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;         // packed rows as libpng wants them
    std::vector<uint8_t> paletteRgb;   // palette pictures: 3 bytes per entry
    std::vector<uint8_t> paletteAlpha; // palette pictures: tRNS
};

std::vector<uint8_t> writeRawPng(const RawPng& png);

// An 8-bit RGBA picture.
std::vector<uint8_t> rgbaPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

} // namespace faldrane::gfx::test
