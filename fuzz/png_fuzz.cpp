// PNG import of any bytes: decoding, and the background and font conversions. What converts
// must unpack again to a picture of the block's size.
#include "fuzz_support.h"

#include "gfx/menu_graphics.h"
#include "gfx/png_io.h"

using namespace faldrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> png(data, size);
    gfx::GfxResult<gfx::PngImage> image = gfx::decodePng(png, "fuzz.png");
    if (!image) return 0;
    const size_t bytesPerPixel = image->indexed ? 1 : 4;
    fuzz::check(image->pixels.size() == size_t{image->width} * image->height * bytesPerPixel,
                "decoded pixels of another size than the picture");
    if (image->indexed) {
        fuzz::check(!image->palette.empty() && image->palette.size() <= 256, "a palette of a wrong size");
    }
    // Every pixel's colour, through the palette: an index past the palette must not be read.
    for (uint32_t y = 0; y < image->height && y < 64; ++y)
        for (uint32_t x = 0; x < image->width && x < 64; ++x)
            (void)image->colourAt(x, y);
    {}

    if (image->width == gfx::kBackgroundWidth && image->height == gfx::kBackgroundHeight) {
        gfx::BackgroundOptions options;
        options.quantise = size > 40 && (data[40] & 1);
        options.dither = size > 40 && (data[40] & 2);
        if (auto blocks = gfx::backgroundFromPng(png, "fuzz.png", options)) {
            auto back = gfx::unpackBackground(blocks->data, blocks->palette, "bin", "pal");
            fuzz::check(back && back->pixels.size() == gfx::kBackgroundPixelsSize,
                        "a packed background does not unpack");
        }
    } else if (image->width == gfx::kFontSheetWidth && image->height == gfx::kFontSheetHeight) {
        if (auto blocks = gfx::fontFromPng(png, "fuzz.png")) {
            auto back = gfx::unpackFont(blocks->data, blocks->palette, "bin", "pal");
            fuzz::check(back && back->pixels.size() == size_t{gfx::kFontSheetWidth} * gfx::kFontSheetHeight,
                        "a packed font does not unpack");
        }
    }
    return 0;
}
