// Colour reduction for pictures with more colours than a block can hold.
#pragma once

#include "gfx/png_io.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace faldrane::gfx {

struct QuantisedPicture {
    std::vector<uint8_t> indexes; // one per pixel
    std::vector<Rgba> palette;    // at most `colours` entries, each a BGR555 colour expanded
};

// Median cut over the picture's BGR555 colours, refined by a few rounds of k-means, then each
// pixel mapped to its nearest palette colour, or with `dither` by Floyd-Steinberg error
// diffusion. `pixels` holds width x height colours; alpha is ignored.
QuantisedPicture quantisePicture(std::span<const Rgba> pixels, uint32_t width, uint32_t height,
                                 size_t colours, bool dither);

} // namespace faldrane::gfx
